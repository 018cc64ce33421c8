#pragma once

#include <cstdint>
#include <string>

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
