/*
 * Picks Qt's platform from the environment before the application exists, and afterwards reads
 * from Qt which one it got. The native handles depend on that second answer, since the first
 * choice may have fallen back.
 */
#include "platform/DisplaySession.h"

#include "platform/X11Display.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <cstdlib>

namespace platform {

namespace {

bool InWaylandSession()
{
    // An empty variable counts as unset, as with QT_QPA_PLATFORM below.
    const char *display = std::getenv("WAYLAND_DISPLAY");
    return display != nullptr && display[0] != '\0';
}

} // namespace

void SelectDisplayPlatform()
{
    const char *chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen != nullptr && chosen[0] != '\0') {
        return;
    }
    // Qt tries the listed platforms from left to right.
    setenv("QT_QPA_PLATFORM", InWaylandSession() ? "wayland;xcb" : "xcb", 1);
}

DisplayServer CurrentDisplayServer()
{
    const QString name = QGuiApplication::platformName();
    if (name == QLatin1String("xcb")) {
        return DisplayServer::X11;
    }
    // A prefix match, since Qt also has names such as "wayland-egl".
    if (name.startsWith(QLatin1String("wayland"))) {
        return DisplayServer::Wayland;
    }
    return DisplayServer::Other;
}

void *QtDisplayConnection()
{
    switch (CurrentDisplayServer()) {
    case DisplayServer::X11:
        return QtX11Display();
    case DisplayServer::Wayland:
        return QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("display");
    case DisplayServer::Other:
        break;
    }
    return nullptr;
}

void *WaylandSurfaceOf(QWindow *window)
{
    // Checked first because the "surface" resource is a wl_surface only on Wayland.
    if (window == nullptr || CurrentDisplayServer() != DisplayServer::Wayland) {
        return nullptr;
    }
    return QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", window);
}

bool CanOpenDisplay()
{
    return InWaylandSession() || CanOpenX11Display();
}

} // namespace platform
