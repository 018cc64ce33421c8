#pragma once

#include <obs.h>

#include <utility>

// One connection to a signal of a libobs output (or of any libobs signal handler, a source's):
// connected in the constructor, disconnected in the destructor. Held after the output it watches, so it goes first.
// libobs calls the callbacks of a signal under that signal's lock, which disconnecting takes too: once the destructor
// has run, no callback with this data runs any more.
class OutputSignal {
public:
    OutputSignal(obs_output_t *output, const char *name, signal_callback_t callback, void *data)
        : OutputSignal(obs_output_get_signal_handler(output), name, callback, data)
    {
    }
    OutputSignal(signal_handler_t *handler, const char *name, signal_callback_t callback, void *data)
        : handler(handler), name(name), callback(callback), data(data)
    {
        if (handler != nullptr) {
            signal_handler_connect(handler, name, callback, data);
        }
    }
    ~OutputSignal()
    {
        if (handler != nullptr) {
            signal_handler_disconnect(handler, name, callback, data);
        }
    }
    OutputSignal(OutputSignal &&other) noexcept
        : handler(std::exchange(other.handler, nullptr)), name(other.name), callback(other.callback), data(other.data)
    {
    }
    OutputSignal(const OutputSignal &) = delete;
    OutputSignal &operator=(const OutputSignal &) = delete;
    OutputSignal &operator=(OutputSignal &&) = delete;

private:
    signal_handler_t *handler;
    const char *name;
    signal_callback_t callback;
    void *data;
};
