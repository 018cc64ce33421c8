/*
 * Lists the titled top-level windows and copies one window's pixels, with the pointer drawn in on
 * request, into the caller's frame. Listing opens a connection for one call, while the reader
 * keeps its own for life because the redirection, the damage object and the shared segment hang on
 * it. Each read moves the watch to the window, asks its size, drains the queued events and fetches
 * pixels only when the kept ones are out of date. The kept pixels never contain the pointer, so a
 * pointer movement is redrawn from them without another fetch.
 */
#include "platform/X11Windows.h"

#include "platform/XcbReply.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace platform {

namespace {

// Closes the connection with the scope. It is not copyable, since two copies would disconnect the
// same handle twice. A failed connection still has a handle that must be disconnected, so Usable
// has to be asked before any request.
struct Connection {
    Connection() : handle(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(handle); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    bool Usable() const { return xcb_connection_has_error(handle) == 0; }
    xcb_connection_t *handle;
};

// The 1 asks only for an atom that already exists. A name nobody has interned therefore gives
// XCB_ATOM_NONE, which Property answers with null without asking the server.
xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The length is counted in 4-byte units, so 1 << 20 allows values of up to 4 MiB. A property that
// the window lacks still gives a reply, with format 0 and no value; callers must check the format
// as well as null.
XcbReply<xcb_get_property_reply_t> Property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                            xcb_atom_t type)
{
    if (property == XCB_ATOM_NONE) {
        return nullptr;
    }
    return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1 << 20), nullptr));
}

// Format 8 means the value is a run of bytes, and only then is its length a count of characters.
// NULs inside the value are kept, which ClassOf relies on to split its two parts.
std::string PropertyText(xcb_get_property_reply_t *reply)
{
    if (reply == nullptr || reply->format != 8) {
        return {};
    }
    return std::string(static_cast<const char *>(xcb_get_property_value(reply)),
                       static_cast<size_t>(xcb_get_property_value_length(reply)));
}

// The root of the first screen in the setup data, read without a round trip to the server.
xcb_window_t Root(xcb_connection_t *connection)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// Falls back to the root's children when the list is absent, has another format or is empty. The
// fallback waits for one reply per child, and a child that vanishes meanwhile is simply passed
// over.
std::vector<xcb_window_t> ClientWindows(xcb_connection_t *connection, xcb_window_t root)
{
    std::vector<xcb_window_t> windows;
    if (const auto list = Property(connection, root, Atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        list && list->format == 32 && list->value_len > 0) {
        // Format 32 makes value_len the number of window ids, so the range can be copied as it is.
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
        windows.assign(ids, ids + list->value_len);
        return windows;
    }
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) {
        return windows;
    }
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            windows.push_back(children[i]);
        }
    }
    return windows;
}

// WM_CLASS holds the instance and then the class, each ended by a NUL; nothing when the window is gone.
std::optional<std::string> ClassOf(xcb_connection_t *connection, xcb_window_t window)
{
    // Asking for the error tells a window that is gone from one that has no class: the second
    // gives a reply without a value and ends as an empty string. The error is ours to free.
    xcb_generic_error_t *error = nullptr;
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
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
    // For "app", NUL, "App", NUL, split is 3 and the next NUL is at 7, so substr(4, 3) gives
    // "App". Without the closing NUL, find returns npos and the count stays so large that substr
    // runs to the end.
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
    // Looked up once before the loop, as each atom costs a round trip.
    const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    for (const xcb_window_t window : ClientWindows(c, Root(c))) {
        X11Window entry;
        entry.id = window;
        entry.title = PropertyText(Property(c, window, netName, utf8).get());
        if (entry.title.empty()) {
            // Older programs set only WM_NAME, whose text may come in several types, hence any
            // type is accepted here.
            entry.title = PropertyText(Property(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY).get());
        }
        // A window that closed since it was listed gets an empty class instead of ending the
        // listing.
        entry.windowClass = ClassOf(c, window).value_or(std::string());
        if (!entry.title.empty()) {
            result.push_back(std::move(entry));
        }
    }
    return result;
}

