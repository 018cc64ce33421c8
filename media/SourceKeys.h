#pragma once

// Keys the program writes on sources, with their Linux names.
namespace SourceKeys {
constexpr const char *IsWatermark = "VeskLive.IsWatermark";
constexpr const char *ImageFile = "file";
constexpr const char *IsLocalFile = "is_local_file";
constexpr const char *CaptureCursor = "show_cursor";          // screen and window captures on X11
constexpr const char *PortalCaptureCursor = "ShowCursor";     // captures through the desktop portal
constexpr const char *PortalRestoreToken = "RestoreToken";    // the portal's token for the same share
constexpr const char *Screen = "screen";                      // screen capture: the screen's number
constexpr const char *CaptureWindow = "capture_window";       // window and game captures
constexpr const char *CaptureMode = "capture_mode";           // set only on game captures
constexpr const char *FlipHorizontally = "flip_horizontally"; // camera, carried out on the item
constexpr const char *FlipVertically = "flip_vertically";     // camera, carried out on the item
} // namespace SourceKeys
