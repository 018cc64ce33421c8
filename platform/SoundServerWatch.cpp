/*
 * Keeps one libpulse context connected to the sound server and turns its state changes into Lost
 * and Returned. Start makes the first attempt; after that StateChanged leads to Ready or Failed,
 * Failed sets a timer, and RetryNow goes back to Connect with a fresh context. The flags connected
 * and missing decide whether a change is announced or passes in silence. They are touched on the
 * loop's thread, while the signals are posted to the owner's thread.
 */
#include "platform/SoundServerWatch.h"

#include "platform/DebugOutput.h"
#include "platform/Guarded.h"

#include <QMetaObject>
#include <QPointer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop-api.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

namespace platform {

namespace {

constexpr pa_usec_t RetryUsec = PA_USEC_PER_SEC;

} // namespace

// Everything here but the constructor and destructor runs on the connection's own main loop
// thread, which libpulse runs with its lock held.
struct SoundServerWatch::Connection {
    explicit Connection(SoundServerWatch *owner) : owner(owner), loop(pa_threaded_mainloop_new()) {}

    // The loop's thread must be stopped first: after that no callback can run, so the rest needs
    // no lock. The timer and the context both belong to the loop and must go before it is freed.
    ~Connection()
    {
        if (loop == nullptr) {
            return;
        }
        pa_threaded_mainloop_stop(loop);
        if (retry != nullptr) {
            pa_threaded_mainloop_get_api(loop)->time_free(retry);
        }
        DropContext();
        pa_threaded_mainloop_free(loop);
    }

    bool Start()
    {
        if (loop == nullptr) {
            return false;
        }
        // The thread does not run yet, so the first attempt is set up under the lock and its
        // callbacks follow once the loop starts.
        pa_threaded_mainloop_lock(loop);
        Connect();
        pa_threaded_mainloop_unlock(loop);
        return pa_threaded_mainloop_start(loop) == 0;
    }

    // Replaces the context on each attempt, because a libpulse context that failed or ended cannot
    // be connected again.
    void Connect()
    {
        DropContext();
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "VeskLive sound server watch");
        if (context == nullptr) {
            WriteDebugLine("sound server: no connection could be made to watch it");
            return;
        }
        pa_context_set_state_callback(context, &Connection::StateChanged, this);
        // Never starts a server of its own: the desktop's is the one that counts.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            // The state callback may already have reported the same failure. A second call changes
            // nothing then: missing is set and the retry is pending.
            Failed();
        }
    }

    void DropContext()
    {
        if (context != nullptr) {
            // Disconnecting moves the context to its terminated state. With the callback still
            // set, that would count as a loss and schedule a retry.
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
    }

    static void StateChanged(pa_context *changed, void *user)
    {
        Guarded("the sound server watch", [&] {
            auto *self = static_cast<Connection *>(user);
            switch (pa_context_get_state(changed)) {
            case PA_CONTEXT_READY:
                self->Ready();
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                self->Failed();
                break;
            default:
                break;
            }
        });
    }

    void Ready()
    {
        // Read before it is cleared. A first connection that succeeds at once finds missing false
        // and announces nothing; one after a failed attempt or a loss announces Returned.
        const bool returned = missing;
        missing = false;
        connected = true;
        WriteDebugLine(returned ? "sound server: back" : "sound server: connected");
        if (returned) {
            Announce(&SoundServerWatch::Returned);
        }
    }

    // Only the first failure after a connection announces Lost. Later failed retries find
    // connected false and missing true, so they neither signal nor log, and only set the next
    // timer.
    void Failed()
    {
        if (connected) {
            WriteDebugLine("sound server: lost");
            Announce(&SoundServerWatch::Lost);
        } else if (!missing) {
            WriteDebugLine("sound server: none to connect to");
        }
        connected = false;
        missing = true;
        ScheduleRetry();
    }

    void ScheduleRetry()
    {
        // One timer at a time. The failed context is kept until the retry because the timer is
        // made through it.
        if (retry != nullptr || context == nullptr) {
            return;
        }
        // On libpulse's monotonic clock.
        retry = pa_context_rttime_new(context, pa_rtclock_now() + RetryUsec, &Connection::RetryNow, this);
    }

    static void RetryNow(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *user)
    {
        Guarded("the sound server watch", [&] {
            auto *self = static_cast<Connection *>(user);
            // Cleared before Connect, so that an attempt failing at once can set the next timer.
            self->retry = nullptr;
            api->time_free(event);
            self->Connect();
        });
    }

    // Queued, so the slots run on the owner's thread and not inside a libpulse callback with the
    // loop's lock held.
    void Announce(void (SoundServerWatch::*signal)())
    {
        QPointer<SoundServerWatch> target(owner);
        QMetaObject::invokeMethod(
            owner,
            [target, signal] {
                if (target != nullptr) {
                    emit(target->*signal)();
                }
            },
            Qt::QueuedConnection);
    }

    SoundServerWatch *owner;
    pa_threaded_mainloop *loop;
    pa_context *context = nullptr;
    // Not null exactly while a retry is pending.
    pa_time_event *retry = nullptr;
    bool connected = false;
    bool missing = false; // no server since the start or since a loss
};

SoundServerWatch::SoundServerWatch(QObject *parent) : QObject(parent), connection(std::make_unique<Connection>(this))
{
    if (!connection->Start()) {
        WriteDebugLine("sound server: its watch could not start");
    }
}

// Defined here, where Connection is a complete type, as unique_ptr needs to delete it.
SoundServerWatch::~SoundServerWatch() = default;

} // namespace platform
