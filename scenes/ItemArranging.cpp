/*
 * Works out where an item goes on the canvas by plain arithmetic: a placement and a source size go
 * in, a changed copy comes out, and nothing is kept between calls. Scale and rotation act around
 * the picture's (0, 0) corner, so changing either also moves the middle. Fit, stretch, reset, flip
 * and turn therefore change those first and then let CentredAt correct the position. Resizing with
 * the aspect kept starts from DragItem and holds a corner instead of the middle. Snapping works on
 * upright rectangles and gives back a shift for the caller to apply.
 */
#include "scenes/ItemArranging.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr float DegreesToRadians = 3.14159265358979f / 180.0f;

// The canvas offset of a point of the picture given in scaled source pixels.
CanvasPoint Turned(float x, float y, float rotation)
{
    // With y pointing down, this matrix turns clockwise on screen: at 90 degrees the point (10, 0)
    // becomes (0, 10), so the picture's right turns into down.
    const float c = std::cos(rotation * DegreesToRadians), s = std::sin(rotation * DegreesToRadians);
    return {c * x - s * y, s * x + c * y};
}

// Brings an angle into [0, 360) and pulls it onto a quarter turn when it is within a thousandth of
// a degree, which lets callers compare quarter turns exactly.
float NormalisedRotation(float degrees)
{
    // fmod keeps the sign of its input, so -90 stays -90 here and needs the added 360 to become
    // 270.
    float turned = std::fmod(degrees, 360.0f);
    if (turned < 0) {
        turned += 360.0f;
    }
    // Whole quarter turns stay exact.
    const float quarter = std::round(turned / 90.0f) * 90.0f;
    // An angle just under 360 rounds to the quarter 360, which must become 0 to stay inside the
    // range.
    if (std::fabs(turned - quarter) < 1e-3f) {
        turned = quarter == 360.0f ? 0.0f : quarter;
    }
    return turned;
}

// True when the nearest quarter turn is 90 or 270, where the source's width runs down the screen.
// 270 / 90 gives 3, which is odd.
bool QuarterTurnSideways(float rotation)
{
    return static_cast<int>(std::lround(NormalisedRotation(rotation) / 90.0f)) % 2 == 1;
}

// Zero counts as positive, so an item with scale 0 gets a usable, unmirrored size from fit,
// stretch and reset.
float Sign(float value)
{
    return value < 0 ? -1.0f : 1.0f;
}

// The nearest target to any of the candidates within the threshold: the shift to it and the target.
struct AxisSnap {
    float shift = 0;
    // Set even when the shift is 0, so a side already on a line still reports its guide; empty
    // means no target was in reach.
    std::optional<float> target;
};
AxisSnap SnapAxis(const std::vector<float> &candidates, const std::vector<float> &targets, float threshold)
{
    AxisSnap best;
    float bestDistance = threshold;
    for (const float candidate : candidates) {
        for (const float target : targets) {
            const float distance = std::fabs(target - candidate);
            // The first hit may lie exactly at the threshold, but after that a pair must be
            // strictly nearer to win. With a canvas 1920 wide, sides at 5 and 1915 are both 5 away
            // from an edge; the side listed first wins and the shift is -5.
            if (distance <= bestDistance && (!best.target || distance < bestDistance)) {
                bestDistance = distance;
                best = {target - candidate, target};
            }
        }
    }
    return best;
}

} // namespace

CanvasPoint ItemCentre(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight)
{
    // Half the scaled size, turned like the picture. For 1920 x 1080 at scale 0.5 and 90 degrees,
    // the half (480, 270) becomes (-270, 480) from the position. A negative scale puts the middle
    // on the other side of the position.
    const CanvasPoint half = Turned(item.scaleX * static_cast<float>(sourceWidth) / 2,
                                    item.scaleY * static_cast<float>(sourceHeight) / 2, item.rotation);
    return {item.x + half.x, item.y + half.y};
}

ItemBounds BoundsOf(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight)
{
    const float width = item.scaleX * static_cast<float>(sourceWidth);
    const float height = item.scaleY * static_cast<float>(sourceHeight);
    // Starts as a single point, the picture's (0, 0) corner, and grows to take in the other three.
    // Taking min and max for each corner keeps left <= right and top <= bottom for mirrored and
    // turned items too.
    ItemBounds bounds{item.x, item.y, item.x, item.y};
    for (const auto &[u, v] : std::array<std::pair<float, float>, 3>{{{width, 0}, {0, height}, {width, height}}}) {
        const CanvasPoint corner = Turned(u, v, item.rotation);
        bounds.left = std::min(bounds.left, item.x + corner.x);
        bounds.right = std::max(bounds.right, item.x + corner.x);
        bounds.top = std::min(bounds.top, item.y + corner.y);
        bounds.bottom = std::max(bounds.bottom, item.y + corner.y);
    }
    return bounds;
}

