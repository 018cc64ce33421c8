// A system tray host as a desktop panel is one: it owns the screen's _NET_SYSTEM_TRAY_S0 selection
// and announces it, so programs on the display see a tray. Icons that ask to dock are left where
// they are; a test needs the tray to exist, not to be drawn.
//   VeskTrayHost
// Prints "holding the tray" once it owns the selection and runs until it is ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const Window host = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    char name[32];
    std::snprintf(name, sizeof(name), "_NET_SYSTEM_TRAY_S%d", screen);
    const Atom selection = XInternAtom(display, name, False);
    XSetSelectionOwner(display, selection, host, CurrentTime);
    if (XGetSelectionOwner(display, selection) != host) {
        std::fprintf(stderr, "another tray host holds %s\n", name);
        return 1;
    }
    // The orientation and visual a tray host announces; Qt reads both.
    const long horizontal = 0;
    XChangeProperty(display, host, XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&horizontal), 1);
    const long visual = static_cast<long>(XVisualIDFromVisual(DefaultVisual(display, screen)));
    XChangeProperty(display, host, XInternAtom(display, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&visual), 1);

    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(host);
    XSendEvent(display, root, False, StructureNotifyMask, &manager);
    XSync(display, False);
    std::printf("holding the tray\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
