/*
 * Hands libobs's raw video frames to each tap's receiver and lets a scope suspend them all. Open
 * and Close record the wish in "wanted"; Connect and Disconnect carry it out and track it in
 * "connected". The first pause disconnects the listed taps, and the end of the last one reconnects
 * those still wanted.
 */
#include "media/ProgrammeFrameTap.h"

#include "platform/Guarded.h"

#include <obs.h>

#include <algorithm>
#include <vector>

namespace {

// Taps and pauses live on the GUI thread.
std::vector<ProgrammeFrameTap *> &Taps()
{
    static std::vector<ProgrammeFrameTap *> taps;
    return taps;
}

int &Pauses()
{
    static int pauses = 0;
    return pauses;
}

} // namespace

ProgrammeFrameTap::ProgrammeFrameTap(Receiver receiver) : receiver(std::move(receiver))
{
    Taps().push_back(this);
}

ProgrammeFrameTap::~ProgrammeFrameTap()
{
    // Waits out a frame in delivery, so the receiver is not destroyed while the video thread runs
    // it.
    Close();
    std::erase(Taps(), this);
}

void ProgrammeFrameTap::Open()
{
    wanted = true;
    // During a pause only the wish is recorded; the last PausedFrameTaps to end connects the tap.
    if (Pauses() == 0) {
        Connect();
    }
}

void ProgrammeFrameTap::Close()
{
    wanted = false;
    Disconnect();
}

void ProgrammeFrameTap::Connect()
{
    // Without running video the tap stays wanted but unconnected, until another Open or the end of
    // a pause tries again.
    if (connected || !obs_initialized() || obs_get_video() == nullptr) {
        return;
    }
    obs_add_raw_video_callback(nullptr, &ProgrammeFrameTap::Deliver, this);
    connected = true;
}

void ProgrammeFrameTap::Disconnect()
{
    if (connected && obs_initialized()) {
        obs_remove_raw_video_callback(&ProgrammeFrameTap::Deliver, this); // waits for a frame being handed over
    }
    connected = false;
}

// libobs's video thread.
void ProgrammeFrameTap::Deliver(void *data, video_data *frame)
{
    auto *tap = static_cast<ProgrammeFrameTap *>(data);
    platform::Guarded("the programme's frames", [&] {
        if (frame != nullptr) {
            tap->receiver(*frame);
        }
    });
}

PausedFrameTaps::PausedFrameTaps()
{
    if (Pauses()++ == 0) {
        for (ProgrammeFrameTap *tap : Taps()) {
            tap->Disconnect();
        }
    }
}

PausedFrameTaps::~PausedFrameTaps()
{
    if (--Pauses() == 0) {
        for (ProgrammeFrameTap *tap : Taps()) {
            if (tap->wanted) {
                tap->Connect();
            }
        }
    }
}
