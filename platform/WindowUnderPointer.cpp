/*
 * Finds the rectangle of the topmost visible window under a point by querying the X server. The
 * root's children are tested from the top down, and the first that passes all tests wins. A window
 * can vanish between two queries; its reply is then missing and it is passed over. Without an X11
 * connection, as on Wayland, the answer is nullopt.
 */
#include "platform/WindowUnderPointer.h"

#include "platform/XcbReply.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace platform {

namespace {

std::vector<xcb_window_t> Children(xcb_connection_t *connection, xcb_window_t window)
{
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree) {
        return {};
    }
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

// Searches the window itself and as many levels below it as depth says; the limit bounds the
// number of round trips to the server.
bool Holds(xcb_connection_t *connection, xcb_window_t window, xcb_window_t wanted, int depth)
{
    if (window == wanted) {
        return true;
    }
    if (depth == 0) {
        return false;
    }
    for (const xcb_window_t child : Children(connection, window)) {
        if (Holds(connection, child, wanted, depth - 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<QRect> TopLevelWindowAt(QPoint nativePosition, uintptr_t skippedWindow)
{
    auto *x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return std::nullopt;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::vector<xcb_window_t> windows = Children(connection, screen->root);
    // Children come bottom to top: look from the top down.
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, *window), nullptr));
        // Input-only windows can be mapped but show nothing, so they must not hide the window
        // beneath them.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            continue;
        }
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, *window), nullptr));
        if (!geometry) {
            continue;
        }
        // The position is the outer corner of the border, while the size leaves the border out: a
        // width of 100 with a border of 2 covers 104.
        const QRect rect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                         geometry->height + 2 * geometry->border_width);
        // Window managers often put a program's window inside a frame, so the skipped window is
        // also looked for two levels down. The rectangle is tested first because it needs no
        // query.
        if (!rect.contains(nativePosition) || Holds(connection, *window, static_cast<xcb_window_t>(skippedWindow), 2)) {
            continue;
        }
        return rect;
    }
    return std::nullopt;
}

} // namespace platform
