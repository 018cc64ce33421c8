#pragma once

#include <array>
#include <cstdint>

// The arithmetic of the preview: fitting the canvas into the widget, mapping the pointer to the
// canvas, finding the handle under it and dragging an item's edges.

struct PreviewFit {
    float scale = 1.0f; // display pixels per canvas pixel
    int offsetX = 0;    // display-pixel position of the picture's top-left corner
    int offsetY = 0;
    int fitCX = 0;
    int fitCY = 0;
};

// Black bars left and right when the widget is relatively wider than the canvas, above and below
// otherwise (equal aspect included).
PreviewFit FitCanvas(uint32_t cx, uint32_t cy, uint32_t baseWidth, uint32_t baseHeight);

struct CanvasPoint {
    float x = 0;
    float y = 0;
};

// A pointer position in device-independent pixels to canvas pixels.
CanvasPoint WidgetToCanvas(double x, double y, double devicePixelRatio, float scale, int offsetX, int offsetY);

// The handles of a picked item, by the point of the unit box they sit at.
enum class PreviewHandle : int32_t {
    None = 0,
    TopLeft,
    TopCenter,
    TopRight,
    MiddleLeft,
    MiddleRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
};

CanvasPoint HandlePoint(PreviewHandle handle);

// The box transform of an item without the third dimension: canvas = m · unit + t.
struct BoxTransform {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1; // x' = m11·x + m12·y + tx; y' = m21·x + m22·y + ty
    float tx = 0, ty = 0;

    CanvasPoint Apply(CanvasPoint unit) const;
    // The unit-box point of a canvas point; false when the box cannot be inverted.
    bool Invert(CanvasPoint canvas, CanvasPoint *unit) const;
};

// The nearest handle within six display pixels (strictly nearer wins; of two equal, the lower
// number), or None.
PreviewHandle NearestHandle(const BoxTransform &box, CanvasPoint position, float previewScale);

// Whether the point lies inside the box (edges included).
bool BoxContains(const BoxTransform &box, CanvasPoint position);

// Where an item is on the canvas, as libobs keeps it; every arrangement takes and gives one.
struct ItemPlacement {
    float x = 0, y = 0;           // position: the unit box's (0, 0) corner
    float scaleX = 1, scaleY = 1; // size = source size × scale (a negative scale mirrors)
    float rotation = 0;           // degrees clockwise around the position; a drag keeps it
    bool operator==(const ItemPlacement &) const = default;
};

// Moves the item's body or drags one of its handles by (dx, dy) canvas pixels; the opposite edges
// stay. A handle's edge follows the pointer on screen whatever the item's turn: the pointer's
// move is taken along the item's own axes. Sizes are absolute, so an item is never mirrored by a
// drag; a mirrored item (negative scale) keeps its sign. A source of width or height 0 keeps its
// scale.
ItemPlacement DragItem(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight, PreviewHandle handle,
                       float dx, float dy);
