#pragma once

#include "scenes/PreviewGeometry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What the preview draws over the programme, described once for both of its painters (Qt's where
// libobs renders in software, libobs's on a GPU): solid quads in display pixels from the preview's
// top-left corner, in the order they are drawn. The picked item gets a frame two pixels wide inside
// its box and eight handles; the item under the pointer a frame one pixel wide; a snapped drag
// shows its guides, one pixel wide on whole pixels. Under them all, on a portrait canvas with the
// phone's guides on, two dashed lines two pixels wide mark where a phone's player covers the
// picture: below its top bar, and above its comments and controls; a portrait canvas is outlined
// one pixel outside it, so that its edges show beside the bars.
constexpr uint32_t OverlayFrameRgb = 0xFFD800;
constexpr uint32_t OverlayGuideRgb = 0xFF4D73;
// Where a phone's player covers a portrait picture: dashed lines across it (PhoneGuides.h).
constexpr uint32_t OverlayPhoneGuideRgb = 0x4DC3FF;
constexpr float PhoneGuideDash = 10.0f;
constexpr float PhoneGuideGap = 6.0f;
// A portrait canvas's edges, between it and the black bars beside it.
constexpr uint32_t OverlayCanvasEdgeRgb = 0x45494D;
constexpr float OverlayHandleSize = 8.0f;
constexpr float PickedFrameWidth = 2.0f;
constexpr float HoveredFrameWidth = 1.0f;

struct OverlayQuad {
    std::array<CanvasPoint, 4> corners; // in order around the quad (display pixels)
    uint32_t rgb = OverlayFrameRgb;
};

struct OverlayState {
    PreviewFit fit;
    float canvasWidth = 0;
    float canvasHeight = 0;
    // The items' boxes (the unit square to canvas pixels); an item squeezed to a line gets no frame.
    std::optional<BoxTransform> picked;
    std::optional<BoxTransform> hovered;
    // A snapped drag's guides, in canvas pixels.
    std::optional<float> guideX;
    std::optional<float> guideY;
    bool phoneGuides = false;
};

std::vector<OverlayQuad> DescribeOverlay(const OverlayState &state);
