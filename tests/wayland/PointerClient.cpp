// A pointer for the Wayland tests, which sway's seat lacks: a virtual pointer that moves, presses
// and releases the left button as a person's mouse would.
//   VeskPointerClient LAYOUT_WIDTH LAYOUT_HEIGHT
// It prints "ready" once the pointer is on the seat and keeps it there until stdin ends: a client
// learns of a new pointer only after the seat has said it has one, so events of a pointer made for
// them alone would be lost. Each line of stdin holds steps, "move X Y" (a place in the compositor's
// layout of all outputs, in logical pixels), "press" or "release"; each step has reached the
// compositor before the next is sent, and "done" is printed after the line. It ends with 1 when
// the compositor has no virtual pointers, 2 on wrong arguments or steps.
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <linux/input-event-codes.h>
#include <sstream>
#include <string>
#include <wayland-client.h>

namespace {

struct Globals {
    wl_seat *seat = nullptr;
    zwlr_virtual_pointer_manager_v1 *pointers = nullptr;
};

void Announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void Removed(void *, wl_registry *, uint32_t) {}

const wl_registry_listener RegistryListener{Announced, Removed};

uint32_t Milliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// Sends one line's steps; false on a step it does not know.
bool Perform(wl_display *display, zwlr_virtual_pointer_v1 *pointer, const std::string &line, uint32_t width,
             uint32_t height)
{
    std::istringstream steps(line);
    for (std::string step; steps >> step;) {
        if (step == "move") {
            uint32_t x = 0;
            uint32_t y = 0;
            if (!(steps >> x >> y)) {
                return false;
            }
            zwlr_virtual_pointer_v1_motion_absolute(pointer, Milliseconds(), x, y, width, height);
        } else if (step == "press" || step == "release") {
            zwlr_virtual_pointer_v1_button(pointer, Milliseconds(), BTN_LEFT,
                                           step == "press" ? WL_POINTER_BUTTON_STATE_PRESSED
                                                           : WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            std::fprintf(stderr, "unknown step: %s\n", step.c_str());
            return false;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        return 2;
    }
    const auto width = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto height = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr || width == 0 || height == 0) {
        return 2;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.pointers == nullptr) {
        std::fprintf(stderr, "the compositor has no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1 *pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    int result = 0;
    for (std::string line; std::getline(std::cin, line);) {
        if (!Perform(display, pointer, line, width, height)) {
            result = 2;
            break;
        }
        std::printf("done\n");
        std::fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(globals.pointers);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return result;
}
