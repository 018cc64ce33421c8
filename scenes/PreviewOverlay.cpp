/*
 * Turns the state of the preview into a flat list of coloured quads, without drawing anything
 * itself. Item boxes go from the unit square to canvas pixels through their BoxTransform and on to
 * display pixels through the fit, while line widths and handle sizes are given directly in display
 * pixels and so do not change with the zoom. The order of the pushes is the stacking order: later
 * quads cover earlier ones.
 */
#include "scenes/PreviewOverlay.h"

#include "scenes/PhoneGuides.h"

#include <algorithm>
#include <cmath>

namespace {

// Unit-box points, corners first and then the middles of the edges. The order differs from
// PreviewHandle's, so an index here is not a handle number.
constexpr float HandleAt[8][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};

CanvasPoint ToDisplay(const PreviewFit &fit, const BoxTransform &box, float x, float y)
{
    const CanvasPoint canvas = box.Apply({x, y});
    return {canvas.x * fit.scale + static_cast<float>(fit.offsetX),
            canvas.y * fit.scale + static_cast<float>(fit.offsetY)};
}

bool Squeezed(const BoxTransform &box)
{
    // The determinant is the box's area in canvas pixels. Near zero the box has collapsed to a
    // line or a point.
    return std::fabs(box.m11 * box.m22 - box.m12 * box.m21) < 1e-4f;
}

OverlayQuad Rectangle(float left, float top, float width, float height, uint32_t rgb)
{
    return {{CanvasPoint{left, top}, CanvasPoint{left + width, top}, CanvasPoint{left + width, top + height},
             CanvasPoint{left, top + height}},
            rgb};
}

// The box's four edges as quads of the given width on its inner side, whatever its turn or flip.
void AddFrame(std::vector<OverlayQuad> &quads, const PreviewFit &fit, const BoxTransform &box, float width)
{
    const std::array<CanvasPoint, 4> corners{ToDisplay(fit, box, 0, 0), ToDisplay(fit, box, 1, 0),
                                             ToDisplay(fit, box, 1, 1), ToDisplay(fit, box, 0, 1)};
    // The midpoint of a diagonal is the middle of the box even when it is turned or mirrored.
    const CanvasPoint centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    for (size_t edge = 0; edge < corners.size(); ++edge) {
        const CanvasPoint from = corners[edge], to = corners[(edge + 1) % corners.size()];
        const float dx = to.x - from.x, dy = to.y - from.y;
        const float length = std::hypot(dx, dy);
        // An edge without length has no direction, and dividing by its length below would fail.
        if (length < 1e-3f) {
            continue;
        }
        // The edge's direction turned by a quarter. For an upright box the top edge runs along (1,
        // 0), giving (0, 1), which points down into the box. Mirroring one axis reverses the way
        // round, so the test against the centre flips the normal where it points outwards.
        CanvasPoint inward{-dy / length, dx / length};
        if (inward.x * (centre.x - from.x) + inward.y * (centre.y - from.y) < 0) {
            inward = {-inward.x, -inward.y};
        }
        const CanvasPoint shift{inward.x * width, inward.y * width};
        quads.push_back(
            {{from, to, CanvasPoint{to.x + shift.x, to.y + shift.y}, CanvasPoint{from.x + shift.x, from.y + shift.y}},
             OverlayFrameRgb});
    }
}

// A dashed line across the picture at a height of the canvas.
void AddDashedLine(std::vector<OverlayQuad> &quads, const OverlayState &state, float canvasY)
{
    const auto left = static_cast<float>(state.fit.offsetX);
    const float width = state.canvasWidth * state.fit.scale;
    const float y = static_cast<float>(state.fit.offsetY) + std::floor(canvasY * state.fit.scale);
    // The last dash is cut at the picture's edge: at a width of 100 the dashes start at 0, 16 and
    // so on up to 96, and that last one is 4 long.
    for (float x = 0; x < width; x += PhoneGuideDash + PhoneGuideGap) {
        quads.push_back(Rectangle(left + x, y - 1, std::min(PhoneGuideDash, width - x), 2, OverlayPhoneGuideRgb));
    }
}

} // namespace

std::vector<OverlayQuad> DescribeOverlay(const OverlayState &state)
{
    std::vector<OverlayQuad> quads;
    if (state.canvasHeight > state.canvasWidth) {
        const auto left = static_cast<float>(state.fit.offsetX), top = static_cast<float>(state.fit.offsetY);
        const float width = state.canvasWidth * state.fit.scale, height = state.canvasHeight * state.fit.scale;
        quads.push_back(Rectangle(left - 1, top, 1, height, OverlayCanvasEdgeRgb));
        quads.push_back(Rectangle(left + width, top, 1, height, OverlayCanvasEdgeRgb));
    }
    if (state.phoneGuides && state.canvasHeight > state.canvasWidth) {
        // On a canvas 1920 high the lines lie at 192 and 1440.
        AddDashedLine(quads, state, state.canvasHeight * static_cast<float>(PhoneTopCoverShare));
        AddDashedLine(quads, state, state.canvasHeight * static_cast<float>(1 - PhoneBottomCoverShare));
    }
    // The hovered frame goes in before the picked one, so the picked item's frame and handles stay
    // on top where they overlap.
    if (state.hovered && !Squeezed(*state.hovered)) {
        AddFrame(quads, state.fit, *state.hovered, HoveredFrameWidth);
    }
    if (state.picked && !Squeezed(*state.picked)) {
        AddFrame(quads, state.fit, *state.picked, PickedFrameWidth);
        for (const auto &handle : HandleAt) {
            // Only the handle's middle follows the box; the square itself stays upright and of
            // constant size on a turned item.
            const CanvasPoint at = ToDisplay(state.fit, *state.picked, handle[0], handle[1]);
            quads.push_back(Rectangle(at.x - OverlayHandleSize / 2, at.y - OverlayHandleSize / 2, OverlayHandleSize,
                                      OverlayHandleSize, OverlayFrameRgb));
        }
    }
    const auto left = static_cast<float>(state.fit.offsetX), top = static_cast<float>(state.fit.offsetY);
    if (state.guideX) {
        // Rounding down puts the line on a whole pixel: a guide at 333 with a scale of 0.75 falls
        // on 249, not 249.75.
        quads.push_back(Rectangle(left + std::floor(*state.guideX * state.fit.scale), top, 1,
                                  state.canvasHeight * state.fit.scale, OverlayGuideRgb));
    }
    if (state.guideY) {
        quads.push_back(Rectangle(left, top + std::floor(*state.guideY * state.fit.scale),
                                  state.canvasWidth * state.fit.scale, 1, OverlayGuideRgb));
    }
    return quads;
}