// Leaves windowClass untouched when it returns false. A window without a class counts as found and
// sets it to an empty string.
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

// Finds out what the server offers and leaves the matching field at its "off" value for whatever
// is missing. XFixes and DAMAGE want their version agreed before other requests, so these queries
// must stay ahead of Follow and Read. With a failed connection everything stays off and Read
// returns Failed.
X11WindowReader::X11WindowReader() : connection(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(connection) != 0) {
        return;
    }
    const XcbReply<xcb_xfixes_query_version_reply_t> fixes(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    cursorImages = fixes && fixes->major_version >= 2;
    const xcb_query_extension_reply_t *damageExtension = xcb_get_extension_data(connection, &xcb_damage_id);
    if (damageExtension != nullptr && damageExtension->present) {
        const XcbReply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
            connection, xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        if (version) {
            // The server assigns event numbers at run time, so the base has to be kept to
            // recognise the events. Extension events start at 64, which leaves 0 free to mean "no
            // DAMAGE".
            damageEvents = damageExtension->first_event;
        }
    }
    const xcb_query_extension_reply_t *shmExtension = xcb_get_extension_data(connection, &xcb_shm_id);
    // Presence is only the first condition: ReserveSharedImage clears this when the server cannot
    // attach the segment.
    sharedMemory.usable = shmExtension != nullptr && shmExtension->present;
}

X11WindowReader::~X11WindowReader()
{
    // Has to come before the disconnect, since it sends the detach request over this connection.
    ReleaseSharedImage();
    xcb_disconnect(connection); // ends the redirection and the watch
}

// Moves the redirection and the damage watch from the former window to this one; the same window
// again costs nothing. The requests are sent without waiting, so their errors turn up later in the
// event queue, where WindowChanged discards them.
void X11WindowReader::Follow(uint32_t window)
{
    if (window == followed) {
        return;
    }
    // Automatic redirection keeps the window on screen as before and its pixels whole. The
    // server ends it when this connection closes.
    if (followed != 0) {
        xcb_composite_unredirect_window(connection, followed, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        if (damage != 0) {
            xcb_damage_destroy(connection, damage);
        }
    }
    xcb_composite_redirect_window(connection, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    // Without DAMAGE the id stays 0, and WindowChanged then reports a change on every call.
    damage = 0;
    if (damageEvents != 0) {
        damage = xcb_generate_id(connection);
        // NON_EMPTY sends one event when the damage goes from none to some, then stays silent
        // until the damage is emptied. Read does that with its subtract request; without it no
        // second change would be reported.
        xcb_damage_create(connection, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    }
    followed = window;
    // The kept pixels belong to the former window, so they must not be offered for this one.
    stale = true;
    cursorKey.clear();
}

// Empties the event queue without blocking and remembers a change in stale, which stays set until
// Read has fetched the pixels. Read calls it after the geometry reply, so events the server sent
// before that reply are seen in this call.
bool X11WindowReader::WindowChanged()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
        // Errors of requests on a window that went (its watch, its redirection) end here too.
        if (damageEvents != 0 && (event->response_type & 0x7F) == damageEvents + XCB_DAMAGE_NOTIFY &&
            reinterpret_cast<xcb_damage_notify_event_t *>(event)->damage == damage) {
            stale = true;
        }
        std::free(event);
    }
    return stale || damage == 0;
}

// Makes sure a segment of at least size bytes is attached on both sides. A larger one is kept for
// smaller windows, so resizing downwards allocates nothing. On false, ReadPixels goes on with the
// ordinary image request in the same call.
bool X11WindowReader::ReserveSharedImage(size_t size)
{
    if (sharedMemory.data != nullptr && sharedMemory.size >= size) {
        return true;
    }
    ReleaseSharedImage();
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) {
        return false;
    }
    void *data = shmat(id, nullptr, 0);
    if (data == reinterpret_cast<void *>(-1)) { // NOLINT(performance-no-int-to-ptr): shmat's error value
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const uint32_t segment = xcb_generate_id(connection);
    // The checked request waits for the server's answer, so the attach is settled before the id is
    // marked for removal.
    xcb_generic_error_t *error = xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, id, 0));
    shmctl(id, IPC_RMID, nullptr); // goes when both sides have let go of it
    if (error != nullptr) {
        std::free(error); // a server on another machine cannot reach our memory
        shmdt(data);
        // Stops later reads from trying again. A failed shmget or shmat above leaves usable set,
        // so those are retried at the next read.
        sharedMemory.usable = false;
        return false;
    }
    sharedMemory.segment = segment;
    sharedMemory.id = id;
    sharedMemory.data = static_cast<uint8_t *>(data);
    sharedMemory.size = size;
    return true;
}

