#pragma once

// Qt's X11 display connection (a Display *), or null when Qt does not run on X11 (for example on
// the offscreen platform). Call after the QGuiApplication exists.
void *QtX11Display();

// Makes Qt choose its xcb platform unless the user chose one: libobs renders into X11 windows.
// Call before the QGuiApplication exists.
void SelectX11Platform();

// Whether an X display can be reached (for a message box before the application exists).
bool CanOpenX11Display();
