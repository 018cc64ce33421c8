/*
 * Asks the X server over a short-lived connection of its own which monitor is the primary one, so
 * it needs no running Qt application. Each missing condition (no server, no RandR, a version
 * before 1.5, no reply) ends in an empty result rather than an error.
 */
#include "platform/X11Monitors.h"

#include "platform/XcbReply.h"

#include <cstdlib>
#include <memory>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace platform {

std::optional<QRect> PrimaryMonitor()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // Disconnects on every return below, the failed connection included: xcb_connect gives an
    // object even then.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> closer(connection, xcb_disconnect);
    if (xcb_connection_has_error(connection) != 0) {
        return std::nullopt;
    }
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection, &xcb_randr_id);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (randr == nullptr || !randr->present || screens.rem == 0) {
        return std::nullopt;
    }
    // Monitors came with RandR 1.5.
    const XcbReply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 5)) {
        return std::nullopt;
    }
    // The final 1 asks for active monitors only.
    const XcbReply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, screens.data->root, 1), nullptr));
    if (!monitors) {
        return std::nullopt;
    }
    std::optional<QRect> first;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const QRect rect(it.data->x, it.data->y, it.data->width, it.data->height);
        if (it.data->primary) {
            return rect;
        }
        // Remembered but not returned yet, since a later monitor may still be the one marked
        // primary.
        if (!first) {
            first = rect;
        }
    }
    return first;
}

} // namespace platform
