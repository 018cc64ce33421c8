/*
 * Links what the pointer does in the widget to items on the canvas. FitCanvas gives the scale and
 * offsets of the shown picture, and WidgetToCanvas uses such values to turn a pointer position
 * into canvas pixels. NearestHandle and BoxContains then test that point against an item's box,
 * where the box is a unit square carried onto the canvas by a BoxTransform. DragItem turns a
 * pointer move into a new placement. Nothing is stored between calls.
 */
#include "scenes/PreviewGeometry.h"

#include <cmath>
#include <numbers>

PreviewFit FitCanvas(uint32_t cx, uint32_t cy, uint32_t baseWidth, uint32_t baseHeight)
{
    PreviewFit fit;
    // With an empty widget or canvas the default fit goes back; its scale of 1 keeps a later
    // division by the scale defined.
    if (cx == 0 || cy == 0 || baseWidth == 0 || baseHeight == 0) {
        return fit;
    }
    const double canvasAspect = static_cast<double>(baseWidth) / baseHeight;
    const double windowAspect = static_cast<double>(cx) / cy;
    // A 1000 x 400 widget (2.5) with a 1600 x 800 canvas (2.0) takes this branch: the picture is
    // 800 x 400, the scale 0.5 and offsetX 500 - 400 = 100.
    if (windowAspect > canvasAspect) {
        fit.fitCY = static_cast<int>(cy);
        fit.fitCX = static_cast<int>(cy * canvasAspect);
        fit.scale = static_cast<float>(cy) / static_cast<float>(baseHeight);
    } else {
        fit.fitCX = static_cast<int>(cx);
        fit.fitCY = static_cast<int>(cx / canvasAspect);
        fit.scale = static_cast<float>(cx) / static_cast<float>(baseWidth);
    }
    fit.offsetX = static_cast<int>(cx) / 2 - fit.fitCX / 2;
    fit.offsetY = static_cast<int>(cy) / 2 - fit.fitCY / 2;
    return fit;
}

CanvasPoint WidgetToCanvas(double x, double y, double devicePixelRatio, float scale, int offsetX, int offsetY)
{
    // The pointer goes to display pixels first, since the offsets are in those. With x 150, pixel
    // ratio 2, offset 100 and scale 0.5 the result is (300 - 100) / 0.5 = 400. Points on the black
    // bars come out beyond the canvas, and the scale must not be 0.
    return {(static_cast<float>(x * devicePixelRatio) - static_cast<float>(offsetX)) / scale,
            (static_cast<float>(y * devicePixelRatio) - static_cast<float>(offsetY)) / scale};
}

CanvasPoint HandlePoint(PreviewHandle handle)
{
    // Indexed by the numeric value of PreviewHandle, so the order must follow the enum. The first
    // entry stands for None and equals the top-left one.
    static constexpr std::array<CanvasPoint, 9> points{{
        {0, 0},
        {0, 0},
        {0.5f, 0},
        {1, 0},
        {0, 0.5f},
        {1, 0.5f},
        {0, 1},
        {0.5f, 1},
        {1, 1},
    }};
    return points[static_cast<size_t>(handle)];
}

CanvasPoint BoxTransform::Apply(CanvasPoint unit) const
{
    return {m11 * unit.x + m12 * unit.y + tx, m21 * unit.x + m22 * unit.y + ty};
}

// The result counts only when this returns true: a failed round trip has already written to unit.
bool BoxTransform::Invert(CanvasPoint canvas, CanvasPoint *unit) const
{
    const float determinant = m11 * m22 - m12 * m21;
    // The determinant is 0 when the box has no width or no height, as with a scale of 0.
    if (determinant == 0 || !std::isfinite(determinant)) {
        return false;
    }
    const float x = canvas.x - tx;
    const float y = canvas.y - ty;
    *unit = {(m22 * x - m12 * y) / determinant, (m11 * y - m21 * x) / determinant};
    // The round trip must come back to the point, or the box is too degenerate to use.
    const CanvasPoint back = Apply(*unit);
    return std::fabs(back.x - canvas.x) <= 0.01f && std::fabs(back.y - canvas.y) <= 0.01f;
}