ItemPlacement CentredAt(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight, CanvasPoint centre)
{
    const CanvasPoint now = ItemCentre(item, sourceWidth, sourceHeight);
    ItemPlacement moved = item;
    // The offset from position to middle depends on scale and rotation but not on the position, so
    // moving by the difference lands exactly. Scale and rotation must already have their final
    // values.
    moved.x += centre.x - now.x;
    moved.y += centre.y - now.y;
    return moved;
}

ItemPlacement FitToCanvas(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight, float canvasWidth,
                          float canvasHeight)
{
    // Without a size the divisions below would have a zero divisor.
    if (sourceWidth == 0 || sourceHeight == 0) {
        return item;
    }
    const float c = std::fabs(std::cos(item.rotation * DegreesToRadians));
    const float s = std::fabs(std::sin(item.rotation * DegreesToRadians));
    const auto w = static_cast<float>(sourceWidth), h = static_cast<float>(sourceHeight);
    // A picture w by h, once turned, takes up w*c + h*s across and w*s + h*c down; the tighter
    // axis decides. 1920 x 1080 turned by 90 on a canvas of the same size gives min(1920/1080,
    // 1080/1920) = 0.5625.
    const float scale = std::min(canvasWidth / (w * c + h * s), canvasHeight / (w * s + h * c));
    ItemPlacement fitted = item;
    fitted.scaleX = Sign(item.scaleX) * scale;
    fitted.scaleY = Sign(item.scaleY) * scale;
    return CentredAt(fitted, sourceWidth, sourceHeight, {canvasWidth / 2, canvasHeight / 2});
}

ItemPlacement StretchToCanvas(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight, float canvasWidth,
                              float canvasHeight)
{
    if (sourceWidth == 0 || sourceHeight == 0) {
        return item;
    }
    ItemPlacement stretched = item;
    // 50 degrees goes to 90 and 44 goes to 0. At any other angle an upright canvas could not be
    // covered edge to edge.
    stretched.rotation = NormalisedRotation(std::round(item.rotation / 90.0f) * 90.0f);
    const bool sideways = QuarterTurnSideways(stretched.rotation);
    // On its side, the source's width has to span the canvas height. 1920 x 1080 at 90 degrees on
    // a canvas of the same size gets scaleX 0.5625 and scaleY about 1.78.
    const float across = sideways ? canvasHeight : canvasWidth;
    const float down = sideways ? canvasWidth : canvasHeight;
    stretched.scaleX = Sign(item.scaleX) * across / static_cast<float>(sourceWidth);
    stretched.scaleY = Sign(item.scaleY) * down / static_cast<float>(sourceHeight);
    return CentredAt(stretched, sourceWidth, sourceHeight, {canvasWidth / 2, canvasHeight / 2});
}

ItemPlacement CentreOnCanvas(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight, float canvasWidth,
                             float canvasHeight)
{
    return CentredAt(item, sourceWidth, sourceHeight, {canvasWidth / 2, canvasHeight / 2});
}

ItemPlacement ResetSize(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight)
{
    ItemPlacement reset = item;
    reset.scaleX = Sign(item.scaleX);
    reset.scaleY = Sign(item.scaleY);
    // The middle is taken from the item as it came in, because the reset scale has already moved
    // the copy's middle.
    return CentredAt(reset, sourceWidth, sourceHeight, ItemCentre(item, sourceWidth, sourceHeight));
}

namespace {

// Mirrors the picture on screen across a vertical line (horizontally) or a horizontal one. A
// quarter turn keeps its angle and mirrors the item's axis that lies that way on screen; any
// other turn is mirrored too (the mirror of a turn by a is a turn by -a of the mirror).
ItemPlacement FlipOnScreen(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight, bool horizontally)
{
    ItemPlacement flipped = item;
    const float turned = NormalisedRotation(item.rotation);
    // The exact comparison with 0 works because NormalisedRotation has put near quarter turns
    // precisely on the quarter.
    const bool quarter = std::fmod(turned, 90.0f) == 0.0f;
    // At 90 or 270 the item's y axis lies across the screen, so a horizontal flip has to negate
    // scaleY rather than scaleX.
    if (quarter && QuarterTurnSideways(turned)) {
        (horizontally ? flipped.scaleY : flipped.scaleX) *= -1.0f;
    } else {
        (horizontally ? flipped.scaleX : flipped.scaleY) *= -1.0f;
        // Mirroring a picture turned by 30 degrees makes it lean the other way, at 330. At 0 and
        // 180 the angle is its own mirror and stays.
        flipped.rotation = quarter ? turned : NormalisedRotation(-turned);
    }
    return CentredAt(flipped, sourceWidth, sourceHeight, ItemCentre(item, sourceWidth, sourceHeight));
}

} // namespace

