/*
 * Runs GetRoomInfo on a one-thread pool and hands the copied result back through Fetched. Request
 * sets inFlight, and the result callback clears it before emitting, so a slot connected to Fetched
 * can call Request again at once.
 */
#include "studio/RoomInfoFetcher.h"

#include "platform/RunInBackground.h"

#include <VeskUai/VeskUai.h>

RoomInfoFetcher::RoomInfoFetcher(IVeskUaiSession *session, QObject *parent) : QObject(parent), session(session)
{
    qRegisterMetaType<RoomPanelState>("RoomPanelState");
    pool.setMaxThreadCount(1);
}

RoomInfoFetcher::~RoomInfoFetcher()
{
    pool.waitForDone();
}

bool RoomInfoFetcher::Request()
{
    if (inFlight) {
        return false;
    }
    inFlight = true;
    IVeskUaiSession *asked = session;
    platform::RunInBackground(
        &pool, this,
        [asked] {
            RoomPanelState state;
            RoomInfo *info = nullptr;
            // A failed call leaves the default state, whose shown is false.
            if (SUCCEEDED(asked->GetRoomInfo(&info))) {
                state = RoomPanelStateFrom(*info);
                // The block goes back to the session that filled it, only after its strings are
                // copied.
                asked->FreeMemory(info);
            }
            return state;
        },
        [this](const RoomPanelState &state) {
            inFlight = false;
            emit Fetched(state);
        });
    return true;
}