// Does nothing without a segment, so it may be called at any time. The null data pointer is what
// marks the segment as gone for the next reservation.
void X11WindowReader::ReleaseSharedImage()
{
    if (sharedMemory.data == nullptr) {
        return;
    }
    xcb_shm_detach(connection, sharedMemory.segment);
    // Sends the detach now instead of leaving it in the output buffer, so the server lets go of
    // the old segment as well.
    xcb_flush(connection);
    shmdt(sharedMemory.data);
    sharedMemory.data = nullptr;
    sharedMemory.size = 0;
}

// Fills pixels with the window's picture, through shared memory or else over the socket. It counts
// on 4 bytes per pixel, which Read ensures by accepting only depths 24 and 32.
bool X11WindowReader::ReadPixels(uint32_t window, uint32_t readWidth, uint32_t readHeight)
{
    // Widened before multiplying, so the product is computed in size_t. A 1920 × 1080 window needs
    // 8294400 bytes.
    const size_t size = size_t{readWidth} * readHeight * 4;
    if (sharedMemory.usable && ReserveSharedImage(size)) {
        const XcbReply<xcb_shm_get_image_reply_t> image(
            xcb_shm_get_image_reply(connection,
                                    xcb_shm_get_image(connection, window, 0, 0, static_cast<uint16_t>(readWidth),
                                                      static_cast<uint16_t>(readHeight), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                      sharedMemory.segment, 0),
                                    nullptr));
        if (!image) {
            return false;
        }
        // Copied out because the next read writes over the same segment.
        pixels.assign(sharedMemory.data, sharedMemory.data + size);
        return true;
    }
    const XcbReply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          static_cast<uint16_t>(readWidth), static_cast<uint16_t>(readHeight), ~0u),
                            nullptr));
    // A reply shorter than expected is refused here, as the copy below would run past its end.
    if (!image || static_cast<size_t>(xcb_get_image_data_length(image.get())) < size) {
        return false;
    }
    const uint8_t *data = xcb_get_image_data(image.get());
    pixels.assign(data, data + size);
    return true;
}