ItemPlacement FlipHorizontally(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight)
{
    return FlipOnScreen(item, sourceWidth, sourceHeight, true);
}

ItemPlacement FlipVertically(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight)
{
    return FlipOnScreen(item, sourceWidth, sourceHeight, false);
}

ItemPlacement Rotate(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight, float degrees)
{
    ItemPlacement turned = item;
    // The sum may leave the range on either side: 270 + 90 becomes 0, and 0 - 90 becomes 270.
    turned.rotation = NormalisedRotation(item.rotation + degrees);
    return CentredAt(turned, sourceWidth, sourceHeight, ItemCentre(item, sourceWidth, sourceHeight));
}

ItemPlacement DragItemKeepingAspect(const ItemPlacement &item, uint32_t sourceWidth, uint32_t sourceHeight,
                                    PreviewHandle handle, float dx, float dy)
{
    // The free drag supplies the scale each axis would get by itself, and is the answer whenever
    // the aspect cannot or need not be kept.
    const ItemPlacement free = DragItem(item, sourceWidth, sourceHeight, handle, dx, dy);
    const bool corner = handle == PreviewHandle::TopLeft || handle == PreviewHandle::TopRight ||
                        handle == PreviewHandle::BottomLeft || handle == PreviewHandle::BottomRight;
    // A zero scale has no ratio to grow by, and dividing by it below would give infinity or NaN.
    if (!corner || sourceWidth == 0 || sourceHeight == 0 || item.scaleX == 0 || item.scaleY == 0) {
        return free;
    }
    const float kx = std::fabs(free.scaleX / item.scaleX);
    const float ky = std::fabs(free.scaleY / item.scaleY);
    // The change is measured as distance from 1, so shrinking can win over growing: 1.1 across and
    // 0.85 down gives 0.85 for both. A tie goes to the width.
    const float k = std::fabs(kx - 1) >= std::fabs(ky - 1) ? kx : ky;
    // Built from the item and not from the free drag, whose position belongs to its own, possibly
    // uneven, scales.
    ItemPlacement kept = item;
    kept.scaleX = item.scaleX * k;
    kept.scaleY = item.scaleY * k;
    // The opposite corner stays where it was: the (0, 0) corner moves along the item's own axes.
    const bool movesLeft = handle == PreviewHandle::TopLeft || handle == PreviewHandle::BottomLeft;
    const bool movesTop = handle == PreviewHandle::TopLeft || handle == PreviewHandle::TopRight;
    // What the width loses, the left edge must move in. A source 400 wide going from scale 1 to
    // 0.5 shifts by 200, which leaves the right edge in place. Growing gives a negative shift.
    const float shiftX = movesLeft ? static_cast<float>(sourceWidth) * (item.scaleX - kept.scaleX) : 0.0f;
    const float shiftY = movesTop ? static_cast<float>(sourceHeight) * (item.scaleY - kept.scaleY) : 0.0f;
    const double radians = static_cast<double>(item.rotation) * std::numbers::pi / 180.0;
    const auto cosine = static_cast<float>(std::cos(radians));
    const auto sine = static_cast<float>(std::sin(radians));
    // The shift was measured along the item's axes, so it is turned into canvas directions before
    // it is added to the position.
    kept.x = item.x + cosine * shiftX - sine * shiftY;
    kept.y = item.y + sine * shiftX + cosine * shiftY;
    return kept;
}

Snap SnapRectangle(const ItemBounds &moving, SnapSides sides, float canvasWidth, float canvasHeight,
                   const std::vector<ItemBounds> &others, float threshold)
{
    // Sides that may not snap are left out as candidates; an axis without candidates ends with
    // shift 0 and no guide.
    std::vector<float> candidatesX, candidatesY;
    if (sides.left) {
        candidatesX.push_back(moving.left);
    }
    if (sides.centreX) {
        candidatesX.push_back((moving.left + moving.right) / 2);
    }
    if (sides.right) {
        candidatesX.push_back(moving.right);
    }
    if (sides.top) {
        candidatesY.push_back(moving.top);
    }
    if (sides.centreY) {
        candidatesY.push_back((moving.top + moving.bottom) / 2);
    }
    if (sides.bottom) {
        candidatesY.push_back(moving.bottom);
    }
    // The canvas lines come first, so for the same side they win over another item's edge at equal
    // distance.
    std::vector<float> targetsX = {0, canvasWidth / 2, canvasWidth};
    std::vector<float> targetsY = {0, canvasHeight / 2, canvasHeight};
    for (const ItemBounds &other : others) {
        targetsX.insert(targetsX.end(), {other.left, other.right});
        targetsY.insert(targetsY.end(), {other.top, other.bottom});
    }
    const AxisSnap x = SnapAxis(candidatesX, targetsX, threshold);
    const AxisSnap y = SnapAxis(candidatesY, targetsY, threshold);
    return {x.shift, y.shift, x.target, y.target};
}
