// libobs's hotkey thread asks the X server which keys are held 40 times a second and reads the
// answer without checking it. Once the connection to the X server is broken (the server ended, a
// logout) the answer is missing and that thread would crash the program before it can end the
// show in order. This stands in front of libxcb's function for the whole program: a broken
// connection answers "no key is held" instead of nothing. A working one is not touched.
#include <cstdlib>
#include <dlfcn.h>
#include <xcb/xcb.h>

extern "C" xcb_query_keymap_reply_t *
xcb_query_keymap_reply(xcb_connection_t *connection, xcb_query_keymap_cookie_t cookie, xcb_generic_error_t **error)
{
    using Reply = xcb_query_keymap_reply_t *(*)(xcb_connection_t *, xcb_query_keymap_cookie_t, xcb_generic_error_t **);
    static const auto real = reinterpret_cast<Reply>(dlsym(RTLD_NEXT, "xcb_query_keymap_reply"));
    xcb_query_keymap_reply_t *reply = real != nullptr ? real(connection, cookie, error) : nullptr;
    if (reply == nullptr && (error == nullptr || *error == nullptr) && xcb_connection_has_error(connection) != 0) {
        // Freed by the caller as libxcb's own replies are.
        reply = static_cast<xcb_query_keymap_reply_t *>(std::calloc(1, sizeof(xcb_query_keymap_reply_t)));
    }
    return reply;
}
