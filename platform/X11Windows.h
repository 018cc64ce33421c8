#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct xcb_connection_t xcb_connection_t;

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
// redirected off screen (Composite), so their contents stay whole while covered.
class X11WindowReader {
public:
    X11WindowReader();
    ~X11WindowReader();
    X11WindowReader(const X11WindowReader &) = delete;
    X11WindowReader &operator=(const X11WindowReader &) = delete;

    // False when the window is gone, unmapped (minimised) or cannot be read. With withCursor the
    // pointer is drawn where it is over the window.
    bool Read(uint32_t window, WindowFrame &frame, bool withCursor);
    // The window's class (the second part of WM_CLASS); false when the window is gone. Ids are
    // reused: a window that is gone may come back as another program's window under the same id.
    bool ReadClass(uint32_t window, std::string &windowClass);

private:
    void DrawCursor(uint32_t window, WindowFrame &frame);

    xcb_connection_t *connection = nullptr;
    uint32_t redirected = 0;
    bool cursorImages = false; // the server speaks XFixes 2 or later
};

// Draws a cursor picture (premultiplied ARGB words, as XFixes gives it) over a frame with its
// top-left corner at (left, top) in the frame; parts outside the frame are left out.
void DrawCursorImage(WindowFrame &frame, const uint32_t *cursor, int width, int height, int left, int top);

} // namespace platform
