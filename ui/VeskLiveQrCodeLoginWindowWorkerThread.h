#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

struct IVeskUaiSession;

// Runs the blocking QR-code login of the session. Each code's URL becomes an SVG picture for the
// window; the token goes to the window when the login succeeds. A login that fails (the platform
// cannot be reached, the code is refused) is tried again after a growing wait, announced with
// WaitingSignal, until the window gives up. Touches no widget.
class VeskLiveQrCodeLoginWindowWorkerThread : public QThread {
    Q_OBJECT

public:
    explicit VeskLiveQrCodeLoginWindowWorkerThread(IVeskUaiSession *session);

    // Gives up the login: no further code is accepted and a pause between polls ends at once.
    void Stop();

signals:
    void QrCodeUpdatedSignal(const QByteArray &QrCodeSvgContent);
    void LoginSucceededSignal(const QString &Token);
    // The login failed; it is tried again after retryInMs. unreachable: the platform could not be
    // reached (or was unwell), rather than answering no.
    void WaitingSignal(int retryInMs, bool unreachable);
    // The platform's code is longer than any QR code holds: the login ends.
    void UnusableCodeSignal();

protected:
    void run() override;

private:
    static int32_t OnQrCode(const char *url, void *context);
    static int32_t ShowQrCode(const char *url, void *context);
    // One login: true when it has ended for good (signed in, or given up).
    bool Login();
    // Waits before the next login; false when the login was given up meanwhile.
    bool WaitBeforeRetry(int waitMs);

    IVeskUaiSession *session;
    std::atomic<bool> stopFlag{false};
    std::mutex stopMutex;
    std::condition_variable stopped;
};
