#pragma once

#include "studio/StoredLoginDecision.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <string>

struct IVeskUaiSession;

// Checks the stored login token with the platform off the GUI thread, and keeps trying with a
// growing wait while the platform cannot be reached, so a network that is still coming up neither
// freezes the window nor signs the streamer out. Only a refusal from the platform ends the check
// with Refused.
class StoredLoginCheck : public QObject {
    Q_OBJECT

public:
    StoredLoginCheck(IVeskUaiSession *session, std::string token, QObject *parent = nullptr);
    // Waits for a request in flight (at exit the program cancels every request first).
    ~StoredLoginCheck() override;

    void Start();
    // No further attempt, and no answer is announced any more (the streamer signed out meanwhile).
    void Stop();

signals:
    void SignedIn();
    void Refused();
    // The platform could not be reached; the next attempt follows after retryInMs.
    void Waiting(int retryInMs);

private:
    void Attempt();
    void Decided(StoredLoginStep step);

    IVeskUaiSession *session;
    const std::string token;
    QThreadPool pool;
    QTimer retry;
    int failedAttempts = 0;
    bool stopped = false;
};
