/*
 * Fetches the current playback streams from the PulseAudio server and picks one by application
 * name. ListSoundApplications turns a main loop of its own on the calling thread: StateChanged
 * asks for the list once the connection is ready, SinkInput collects the entries, and the shared
 * Listing tells the loop when to stop. ChooseSoundApplication works on such a list alone and needs
 * no server.
 */
#include "platform/SoundApplications.h"

#include "platform/Guarded.h"

#include <chrono>
#include <cstdlib>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/timeval.h>
#include <unistd.h>

namespace platform {

namespace {

// Lives on the stack of ListSoundApplications and reaches the callbacks as their user pointer.
// They run on the same thread from within the loop, so it needs no lock. done is set after an
// error as well as after the last entry.
struct Listing {
    pa_context *context = nullptr;
    bool done = false;
    std::vector<SoundApplication> playing;
};

std::string Property(const pa_proplist *properties, const char *key)
{
    // A missing list or key becomes an empty string, since a std::string must not be made from
    // null.
    const char *value = properties != nullptr ? pa_proplist_gets(properties, key) : nullptr;
    return value != nullptr ? value : "";
}

void SinkInput(pa_context *, const pa_sink_input_info *info, int last, void *user)
{
    Guarded("the list of applications' sound", [&] {
        auto *listing = static_cast<Listing *>(user);
        // last is 0 for an entry, positive after the final one and negative on an error; the
        // latter two carry no info.
        if (last != 0 || info == nullptr) {
            listing->done = true;
            return;
        }
        const std::string process = Property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        // A stream that names no process is kept, as it cannot be told to be this program's.
        if (!process.empty() && std::atol(process.c_str()) == getpid()) {
            return; // this program's own monitoring
        }
        SoundApplication application = DescribeSinkInput(*info);
        if (!application.name.empty()) {
            listing->playing.push_back(std::move(application));
        }
    });
}

void StateChanged(pa_context *context, void *user)
{
    Guarded("the list of applications' sound", [&] {
        auto *listing = static_cast<Listing *>(user);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            if (pa_operation *asked = pa_context_get_sink_input_info_list(context, SinkInput, listing)) {
                // Gives up only this reference; the request goes on and SinkInput is still called.
                pa_operation_unref(asked);
            } else {
                listing->done = true;
            }
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            listing->done = true;
            break;
        // The states on the way to ready need nothing; the loop waits for the next change.
        default:
            break;
        }
    });
}

} // namespace

SoundApplication DescribeSinkInput(const pa_sink_input_info &info)
{
    SoundApplication application;
    application.sinkInput = info.index;
    application.sink = info.sink;
    application.name = Property(info.proplist, PA_PROP_APPLICATION_NAME);
    if (application.name.empty()) {
        application.name = Property(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    }
    application.iconName = Property(info.proplist, PA_PROP_APPLICATION_ICON_NAME);
    application.corked = info.corked != 0;
    return application;
}

std::vector<SoundApplication> ListSoundApplications(int timeoutMs)
{
    pa_mainloop *loop = pa_mainloop_new();
    if (loop == nullptr) {
        return {};
    }
    Listing listing;
    listing.context = pa_context_new(pa_mainloop_get_api(loop), "VeskLive application list");
    if (listing.context != nullptr) {
        pa_context_set_state_callback(listing.context, StateChanged, &listing);
        if (pa_context_connect(listing.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            listing.done = true;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!listing.done) {
            // Connecting and listing share one time limit: of 500 ms with 200 used up, the next
            // poll gets at most 300000 microseconds. The check for time left comes first because a
            // negative timeout could make the poll wait without end.
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0 ||
                pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
                break;
            }
        }
        // Disconnecting changes the state once more, so the callback is taken off before it.
        pa_context_set_state_callback(listing.context, nullptr, nullptr);
        pa_context_disconnect(listing.context);
        pa_context_unref(listing.context);
    }
    pa_mainloop_free(loop);
    // A list cut short by the time limit is dropped whole, so a caller does not take part of it
    // for everything.
    return listing.done ? listing.playing : std::vector<SoundApplication>{};
}

std::optional<SoundApplication> ChooseSoundApplication(const std::string &wanted,
                                                       const std::vector<SoundApplication> &playing)
{
    std::optional<SoundApplication> chosen;
    for (const SoundApplication &application : playing) {
        if (application.name != wanted) {
            continue;
        }
        // A running stream wins wherever it stands: with a corked match first and a running one
        // second, the second is returned. If all matches are corked, the first is.
        if (!application.corked) {
            return application;
        }
        if (!chosen) {
            chosen = application;
        }
    }
    return chosen;
}

} // namespace platform
