/*
 * Captures one application's playback from a PulseAudio server and passes it to a libobs source as
 * 48 kHz stereo float. Once the context is ready, a chain of asynchronous requests runs: Look
 * lists the sink inputs, SinkInput picks one, Capture asks for its sink, SinkOfInput reads the
 * monitor source, and Record opens the stream that Readable drains into Output. A lost stream
 * leads back to Look, a lost context to a timed Connect. The callbacks share their state without
 * locks of their own, so another thread must hold the main loop's lock to touch it.
 */
#include "sources/ApplicationAudioCapture.h"

#include "platform/DebugOutput.h"
#include "platform/Guarded.h"
#include "platform/SoundApplications.h"

#include <obs.h>
#include <util/platform.h>

#include <cstdlib>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t Rate = 48000;
constexpr uint8_t Channels = 2;
constexpr pa_usec_t RetryUsec = 2 * PA_USEC_PER_SEC;

} // namespace

// Everything but the constructor, Choose and the destructor runs on the main loop's thread, which
// libpulse runs with its lock held.
struct ApplicationAudioCapture::Connection {
    Connection(obs_source_t *source, std::string application)
        : source(source), wanted(std::move(application)), loop(pa_threaded_mainloop_new())
    {
    }

    // Stopping joins the loop's thread, so no callback can run afterwards and the rest is freed
    // without the lock. It must not be called on that thread or with the lock held. The stream
    // goes before its context, the context before the loop.
    ~Connection()
    {
        if (loop == nullptr) {
            return;
        }
        pa_threaded_mainloop_stop(loop);
        if (retry != nullptr) {
            pa_threaded_mainloop_get_api(loop)->time_free(retry);
        }
        DropStream();
        DropContext();
        pa_threaded_mainloop_free(loop);
    }

    // Connect only begins the handshake; it goes on once the loop's thread runs, and the outcome
    // arrives in StateChanged.
    void Start()
    {
        if (loop == nullptr) {
            return;
        }
        pa_threaded_mainloop_lock(loop);
        Connect();
        pa_threaded_mainloop_unlock(loop);
        if (pa_threaded_mainloop_start(loop) != 0) {
            platform::WriteDebugLine("application sound: its thread could not start");
        }
    }

    // An unchanged name leaves the running stream alone, so a settings update does not interrupt
    // the sound. An empty name drops the stream, and Look then asks for nothing.
    void Choose(std::string application)
    {
        if (loop == nullptr) {
            return;
        }
        pa_threaded_mainloop_lock(loop);
        if (application != wanted) {
            wanted = std::move(application);
            DropStream();
            // If a list is already on its way Look does nothing, but SinkInput compares that
            // answer with wanted as it is by then, so the new name is still used.
            Look();
        }
        pa_threaded_mainloop_unlock(loop);
    }

