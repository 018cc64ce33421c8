#include "platform/X11Windows.h"

#include <xcb/composite.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace platform {

namespace {

struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

struct Connection {
    Connection() : handle(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(handle); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    bool Usable() const { return xcb_connection_has_error(handle) == 0; }
    xcb_connection_t *handle;
};

xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Reply<xcb_get_property_reply_t> Property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type)
{
    if (property == XCB_ATOM_NONE) {
        return nullptr;
    }
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1 << 20), nullptr));
}

std::string PropertyText(xcb_get_property_reply_t *reply)
{
    if (reply == nullptr || reply->format != 8) {
        return {};
    }
    return std::string(static_cast<const char *>(xcb_get_property_value(reply)),
                       static_cast<size_t>(xcb_get_property_value_length(reply)));
}

xcb_window_t Root(xcb_connection_t *connection)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

std::vector<xcb_window_t> ClientWindows(xcb_connection_t *connection, xcb_window_t root)
{
    std::vector<xcb_window_t> windows;
    if (const auto list = Property(connection, root, Atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        list && list->format == 32 && list->value_len > 0) {
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
        windows.assign(ids, ids + list->value_len);
        return windows;
    }
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) {
        return windows;
    }
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[i]), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            windows.push_back(children[i]);
        }
    }
    return windows;
}

// WM_CLASS holds the instance and then the class, each ended by a NUL; nothing when the window is gone.
std::optional<std::string> ClassOf(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_generic_error_t *error = nullptr;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 12),
        &error));
    if (error != nullptr) {
        std::free(error);
        return std::nullopt;
    }
    const std::string classes = PropertyText(reply.get());
    const size_t split = classes.find('\0');
    if (split == std::string::npos) {
        return std::string();
    }
    return classes.substr(split + 1, classes.find('\0', split + 1) - split - 1);
}

} // namespace

std::vector<X11Window> ListTopLevelWindows()
{
    std::vector<X11Window> result;
    const Connection connection;
    if (!connection.Usable()) {
        return result;
    }
    xcb_connection_t *c = connection.handle;
    const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    for (const xcb_window_t window : ClientWindows(c, Root(c))) {
        X11Window entry;
        entry.id = window;
        entry.title = PropertyText(Property(c, window, netName, utf8).get());
        if (entry.title.empty()) {
            entry.title = PropertyText(Property(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY).get());
        }
        entry.windowClass = ClassOf(c, window).value_or(std::string());
        if (!entry.title.empty()) {
            result.push_back(std::move(entry));
        }
    }
    return result;
}

bool X11WindowReader::ReadClass(uint32_t window, std::string &windowClass)
{
    if (xcb_connection_has_error(connection) != 0) {
        return false;
    }
    std::optional<std::string> found = ClassOf(connection, window);
    if (!found) {
        return false;
    }
    windowClass = std::move(*found);
    return true;
}

X11WindowReader::X11WindowReader() : connection(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(connection) == 0) {
        const Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr));
        cursorImages = version && version->major_version >= 2;
    }
}

X11WindowReader::~X11WindowReader() { xcb_disconnect(connection); }

bool X11WindowReader::Read(uint32_t window, WindowFrame &frame, bool withCursor)
{
    if (xcb_connection_has_error(connection) != 0 || window == 0) {
        return false;
    }
    if (window != redirected) {
        // Automatic redirection keeps the window on screen as before and its pixels whole. The
        // server ends it when this connection closes.
        if (redirected != 0) {
            xcb_composite_unredirect_window(connection, redirected, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        }
        xcb_composite_redirect_window(connection, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        redirected = window;
    }
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0 || (geometry->depth != 24 && geometry->depth != 32)) {
        return false;
    }
    const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u),
        nullptr));
    const size_t size = size_t{geometry->width} * geometry->height * 4;
    if (!image || static_cast<size_t>(xcb_get_image_data_length(image.get())) < size) {
        return false;
    }
    frame.width = geometry->width;
    frame.height = geometry->height;
    frame.hasAlpha = geometry->depth == 32;
    const uint8_t *data = xcb_get_image_data(image.get());
    frame.pixels.assign(data, data + size);
    if (withCursor && cursorImages) {
        DrawCursor(window, frame);
    }
    return true;
}

void X11WindowReader::DrawCursor(uint32_t window, WindowFrame &frame)
{
    const Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
        xcb_xfixes_get_cursor_image_reply(connection, xcb_xfixes_get_cursor_image(connection), nullptr));
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, Root(connection), 0, 0), nullptr));
    if (!cursor || !origin ||
        xcb_xfixes_get_cursor_image_cursor_image_length(cursor.get()) < cursor->width * cursor->height) {
        return;
    }
    DrawCursorImage(frame, xcb_xfixes_get_cursor_image_cursor_image(cursor.get()), cursor->width, cursor->height,
                    cursor->x - cursor->xhot - origin->dst_x, cursor->y - cursor->yhot - origin->dst_y);
}

void DrawCursorImage(WindowFrame &frame, const uint32_t *cursor, int width, int height, int left, int top)
{
    const int frameWidth = static_cast<int>(frame.width), frameHeight = static_cast<int>(frame.height);
    for (int y = std::max(0, -top); y < height && top + y < frameHeight; ++y) {
        for (int x = std::max(0, -left); x < width && left + x < frameWidth; ++x) {
            const uint32_t source = cursor[y * width + x];
            const uint32_t alpha = source >> 24;
            uint8_t *target = &frame.pixels[(static_cast<size_t>(top + y) * frame.width + static_cast<size_t>(left + x)) * 4];
            for (int channel = 0; channel < 3; ++channel) {
                const uint32_t over = (source >> (8 * channel)) & 0xFFu;
                target[channel] = static_cast<uint8_t>(over + target[channel] * (255 - alpha) / 255);
            }
            if (frame.hasAlpha) {
                target[3] = static_cast<uint8_t>(alpha + target[3] * (255 - alpha) / 255);
            }
        }
    }
}

} // namespace platform
