#pragma once

class QWindow;

namespace platform {

// The windowing system Qt (and with it libobs) runs on.
enum class DisplayServer { X11, Wayland, Other };

// Chooses Qt's platform unless the user did (QT_QPA_PLATFORM): Wayland in a Wayland session
// (WAYLAND_DISPLAY set), falling back to X11 through XWayland when Qt's Wayland platform is missing;
// X11 otherwise. Call before the QGuiApplication exists.
void SelectDisplayPlatform();

// What Qt runs on. Call after the QGuiApplication exists.
DisplayServer CurrentDisplayServer();

// The display connection libobs draws through: X11's Display * or Wayland's wl_display *; null on
// any other platform (offscreen).
void *QtDisplayConnection();

// The wl_surface of a native window on Wayland (null elsewhere or before the surface exists).
void *WaylandSurfaceOf(QWindow *window);

// Whether a display can be reached (for a message box before the application exists).
bool CanOpenDisplay();

} // namespace platform