PreviewHandle NearestHandle(const BoxTransform &box, CanvasPoint position, float previewScale)
{
    // Six display pixels expressed in canvas pixels: at a preview scale of 0.5 the reach is 12.
    // The comparison below is strict, so a handle exactly at that distance is not picked.
    float best = 6.0f / previewScale;
    PreviewHandle nearest = PreviewHandle::None;
    for (int handle = 1; handle <= 8; ++handle) {
        const CanvasPoint point = box.Apply(HandlePoint(static_cast<PreviewHandle>(handle)));
        const float distance = std::hypot(point.x - position.x, point.y - position.y);
        if (distance < best) {
            best = distance;
            nearest = static_cast<PreviewHandle>(handle);
        }
    }
    return nearest;
}

bool BoxContains(const BoxTransform &box, CanvasPoint position)
{
    CanvasPoint unit;
    // Invert has to come first, as unit holds a meaningful point only after it succeeds.
    return box.Invert(position, &unit) && unit.x >= 0 && unit.x <= 1 && unit.y >= 0 && unit.y <= 1;
}

namespace {

// A corner handle belongs to one horizontal and one vertical group of these four tests, which is
// how it moves two edges at once; a middle handle belongs to one.
bool MovesLeft(PreviewHandle h)
{
    return h == PreviewHandle::TopLeft || h == PreviewHandle::MiddleLeft || h == PreviewHandle::BottomLeft;
}
bool MovesRight(PreviewHandle h)
{
    return h == PreviewHandle::TopRight || h == PreviewHandle::MiddleRight || h == PreviewHandle::BottomRight;
}
bool MovesTop(PreviewHandle h)
{
    return h == PreviewHandle::TopLeft || h == PreviewHandle::TopCenter || h == PreviewHandle::TopRight;
}
bool MovesBottom(PreviewHandle h)
{
    return h == PreviewHandle::BottomLeft || h == PreviewHandle::BottomCenter || h == PreviewHandle::BottomRight;
}

// The new scale along one axis: the distance between the edges over the source size, with the old
// sign; a zero size keeps the old scale.
float AxisScale(float oldScale, float start, float end, uint32_t sourceSize)
{
    if (sourceSize == 0) {
        return oldScale;
    }
    // A mirrored item's end lies below its start, hence the absolute value. Source width 100 at
    // scale -2 ends at -200; dragged to -250 the size is 2.5 and the scale -2.5.
    const float size = std::fabs(end - start) / static_cast<float>(sourceSize);
    return oldScale < 0 ? -size : size;
}

} // namespace

ItemPlacement DragItem(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight, PreviewHandle handle,
                       float dx, float dy)
{
    ItemPlacement moved = item;
    if (handle == PreviewHandle::None) {
        moved.x += dx;
        moved.y += dy;
        return moved;
    }
    // The pointer's move along the item's own axes (the turn undone).
    const double radians = static_cast<double>(item.rotation) * std::numbers::pi / 180.0;
    const auto cosine = static_cast<float>(std::cos(radians));
    const auto sine = static_cast<float>(std::sin(radians));
    // At a turn of 90 degrees a pointer move straight down, (0, 10), becomes 10 along the item's x
    // axis and 0 along its y axis.
    const float alongX = cosine * dx + sine * dy;
    const float alongY = -sine * dx + cosine * dy;
    // Edges along the unit box's axes, relative to the item's position.
    float left = 0, top = 0;
    float right = static_cast<float>(sourceWidth) * item.scaleX;
    float bottom = static_cast<float>(sourceHeight) * item.scaleY;
    float shiftX = 0, shiftY = 0; // the move of the unit box's (0, 0) corner, along the item's axes
    if (MovesLeft(handle)) {
        left += alongX;
        // The position is the (0, 0) corner, so moving the left or top edge has to move the
        // position as well. Dragging the left edge of a 200 wide item in by 20 gives scale 0.9 and
        // a position 20 further on; the right edge stays.
        shiftX = alongX;
    }
    if (MovesRight(handle)) {
        right += alongX;
    }
    if (MovesTop(handle)) {
        top += alongY;
        shiftY = alongY;
    }
    if (MovesBottom(handle)) {
        bottom += alongY;
    }
    moved.x += cosine * shiftX - sine * shiftY;
    moved.y += sine * shiftX + cosine * shiftY;
    // An axis the handle does not move keeps its edges, so its scale comes out as before, up to
    // rounding.
    moved.scaleX = AxisScale(item.scaleX, left, right, sourceWidth);
    moved.scaleY = AxisScale(item.scaleY, top, bottom, sourceHeight);
    return moved;
}
