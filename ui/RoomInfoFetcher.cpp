/*
 * Fetches the room info on a thread of its own and hands it back as a signal, with at most one
 * request under way. Request queues Fetch on the worker, whose signal comes back to the fetcher's
 * thread and clears inFlight there; the flag needs no lock as long as Request is called on that
 * thread too.
 */
#include "ui/RoomInfoFetcher.h"

#include <VeskUai/VeskUai.h>

class RoomInfoFetcher::Worker : public QObject {
    Q_OBJECT

public:
    explicit Worker(IVeskUaiSession *session) : session(session) {}

    Q_INVOKABLE void Fetch()
    {
        // A failed call leaves this default state, which is emitted all the same; otherwise
        // inFlight would stay set and Request would refuse from then on.
        RoomPanelState state;
        RoomInfo *info = nullptr;
        if (SUCCEEDED(session->GetRoomInfo(&info))) {
            state = RoomPanelStateFrom(*info);
            session->FreeMemory(info);
        }
        emit Fetched(state);
    }

signals:
    void Fetched(const RoomPanelState &state);

private:
    IVeskUaiSession *session;
};

RoomInfoFetcher::RoomInfoFetcher(IVeskUaiSession *session, QObject *parent)
    : QObject(parent), worker(new Worker(session))
{
    qRegisterMetaType<RoomPanelState>("RoomPanelState");
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &Worker::Fetched, this, [this](const RoomPanelState &state) {
        inFlight = false;
        emit Fetched(state);
    });
    thread.setObjectName(QStringLiteral("RoomInfoFetcher"));
    thread.start();
}

RoomInfoFetcher::~RoomInfoFetcher()
{
    // A Fetch that is already running is waited for, so the session has to outlive this object.
    thread.quit();
    thread.wait();
}

bool RoomInfoFetcher::Request()
{
    if (inFlight) {
        return false;
    }
    inFlight = true;
    QMetaObject::invokeMethod(worker, &Worker::Fetch, Qt::QueuedConnection);
    return true;
}

#include "RoomInfoFetcher.moc"
