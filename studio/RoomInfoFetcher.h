#pragma once

#include "studio/RoomPanel.h"

#include <QObject>
#include <QThreadPool>

struct IVeskUaiSession;

// Asks the platform for the room information off the GUI thread, one request at a time, so a
// slow platform never freezes the window. Fetched arrives on the GUI thread.
class RoomInfoFetcher : public QObject {
    Q_OBJECT

public:
    explicit RoomInfoFetcher(IVeskUaiSession *session, QObject *parent = nullptr);
    // Waits for a request in flight (bounded by the library's request timeout).
    ~RoomInfoFetcher() override;

    // Starts a request unless one is in flight; returns whether it started one.
    bool Request();
    bool InFlight() const { return inFlight; }

signals:
    void Fetched(const RoomPanelState &state);

private:
    IVeskUaiSession *session;
    QThreadPool pool;
    bool inFlight = false;
};