    // Serves the first connection and each retry, so it begins by dropping the context a failed
    // attempt left behind.
    void Connect()
    {
        DropContext();
        looking = false; // an answer the old connection owed never comes
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "VeskLive 应用音频");
        if (context == nullptr) {
            return;
        }
        pa_context_set_state_callback(context, &Connection::StateChanged, this);
        pa_context_set_subscribe_callback(context, &Connection::SinkInputsChanged, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            ScheduleRetry();
        }
    }

    // The callbacks are cleared first because disconnecting moves the context to the terminated
    // state, which would enter StateChanged and schedule a retry for a context being dropped.
    void DropContext()
    {
        if (context != nullptr) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
    }

    // Clears the callbacks first so that a stream dropped on purpose does not reach
    // StreamStateChanged and start another Look. Resetting capturedInput keeps later removal
    // events from matching.
    void DropStream()
    {
        if (stream != nullptr) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        capturedInput = PA_INVALID_INDEX;
    }

    static void StateChanged(pa_context *changed, void *user)
    {
        platform::Guarded("application sound", [&] {
            auto *self = static_cast<Connection *>(user);
            switch (pa_context_get_state(changed)) {
            case PA_CONTEXT_READY:
                if (pa_operation *subscribed =
                        pa_context_subscribe(changed, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr)) {
                    pa_operation_unref(subscribed);
                }
                // The subscription reports only changes from now on, so inputs that already play
                // have to be asked for.
                self->Look();
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                // The server went away: the stream went with it. Connect again in a while.
                self->DropStream();
                self->ScheduleRetry();
                break;
            default:
                break;
            }
        });
    }

    // One timer at a time: a failed connect can be reported both by its return value and through
    // StateChanged, and the second call finds retry set.
    void ScheduleRetry()
    {
        if (retry != nullptr || context == nullptr) {
            return;
        }
        // On libpulse's monotonic clock.
        retry = pa_context_rttime_new(context, pa_rtclock_now() + RetryUsec, &Connection::RetryNow, this);
    }

    static void RetryNow(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *user)
    {
        platform::Guarded("application sound", [&] {
            auto *self = static_cast<Connection *>(user);
            // Cleared before Connect, which may fail at once and must then be able to set a new
            // timer.
            self->retry = nullptr;
            api->time_free(event);
            self->Connect();
        });
    }

    // The mask strips the facility bits from type and leaves new, change or removal. Any event
    // while nothing is captured starts a Look, so an application that begins to play later is
    // found.
    static void SinkInputsChanged(pa_context *, pa_subscription_event_type_t type, uint32_t index, void *user)
    {
        platform::Guarded("application sound", [&] {
            auto *self = static_cast<Connection *>(user);
            const auto what = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
            if (what == PA_SUBSCRIPTION_EVENT_REMOVE && index == self->capturedInput) {
                self->DropStream(); // the application ended or stopped its sound
            }
            if (self->stream == nullptr) {
                self->Look();
            }
        });
    }

    // Asks for the sink inputs; the answer picks the application's.
    void Look()
    {
        // looking lets one list request run at a time, since the answers gather in found.
        if (context == nullptr || pa_context_get_state(context) != PA_CONTEXT_READY || wanted.empty() || looking) {
            return;
        }
        found.clear();
        if (pa_operation *asked = pa_context_get_sink_input_info_list(context, &Connection::SinkInput, this)) {
            looking = true;
            pa_operation_unref(asked);
        }
    }

    // Called for each sink input with last 0, then once with last nonzero for the end of the list
    // or an error. looking is cleared in both of those cases, or no further Look would ask.
    static void SinkInput(pa_context *, const pa_sink_input_info *info, int last, void *user)
    {
        platform::Guarded("application sound", [&] {
            auto *self = static_cast<Connection *>(user);
            if (last == 0 && info != nullptr) {
                self->found.push_back(platform::DescribeSinkInput(*info));
                return;
            }
            self->looking = false;
            if (self->stream != nullptr) {
                return;
            }
            if (const auto chosen = platform::ChooseSoundApplication(self->wanted, self->found)) {
                self->Capture(*chosen);
            }
        });
    }

    // A monitor stream of the sink input, from its sink's monitor source.
    void Capture(const platform::SoundApplication &application)
    {
        pending = application;
        if (pa_operation *asked =
                pa_context_get_sink_info_by_index(context, application.sink, &Connection::SinkOfInput, this)) {
            pa_operation_unref(asked);
        }
    }

    // A request by index yields one entry and then an end call, which is ignored here, as is an
    // entry that arrives when a stream already exists.
    static void SinkOfInput(pa_context *, const pa_sink_info *info, int last, void *user)
    {
        platform::Guarded("application sound", [&] {
            auto *self = static_cast<Connection *>(user);
            if (last != 0 || info == nullptr || self->stream != nullptr) {
                return;
            }
            self->Record(info->monitor_source);
        });
    }

    void Record(uint32_t monitorSource)
    {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, Rate, Channels};
        stream = pa_stream_new(context, "VeskLive 应用音频", &spec, nullptr);
        if (stream == nullptr) {
            return;
        }
        // Narrows the recording to this one sink input; without it the monitor source would give
        // everything played on the sink. libpulse accepts this only before the stream connects.
        if (pa_stream_set_monitor_stream(stream, pending.sinkInput) < 0) {
            Refused("its sound could not be followed");
            return;
        }
        pa_stream_set_read_callback(stream, &Connection::Readable, this);
        pa_stream_set_state_callback(stream, &Connection::StreamStateChanged, this);
        // About 20 ms a packet: the sound stays close to the picture.
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<uint32_t>(-1);
        // 20 ms at 48000 Hz are 960 frames of 8 bytes, so 7680 bytes. A maxlength of all ones
        // leaves the buffer's limit to the server.
        attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(20000, &spec));
        const std::string device = std::to_string(monitorSource);
        if (pa_stream_connect_record(stream, device.c_str(), &attributes,
                                     static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE)) <
            0) {
            Refused("its sound could not be recorded");
            return;
        }
        capturedInput = pending.sinkInput;
        platform::WriteDebugLine("application sound: capturing \"" + pending.name + "\"");
    }

    void Refused(const char *what)
    {
        // The error is read before DropStream, whose own calls could change the context's error
        // number.
        platform::WriteDebugLine("application sound: \"" + pending.name + "\": " + what + ": " +
                                 pa_strerror(pa_context_errno(context)));
        DropStream();
    }

    static void StreamStateChanged(pa_stream *changed, void *user)
    {
        platform::Guarded("application sound", [&] {
            auto *self = static_cast<Connection *>(user);
            const pa_stream_state_t state = pa_stream_get_state(changed);
            if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
                // The sink input went away (or moved): look for the application again.
                self->DropStream();
                self->Look();
            }
        });
    }

    static void Readable(pa_stream *readable, size_t, void *user)
    {
        platform::Guarded("application sound", [&] {
            auto *self = static_cast<Connection *>(user);
            const void *data = nullptr;
            size_t bytes = 0;
            // A null pointer with a nonzero size is a hole in the stream: nothing to output, but
            // it still has to be dropped to get past it. Size 0 means the buffer is empty, and
            // then there is nothing to drop.
            while (pa_stream_readable_size(readable) > 0 && pa_stream_peek(readable, &data, &bytes) == 0 && bytes > 0) {
                if (data != nullptr) {
                    self->Output(static_cast<const uint8_t *>(data), bytes);
                }
                pa_stream_drop(readable);
            }
        });
    }

    void Output(const uint8_t *data, size_t bytes)
    {
        // A frame is two interleaved floats, 8 bytes: 7680 bytes give 960 frames, and the
        // timestamp below then lies 20,000,000 ns before now.
        const auto frames = static_cast<uint32_t>(bytes / (sizeof(float) * Channels));
        obs_source_audio audio{};
        audio.data[0] = data;
        audio.frames = frames;
        audio.speakers = SPEAKERS_STEREO;
        audio.format = AUDIO_FORMAT_FLOAT;
        audio.samples_per_sec = Rate;
        // The packet's first frame was heard this long ago.
        audio.timestamp = os_gettime_ns() - static_cast<uint64_t>(frames) * 1000000000ULL / Rate;
        obs_source_output_audio(source, &audio);
    }

    obs_source_t *source;
    std::string wanted;
    pa_threaded_mainloop *loop;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    pa_time_event *retry = nullptr;
    std::vector<platform::SoundApplication> found;
    bool looking = false;
    platform::SoundApplication pending;
    uint32_t capturedInput = PA_INVALID_INDEX;
};

ApplicationAudioCapture::ApplicationAudioCapture(obs_source_t *source, std::string application)
    : connection(std::make_unique<Connection>(source, std::move(application)))
{
    connection->Start();
}

ApplicationAudioCapture::~ApplicationAudioCapture() = default;

void ApplicationAudioCapture::Choose(std::string application)
{
    connection->Choose(std::move(application));
}
