#pragma once

#include "platform/X11Windows.h"

#include <cstdint>
#include <string>
#include <vector>

// The program's own window capture. It reads the chosen window's pixels on the CPU, so it works
// wherever X runs, also where the graphics driver cannot hand libobs a window's pixmap (software
// rendering, Xvfb). Its keys are those of libobs's X window capture: "capture_window" holds
// "XID\r\ntitle\r\nclass"; "capture_mode" marks a game source.
constexpr const char *WindowCaptureSourceId = "VeskLive.WindowCapture";

// Registers the kind with libobs; call once after libobs has started.
void RegisterWindowCaptureSource();

// The parts of a "capture_window" value; the id is 0 when the text has none.
struct CaptureWindowValue {
    uint32_t id = 0;
    std::string title;
    std::string windowClass;
};
CaptureWindowValue ParseCaptureWindow(const std::string &value);
std::string FormatCaptureWindow(const CaptureWindowValue &value);

// The window a stored value names among the open ones: its id while that window exists and is of
// the chosen class; otherwise the window with the same title and class (ids change when a program
// restarts); otherwise, as a program's title often names its level or page, a window of the same
// class: the only one, or of several the one whose title is most alike. 0 when there is none.
uint32_t ChooseCaptureWindow(const CaptureWindowValue &wanted, const std::vector<platform::X11Window> &windows);

// How many single-byte edits turn one text into the other.
size_t EditDistance(const std::string &from, const std::string &to);