// Brings the frame up to date in two steps: first the kept pixels, if the window changed, then the
// frame, if the pixels or the pointer did. A failure returns before the frame is touched.
X11WindowReader::Result X11WindowReader::Read(uint32_t window, WindowFrame &frame, bool withCursor)
{
    if (xcb_connection_has_error(connection) != 0 || window == 0) {
        return Result::Failed;
    }
    // Must precede the event check, which compares against the damage object made here.
    Follow(window);
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0 ||
        (geometry->depth != 24 && geometry->depth != 32)) {
        return Result::Failed;
    }
    // The kept size is that of the last successful fetch, so a resize forces a new one even
    // without a damage event.
    if (geometry->width != width || geometry->height != height) {
        stale = true;
    }
    // Clears the window's damage before reading it, so what changes while it is read is read next time.
    const bool changed = WindowChanged();
    if (changed) {
        if (damage != 0) {
            // No region given means all damage is emptied, which also lets the next change raise a
            // new event.
            xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
        }
        if (!ReadPixels(window, geometry->width, geometry->height)) {
            return Result::Failed;
        }
        // Cleared only after a successful fetch, so a failed one is tried again at the next call.
        stale = false;
        width = geometry->width;
        height = geometry->height;
        hasAlpha = geometry->depth == 32;
    }

    // Where the pointer is over the window and which picture it shows.
    std::vector<uint32_t> pointer;
    XcbReply<xcb_xfixes_get_cursor_image_reply_t> cursor;
    XcbReply<xcb_translate_coordinates_reply_t> origin;
    if (withCursor && cursorImages) {
        // Both requests go out before either reply is awaited, so the pair costs about one round
        // trip.
        const auto cursorCookie = xcb_xfixes_get_cursor_image(connection);
        const auto originCookie = xcb_translate_coordinates(connection, window, Root(connection), 0, 0);
        cursor.reset(xcb_xfixes_get_cursor_image_reply(connection, cursorCookie, nullptr));
        origin.reset(xcb_translate_coordinates_reply(connection, originCookie, nullptr));
        if (cursor && origin &&
            xcb_xfixes_get_cursor_image_cursor_image_length(cursor.get()) >= cursor->width * cursor->height) {
            // Turns the pointer's root position into the picture's corner inside the window. With
            // the pointer at x 500, a hot spot of 4 and the window starting at 100, left is 396.
            const int left = cursor->x - cursor->xhot - origin->dst_x;
            const int top = cursor->y - cursor->yhot - origin->dst_y;
            if (left < static_cast<int>(width) && top < static_cast<int>(height) && left + cursor->width > 0 &&
                top + cursor->height > 0) {
                // A picture hanging over the left or top edge has a negative position; it wraps
                // here and the cast back to int before drawing restores it. An empty vector means
                // no pointer is drawn.
                pointer = {static_cast<uint32_t>(left), static_cast<uint32_t>(top), cursor->cursor_serial};
            }
        }
    }
    // The size check catches an empty frame, which has to be filled even when nothing moved. A
    // pointer that left the window empties the key, so the frame is rebuilt without it.
    if (!changed && pointer == cursorKey && frame.width == width && frame.height == height) {
        return Result::Unchanged;
    }
    cursorKey = pointer;
    frame.width = width;
    frame.height = height;
    frame.hasAlpha = hasAlpha;
    // Starting from the kept pixels removes the pointer drawn by the previous call.
    frame.pixels = pixels;
    if (!pointer.empty()) {
        DrawCursorImage(frame, xcb_xfixes_get_cursor_image_cursor_image(cursor.get()), cursor->width, cursor->height,
                        static_cast<int>(pointer[0]), static_cast<int>(pointer[1]));
    }
    return Result::Read;
}

void DrawCursorImage(WindowFrame &frame, const uint32_t *cursor, int width, int height, int left, int top)
{
    const int frameWidth = static_cast<int>(frame.width), frameHeight = static_cast<int>(frame.height);
    // Starts at the first row inside the frame: with top at -3, rows 0 to 2 of the picture are
    // skipped. Columns work the same way.
    for (int y = std::max(0, -top); y < height && top + y < frameHeight; ++y) {
        for (int x = std::max(0, -left); x < width && left + x < frameWidth; ++x) {
            const uint32_t source = cursor[y * width + x];
            const uint32_t alpha = source >> 24;
            uint8_t *target =
                &frame.pixels[(static_cast<size_t>(top + y) * frame.width + static_cast<size_t>(left + x)) * 4];
            for (int channel = 0; channel < 3; ++channel) {
                const uint32_t over = (source >> (8 * channel)) & 0xFFu;
                // The colour is already multiplied by its alpha, so only the frame's share is
                // scaled. With alpha 128, colour 100 over 200 gives 100 + 200 * 127 / 255 = 199.
                // Premultiplied colours do not exceed their alpha, so the sum stays within 255.
                target[channel] = static_cast<uint8_t>(over + target[channel] * (255 - alpha) / 255);
            }
            // Without alpha the fourth byte is padding and stays as it was read.
            if (frame.hasAlpha) {
                target[3] = static_cast<uint8_t>(alpha + target[3] * (255 - alpha) / 255);
            }
        }
    }
}

} // namespace platform
