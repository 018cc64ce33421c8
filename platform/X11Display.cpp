/*
 * Start-up helpers for X11: the platform choice and the display probe work before any
 * QGuiApplication exists, while the Display lookup needs one and gives null without it.
 */
#include "platform/X11Display.h"

#include <QGuiApplication>

#include <cstdlib>
#include <xcb/xcb.h>

void *QtX11Display()
{
    auto *x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? static_cast<void *>(x11->display()) : nullptr;
}

void SelectX11Platform()
{
    const char *chosen = std::getenv("QT_QPA_PLATFORM");
    // A variable that is set but empty counts as no choice.
    if (chosen == nullptr || chosen[0] == '\0') {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
}

bool CanOpenX11Display()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool usable = connection != nullptr && xcb_connection_has_error(connection) == 0;
    if (connection != nullptr) {
        xcb_disconnect(connection);
    }
    return usable;
}
