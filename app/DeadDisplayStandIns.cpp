// Two functions of libxcb answer nothing once the connection to the X server is broken (the server
// ended, a logout), and code in the program's libraries goes wrong on that answer before the
// program can end the show in order:
// - libobs's hotkey thread asks which keys are held 40 times a second and reads the missing answer;
// - Mesa's software renderer, presenting the preview, cuts a picture into requests of the largest
//   size the server takes, and a largest size of 0 makes that loop never end (the graphics thread,
//   and with it the recording's end, would hang for good).
// These stand in front of libxcb's functions for the whole program: on a broken connection they
// answer "no key is held" and the classic largest request; on a working one they are libxcb's own.
#include "app/DeadDisplayStandIns.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

std::atomic<void (*)()> displayLossEnd{nullptr};
pid_t displayLossProcess = 0;

// The largest request of the core protocol, in 4-byte units.
constexpr uint32_t CoreMaximumRequestLength = 65535;

template <typename Function> Function Real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" xcb_query_keymap_reply_t *
xcb_query_keymap_reply(xcb_connection_t *connection, xcb_query_keymap_cookie_t cookie, xcb_generic_error_t **error)
{
    using Reply = xcb_query_keymap_reply_t *(*)(xcb_connection_t *, xcb_query_keymap_cookie_t, xcb_generic_error_t **);
    static const auto real = Real<Reply>("xcb_query_keymap_reply");
    xcb_query_keymap_reply_t *reply = real != nullptr ? real(connection, cookie, error) : nullptr;
    if (reply == nullptr && (error == nullptr || *error == nullptr) && xcb_connection_has_error(connection) != 0) {
        // Freed by the caller as libxcb's own replies are.
        reply = static_cast<xcb_query_keymap_reply_t *>(std::calloc(1, sizeof(xcb_query_keymap_reply_t)));
    }
    return reply;
}

extern "C" uint32_t xcb_get_maximum_request_length(xcb_connection_t *connection)
{
    using Length = uint32_t (*)(xcb_connection_t *);
    static const auto real = Real<Length>("xcb_get_maximum_request_length");
    const uint32_t length = real != nullptr ? real(connection) : 0;
    return length == 0 && xcb_connection_has_error(connection) != 0 ? CoreMaximumRequestLength : length;
}

void SetDisplayLossEnd(void (*end)())
{
    displayLossProcess = getpid();
    displayLossEnd.store(end);
}

// Qt's Wayland platform ends the process with _exit(1) when the compositor's connection breaks, so
// nothing of the program's own end would run. A failing _exit of this process (not of a child it
// forked) while the end is set runs that end first; every other _exit is the C library's.
extern "C" void _exit(int status) // noreturn, as <unistd.h> declares it
{
    void (*end)() = status != 0 && getpid() == displayLossProcess ? displayLossEnd.load() : nullptr;
    if (end != nullptr) {
        end();
    }
    syscall(SYS_exit_group, status);
    __builtin_unreachable();
}
