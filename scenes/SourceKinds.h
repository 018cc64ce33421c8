#pragma once

#include "media/SourceKeys.h"

#include <array>
#include <cstdint>
#include <optional>

using obs_source_t = struct obs_source;

// The kinds of source the program creates. The number indexes the name counters.
enum class SourceKind : int {
    Camera = 0,
    Image,
    Video,
    Text,
    ScreenRegion,
    Window,
    FullScreen,
    NetworkStream,
    Game,
    ApplicationAudio,
};

constexpr int SourceKindCount = 10;

// One row of the kind table: everything else goes through it.
struct SourceKindInfo {
    SourceKind kind;
    const char *nameWord; // "摄像头 1" and so on
    const char *sourceId; // libobs source kind on Linux
};

// libobs's captures through the desktop portal (its PipeWire module).
constexpr const char *PortalMonitorCaptureId = "pipewire-desktop-capture-source";
constexpr const char *PortalWindowCaptureId = "pipewire-window-capture-source";

// Screens and windows are captured through the desktop portal (a Wayland session) instead of X11.
// Chosen once at start, before any source exists.
void UsePortalCaptures(bool use);
bool UsesPortalCaptures();

const std::array<SourceKindInfo, SourceKindCount> &SourceKindTable();
const SourceKindInfo &SourceKindInfoOf(SourceKind kind);

constexpr const char *CropFilterId = "crop_filter";

// The key of a screen or window capture's "show the pointer" switch.
const char *CaptureCursorKey();

// The kind of an existing source: by its id, "is_local_file" for media sources and
// "capture_mode" for window captures. Screen captures are told apart by their crop filter.
// Nothing for the watermark and for sources the program does not make.
std::optional<SourceKind> SourceKindOf(obs_source_t *source);
