// Another X client that tries to grab a key on the root window, as any other program would:
//   VeskGrabKey <keysym name, e.g. F10>
// Exit code 0 when the grab succeeded (nobody holds the key), 1 when another client holds it, 2
// when the display or the key cannot be found.
#include <X11/Xlib.h>

namespace {

bool heldByAnother = false;

int OnError(Display *, XErrorEvent *error)
{
    heldByAnother = heldByAnother || error->error_code == BadAccess;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Display *display = argc == 2 ? XOpenDisplay(nullptr) : nullptr;
    if (display == nullptr) {
        return 2;
    }
    const KeySym symbol = XStringToKeysym(argv[1]);
    const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(display, symbol) : 0;
    if (code == 0) {
        return 2;
    }
    XSetErrorHandler(OnError);
    XGrabKey(display, code, 0, DefaultRootWindow(display), True, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    XCloseDisplay(display);
    return heldByAnother ? 1 : 0;
}
