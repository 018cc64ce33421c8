#pragma once

#include "scenes/PreviewGeometry.h"

#include <cstdint>
#include <optional>
#include <vector>

// The arithmetic of arranging items on the canvas: fit, stretch, centre, flips and turns, resizing
// with the aspect kept, and snapping to the canvas and to other items. An item's picture is its
// source's size times its scale (a negative scale mirrors it), turned by its rotation (degrees,
// clockwise) around its position, which is where the picture's top-left corner is.

struct ItemBounds {
    float left = 0, top = 0, right = 0, bottom = 0;
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
};

// The middle of the item's picture on the canvas.
CanvasPoint ItemCentre(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight);
// The smallest upright rectangle around the item's picture.
ItemBounds BoundsOf(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight);
// The item moved so that its picture's middle is at the point.
ItemPlacement CentredAt(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight, CanvasPoint centre);

// The item as large as fits in the canvas with its aspect kept, turned and mirrored as it was,
// in the canvas's middle. A source without a size is left as it is.
ItemPlacement FitToCanvas(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight, float canvasWidth,
                          float canvasHeight);
// The item covering the whole canvas (its aspect given up); a turn is taken to the nearest quarter.
ItemPlacement StretchToCanvas(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight, float canvasWidth,
                              float canvasHeight);
ItemPlacement CentreOnCanvas(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight, float canvasWidth,
                             float canvasHeight);
// The source's own size (scale ±1, mirrors kept) around the same middle.
ItemPlacement ResetSize(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight);
// Mirrored left to right or top to bottom as the streamer sees it, whatever the turn, in place
// (the picture's middle stays).
ItemPlacement FlipHorizontally(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight);
ItemPlacement FlipVertically(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight);
// Turned by the degrees (90 clockwise, -90 anticlockwise) around its middle; the rotation stays in
// [0, 360).
ItemPlacement Rotate(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight, float degrees);

// A corner handle dragged with the aspect kept: the larger of the two relative changes wins and
// the opposite corner stays. Other handles and the body move as DragItem does.
ItemPlacement DragItemKeepingAspect(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight,
                                    PreviewHandle handle, float dx, float dy);

// Which sides of a moving rectangle may snap.
struct SnapSides {
    bool left = true, centreX = true, right = true;
    bool top = true, centreY = true, bottom = true;
};
// Lines the moving rectangle snapped to: a vertical line at x, a horizontal one at y.
struct Snap {
    float dx = 0, dy = 0;
    std::optional<float> guideX;
    std::optional<float> guideY;
};
// The shift that brings the nearest side within the threshold onto a target: the canvas's edges
// and middle lines and the edges of the other items. Each axis snaps on its own.
Snap SnapRectangle(const ItemBounds &moving, SnapSides sides, float canvasWidth, float canvasHeight,
                   const std::vector<ItemBounds> &others, float threshold);
