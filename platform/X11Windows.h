#pragma once

#include <cstdint>
#include <string>
#include <vector>

using xcb_connection_t = struct xcb_connection_t;

namespace platform {

struct X11Window {
    uint32_t id = 0;
    std::string title;
    std::string windowClass;
};

// The top-level windows of the display, as the window manager lists them (_NET_CLIENT_LIST), or
// the mapped children of the root where no window manager runs; windows without a title are left
// out.
std::vector<X11Window> ListTopLevelWindows();

// One window's pixels, 4 bytes per pixel (B, G, R, and alpha or padding), rows without gaps.
struct WindowFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
    std::vector<uint8_t> pixels;
};

// Reads windows' pixels over its own X connection (one thread at a time). Windows it reads are
// redirected off screen (Composite), so their contents stay whole while covered. The pixels come
// through shared memory (MIT-SHM) where the server offers it, and are read again only after the
// window changed (DAMAGE), it was resized or the pointer moved over it.
class X11WindowReader {
public:
    X11WindowReader();
    ~X11WindowReader();
    X11WindowReader(const X11WindowReader &) = delete;
    X11WindowReader &operator=(const X11WindowReader &) = delete;

    enum class Result {
        Failed,    // the window is gone, unmapped (minimised) or cannot be read
        Unchanged, // the frame of the last call still shows it
        Read,      // the frame holds its pixels now
    };
    // With withCursor the pointer is drawn where it is over the window. The frame must be the one
    // given to the last call for the same window, or empty.
    Result Read(uint32_t window, WindowFrame &frame, bool withCursor);
    // The window's class (the second part of WM_CLASS); false when the window is gone. Ids are
    // reused: a window that is gone may come back as another program's window under the same id.
    bool ReadClass(uint32_t window, std::string &windowClass);

    // Whether the reads go through shared memory, and changes are waited for.
    bool UsesSharedMemory() const { return sharedMemory.usable; }
    bool WatchesChanges() const { return damageEvents != 0; }

private:
    struct SharedImage {
        bool usable = false; // the server speaks MIT-SHM and the segment attached
        uint32_t segment = 0;
        int id = -1;
        uint8_t *data = nullptr;
        size_t size = 0;
    };

    void Follow(uint32_t window);
    bool WindowChanged();
    bool ReadPixels(uint32_t window, uint32_t width, uint32_t height);
    bool ReserveSharedImage(size_t size);
    void ReleaseSharedImage();

    xcb_connection_t *connection = nullptr;
    uint32_t followed = 0;     // redirected and watched
    uint32_t damage = 0;       // the DAMAGE object on it
    uint8_t damageEvents = 0;  // first event of DAMAGE; 0 without it
    bool stale = true;         // the kept pixels do not show the window as it is
    bool cursorImages = false; // the server speaks XFixes 2 or later
    SharedImage sharedMemory;
    std::vector<uint8_t> pixels; // the window's last pixels, without the pointer
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
    std::vector<uint32_t> cursorKey; // where the pointer was drawn and which picture
};

// Draws a cursor picture (premultiplied ARGB words, as XFixes gives it) over a frame with its
// top-left corner at (left, top) in the frame; parts outside the frame are left out.
void DrawCursorImage(WindowFrame &frame, const uint32_t *cursor, int width, int height, int left, int top);

} // namespace platform
