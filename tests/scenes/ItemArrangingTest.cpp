// Fit, stretch, centre, flips and turns; corner drags with the aspect kept; snapping.
#include "scenes/ItemArranging.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// Runs tables of placements through the arranging functions and compares the results with
// coordinates worked out by hand on one 1280 × 720 canvas. ExpectFrame compares the stored
// placement and ExpectBounds the upright rectangle it covers, because different placements can
// cover the same rectangle. OnCanvas maps picture points independently of the functions under
// test, so the turned and mirrored cases can also tell which way round the picture lies. The tests
// share no mutable state and can run in any order.
constexpr float CanvasWidth = 1280, CanvasHeight = 720;

// The rotation is compared as a plain number, so 360 does not match 0 and -90 does not match 270:
// an expected angle has to be written in the form the function returns. Scales get a tighter
// tolerance than positions because they are multiplied by the source size: an error of 1e-4 on a
// 1920 wide source already moves its far edge by about 0.19.
void ExpectFrame(const ItemPlacement &actual, const ItemPlacement &expected, const char *what)
{
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
    EXPECT_NEAR(actual.scaleX, expected.scaleX, 1e-4f) << what;
    EXPECT_NEAR(actual.scaleY, expected.scaleY, 1e-4f) << what;
    EXPECT_NEAR(actual.rotation, expected.rotation, 1e-3f) << what;
}

void ExpectBounds(const ItemBounds &actual, const ItemBounds &expected, const char *what)
{
    EXPECT_NEAR(actual.left, expected.left, 0.01f) << what;
    EXPECT_NEAR(actual.top, expected.top, 0.01f) << what;
    EXPECT_NEAR(actual.right, expected.right, 0.01f) << what;
    EXPECT_NEAR(actual.bottom, expected.bottom, 0.01f) << what;
}

// Where a point of the item's unit box (0..1 across and down its picture) is on the canvas.
CanvasPoint OnCanvas(const ItemPlacement &item, uint32_t width, uint32_t height, float u, float v)
{
    // Scale first, then turn about the item's x, y. That point is where the picture's own top-left
    // corner lands, not the top-left of its bounds. With y pointing down, a positive angle turns
    // clockwise: at 90 degrees a 200 × 100 item at 400, 300 has its own top-right corner at 400,
    // 500 and covers x 300 to 400.
    const double radians = static_cast<double>(item.rotation) * 3.14159265358979323846 / 180.0;
    const auto c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
    const float x = u * static_cast<float>(width) * item.scaleX, y = v * static_cast<float>(height) * item.scaleY;
    return {item.x + c * x - s * y, item.y + s * x + c * y};
}

} // namespace

TEST(ItemArranging, FitStretchAndCentre)
{
    // A negative scale makes the picture extend left of x, or above y, so the mirrored 1920 wide
    // capture fitted at 2/3 starts at x 1280 and reaches back to 0. Turned by 90 degrees, the
    // height runs left from x, which gives 1280 again. Centring keeps the scale: the mirrored
    // capture's origin is its right edge, 640 + 960 = 1600. An item of size 0 × 0 keeps its
    // placement when fitted or stretched, while centring puts its origin at 640, 360.
    const struct Case {
        const char *what;
        ItemPlacement item;
        uint32_t width, height;
        ItemPlacement fitted;    // FitToCanvas
        ItemPlacement stretched; // StretchToCanvas
        ItemPlacement centred;   // CentreOnCanvas
    } cases[] = {
        {"a 1920x1080 capture on the 720p canvas",
         {0, 0, 1, 1, 0},
         1920,
         1080,
         {0, 0, 2.0f / 3, 2.0f / 3, 0},
         {0, 0, 2.0f / 3, 2.0f / 3, 0},
         {-320, -180, 1, 1, 0}},
        {"a tall picture: bars left and right",
         {10, 10, 1, 1, 0},
         360,
         1440,
         {550, 0, 0.5f, 0.5f, 0},
         {0, 0, 1280.0f / 360, 0.5f, 0},
         {460, -360, 1, 1, 0}},
        {"mirrored left to right: the sign stays",
         {0, 0, -1, 1, 0},
         1920,
         1080,
         {1280, 0, -2.0f / 3, 2.0f / 3, 0},
         {1280, 0, -2.0f / 3, 2.0f / 3, 0},
         {1600, -180, -1, 1, 0}},
        {"turned a quarter: its height lies across",
         {0, 0, 1, 1, 90},
         1080,
         1920,
         {1280, 0, 2.0f / 3, 2.0f / 3, 90},
         {1280, 0, 2.0f / 3, 2.0f / 3, 90},
         {1600, -180, 1, 1, 90}},
        {"no size yet: left alone", {5, 6, 1, 1, 0}, 0, 0, {5, 6, 1, 1, 0}, {5, 6, 1, 1, 0}, {640, 360, 1, 1, 0}},
    };
    for (const Case &c : cases) {
        ExpectFrame(FitToCanvas(c.item, c.width, c.height, CanvasWidth, CanvasHeight), c.fitted, c.what);
        ExpectFrame(StretchToCanvas(c.item, c.width, c.height, CanvasWidth, CanvasHeight), c.stretched, c.what);
        ExpectFrame(CentreOnCanvas(c.item, c.width, c.height, CanvasWidth, CanvasHeight), c.centred, c.what);
    }
    // A turn of 30 degrees fits its upright bounds into the canvas.
    const ItemPlacement turned = FitToCanvas({0, 0, 1, 1, 30}, 400, 300, CanvasWidth, CanvasHeight);
    // At 30 degrees a 400 × 300 picture has upright bounds of about 496.4 × 459.8. The canvas
    // allows a factor of 2.58 across but only 1.57 down, so the height is the limit and must fill
    // the canvas exactly, while the width stays below 1280, at about 777.
    const ItemBounds bounds = BoundsOf(turned, 400, 300);
    EXPECT_NEAR(bounds.Height(), CanvasHeight, 0.01f);
    EXPECT_LE(bounds.Width(), CanvasWidth + 0.01f);
    EXPECT_NEAR((bounds.left + bounds.right) / 2, CanvasWidth / 2, 0.01f);
}

TEST(ItemArranging, FlipsTurnsAndResetKeepTheMiddle)
{
    // The cases use a 200 × 100 source. In the turned flip the picture's own height lies across
    // the screen, so a left to right flip negates scaleY and leaves scaleX alone. A quarter
    // clockwise keeps the middle at 200, 100, so the bounds become 150 to 250 across and 0 to 200
    // down, with the origin at their top right.
    const struct Case {
        const char *what;
        ItemPlacement item;
        // A plain function pointer, so the flips and ResetSize can be listed directly. Rotate
        // needs a fourth argument and is wrapped in a lambda, which must capture nothing to
        // convert to this type.
        ItemPlacement (*change)(const ItemPlacement &, uint32_t, uint32_t);
        ItemPlacement expected;
        ItemBounds bounds; // of the changed item
    } cases[] = {
        {"flip left to right", {100, 50, 1, 1, 0}, FlipHorizontally, {300, 50, -1, 1, 0}, {100, 50, 300, 150}},
        {"flip back", {300, 50, -1, 1, 0}, FlipHorizontally, {100, 50, 1, 1, 0}, {100, 50, 300, 150}},
        {"flip top to bottom, scaled", {100, 50, 2, 2, 0}, FlipVertically, {100, 250, 2, -2, 0}, {100, 50, 500, 250}},
        {"flip a turned item", {200, 50, 1, 1, 90}, FlipHorizontally, {100, 50, 1, -1, 90}, {100, 50, 200, 250}},
        {"a quarter clockwise",
         {100, 50, 1, 1, 0},
         [](const ItemPlacement &i, uint32_t w, uint32_t h) { return Rotate(i, w, h, 90); },
         {250, 0, 1, 1, 90},
         {150, 0, 250, 200}},
        {"a quarter anticlockwise from none",
         {100, 50, 1, 1, 0},
         [](const ItemPlacement &i, uint32_t w, uint32_t h) { return Rotate(i, w, h, -90); },
         {150, 200, 1, 1, 270},
         {150, 0, 250, 200}},
        {"four quarters come round to 0",
         {100, 50, 1, 1, 270},
         [](const ItemPlacement &i, uint32_t w, uint32_t h) { return Rotate(i, w, h, 90); },
         Rotate({100, 50, 1, 1, 270}, 200, 100, -270),
         {}},
        {"reset size keeps the mirror", {0, 0, -0.5f, 2, 0}, ResetSize, {50, 50, -1, 1, 0}, {-150, 50, 50, 150}},
    };
    for (const Case &c : cases) {
        const ItemPlacement changed = c.change(c.item, 200, 100);
        ExpectFrame(changed, c.expected, c.what);
        // Empty bounds mean the case states none. The four quarters case leaves them out and takes
        // its expected placement from Rotate itself, so it only shows that +90 and -270 from the
        // same start agree.
        if (c.bounds.Width() > 0) {
            ExpectBounds(BoundsOf(changed, 200, 100), c.bounds, c.what);
        }
        // The middle has to stay put for each case, although x and y often change. Resetting the
        // size of the item scaled by -0.5 and 2, for instance, moves its origin from 0, 0 to 50,
        // 50 so that the middle remains at -50, 100.
        const CanvasPoint before = ItemCentre(c.item, 200, 100), after = ItemCentre(changed, 200, 100);
        EXPECT_NEAR(before.x, after.x, 0.01f) << c.what;
        EXPECT_NEAR(before.y, after.y, 0.01f) << c.what;
    }
    // Pins the wrapped angle to a literal 0, which the four quarters case cannot do because both
    // of its sides come from Rotate: 270 + 90 must give 0, not 360.
    EXPECT_NEAR(Rotate({0, 0, 1, 1, 270}, 200, 100, 90).rotation, 0.0f, 1e-4f);
}

TEST(ItemArranging, CornerDragsKeepTheAspect)
{
    const ItemPlacement item{100, 100, 0.5f, 0.5f}; // 200x100 of a 400x200 source: right 300, bottom 200
    // The axis with the larger relative change sets the factor for both. Dragging bottom-right by
    // 100, 10 makes 200 × 100 into 300 × 110, factors 1.5 and 1.1, so both scales become 0.5 * 1.5
    // = 0.75. This also holds when shrinking: top-right by -100, 0 gives 0.5 against 1, and 0.5
    // wins. The corner opposite the handle stays, here 100, 200, so y becomes 200 - 50 = 150.
    const struct Case {
        const char *what;
        PreviewHandle handle;
        float dx, dy;
        ItemPlacement expected;
    } cases[] = {
        {"bottom-right, wider wins", PreviewHandle::BottomRight, 100, 10, {100, 100, 0.75f, 0.75f}},
        {"bottom-right, taller wins", PreviewHandle::BottomRight, 10, 100, {100, 100, 1, 1}},
        {"top-left: the bottom-right corner stays", PreviewHandle::TopLeft, -100, 0, {0, 50, 0.75f, 0.75f}},
        {"top-right shrinking", PreviewHandle::TopRight, -100, 0, {100, 150, 0.25f, 0.25f}},
        {"bottom-left", PreviewHandle::BottomLeft, 0, 50, {0, 100, 0.75f, 0.75f}},
        {"an edge handle is free", PreviewHandle::MiddleRight, 100, 0, {100, 100, 0.75f, 0.5f}},
        {"the body moves", PreviewHandle::None, 5, 6, {105, 106, 0.5f, 0.5f}},
    };
    for (const Case &c : cases) {
        const ItemPlacement dragged = DragItemKeepingAspect(item, 400, 200, c.handle, c.dx, c.dy);
        EXPECT_NEAR(dragged.x, c.expected.x, 0.01f) << c.what;
        EXPECT_NEAR(dragged.y, c.expected.y, 0.01f) << c.what;
        EXPECT_NEAR(dragged.scaleX, c.expected.scaleX, 1e-4f) << c.what;
        EXPECT_NEAR(dragged.scaleY, c.expected.scaleY, 1e-4f) << c.what;
    }
    // This item covers 100 to 300 across, with its origin at the right edge. Only the sign and the
    // equal size of the two scales are checked, not how large the item becomes.
    const ItemPlacement mirrored =
        DragItemKeepingAspect({300, 100, -0.5f, 0.5f}, 400, 200, PreviewHandle::BottomRight, 100, 0);
    EXPECT_LT(mirrored.scaleX, 0) << "a mirrored item stays mirrored";
    EXPECT_NEAR(mirrored.scaleX / mirrored.scaleY, -1.0f, 1e-4f);
}

// Whatever the item's quarter turn and mirror, a handle drags the edge that is under it on screen
// (the opposite edge stays), and the flips mirror what is seen.
TEST(ItemArranging, TurnedAndMirroredItemsFollowThePointerAndFlipOnScreen)
{
    constexpr uint32_t Width = 200, Height = 100;
    const struct Mirror {
        const char *what;
        float scaleX, scaleY;
    } mirrors[] = {{"not mirrored", 1, 1}, {"mirrored across", -1, 1}, {"mirrored down", 1, -1}};
    // None is left out because it stands for the body and has no point on the frame to look up.
    const std::array<PreviewHandle, 8> handles = {
        PreviewHandle::TopLeft,     PreviewHandle::TopCenter,  PreviewHandle::TopRight,     PreviewHandle::MiddleLeft,
        PreviewHandle::MiddleRight, PreviewHandle::BottomLeft, PreviewHandle::BottomCenter, PreviewHandle::BottomRight,
    };
    for (const float rotation : {0.0f, 90.0f, 180.0f, 270.0f}) {
        for (const Mirror &mirror : mirrors) {
            const ItemPlacement item{400, 300, mirror.scaleX, mirror.scaleY, rotation};
            const std::string what = std::to_string(static_cast<int>(rotation)) + "°, " + mirror.what;
            const ItemBounds bounds = BoundsOf(item, Width, Height);
            // The handle that sits at a point of the upright bounds on screen.
            const auto handleAt = [&](float x, float y) {
                for (const PreviewHandle handle : handles) {
                    const CanvasPoint unit = HandlePoint(handle);
                    const CanvasPoint point = OnCanvas(item, Width, Height, unit.x, unit.y);
                    if (std::fabs(point.x - x) < 0.01f && std::fabs(point.y - y) < 0.01f) {
                        return handle;
                    }
                }
                // A non-fatal failure, since GoogleTest's fatal assertions return without a value
                // and cannot be used in a lambda that returns a handle.
                ADD_FAILURE() << what << ": no handle at " << x << ", " << y;
                return PreviewHandle::None;
            };
            const float middleX = (bounds.left + bounds.right) / 2, middleY = (bounds.top + bounds.bottom) / 2;
            // The movement and the expected bounds are in screen directions, whatever the turn.
            // Pulling the bottom down by 10 at 90 degrees lengthens the picture's own width from
            // 200 to 210. DragItem does not keep the aspect, so the corner case takes 10 off each
            // side independently.
            const struct Drag {
                const char *what;
                CanvasPoint at;
                float dx, dy;
                ItemBounds expected;
            } drags[] = {
                {"bottom down",
                 {middleX, bounds.bottom},
                 0,
                 10,
                 {bounds.left, bounds.top, bounds.right, bounds.bottom + 10}},
                {"right across",
                 {bounds.right, middleY},
                 10,
                 0,
                 {bounds.left, bounds.top, bounds.right + 10, bounds.bottom}},
                {"top up", {middleX, bounds.top}, 0, -10, {bounds.left, bounds.top - 10, bounds.right, bounds.bottom}},
                {"top-left corner in",
                 {bounds.left, bounds.top},
                 10,
                 10,
                 {bounds.left + 10, bounds.top + 10, bounds.right, bounds.bottom}},
            };
            for (const Drag &drag : drags) {
                const ItemPlacement dragged = DragItem({item.x, item.y, item.scaleX, item.scaleY, item.rotation}, Width,
                                                       Height, handleAt(drag.at.x, drag.at.y), drag.dx, drag.dy);
                const ItemPlacement result{dragged.x, dragged.y, dragged.scaleX, dragged.scaleY, dragged.rotation};
                ExpectBounds(BoundsOf(result, Width, Height), drag.expected, (what + ", " + drag.what).c_str());
                // The bounds look the same for a mirrored and an unmirrored item, so a lost mirror
                // has to be looked for in the sign of the scale.
                EXPECT_EQ(dragged.scaleX < 0, item.scaleX < 0) << what << ", " << drag.what << ": the mirror stays";
            }

            // The picture's top-left pixel and its neighbours across and down, mirrored on screen.
            const float centreX = middleX, centreY = middleY;
            for (const bool horizontally : {true, false}) {
                const ItemPlacement flipped =
                    horizontally ? FlipHorizontally(item, Width, Height) : FlipVertically(item, Width, Height);
                // Three corners fix the origin and both directions of the picture. Comparing
                // bounds would not do here, because a flip leaves them unchanged.
                for (const CanvasPoint unit : {CanvasPoint{0, 0}, CanvasPoint{1, 0}, CanvasPoint{0, 1}}) {
                    const CanvasPoint before = OnCanvas(item, Width, Height, unit.x, unit.y);
                    const CanvasPoint after = OnCanvas(flipped, Width, Height, unit.x, unit.y);
                    // Mirroring about the middle sends x to 2 * centreX - x and leaves y alone.
                    // With the middle at 350, a corner at 400 has to land at 300.
                    const CanvasPoint expected = horizontally ? CanvasPoint{2 * centreX - before.x, before.y}
                                                              : CanvasPoint{before.x, 2 * centreY - before.y};
                    EXPECT_NEAR(after.x, expected.x, 0.01f)
                        << what << (horizontally ? ", flipped across" : ", flipped down");
                    EXPECT_NEAR(after.y, expected.y, 0.01f)
                        << what << (horizontally ? ", flipped across" : ", flipped down");
                }
                // The flip must therefore show up in the signs of the scales, not as a different
                // angle.
                EXPECT_FLOAT_EQ(flipped.rotation, rotation) << what << ": a quarter turn keeps its angle";
            }
        }
    }
    // A corner drag with the aspect kept on a turned item: the opposite corner stays on screen.
    const ItemPlacement turned{400, 300, 1, 1, 90};
    // The picture's own top-left corner is opposite the dragged BottomRight handle. On screen it
    // is the top right of the turned item, at 400, 300.
    const CanvasPoint anchor = OnCanvas(turned, Width, Height, 0, 0);
    // Moving down the screen runs along the picture's own width at 90 degrees: 200 + 40 is a
    // factor of 1.2, and the height follows with the same factor.
    const ItemPlacement kept =
        DragItemKeepingAspect({400, 300, 1, 1, 90}, Width, Height, PreviewHandle::BottomRight, 0, 40);
    const ItemPlacement keptFrame{kept.x, kept.y, kept.scaleX, kept.scaleY, kept.rotation};
    EXPECT_NEAR(kept.scaleX, 1.2f, 1e-4f);
    EXPECT_NEAR(kept.scaleY, 1.2f, 1e-4f);
    EXPECT_NEAR(OnCanvas(keptFrame, Width, Height, 0, 0).x, anchor.x, 0.01f);
    EXPECT_NEAR(OnCanvas(keptFrame, Width, Height, 0, 0).y, anchor.y, 0.01f);
}

TEST(ItemArranging, SnappingTargetsAndThreshold)
{
    // A single other item, whose edges at 900 and 1100 across and 400 and 500 down are targets
    // besides the canvas's edges and middle.
    const std::vector<ItemBounds> others = {{900, 400, 1100, 500}};
    const struct Case {
        const char *what;
        ItemBounds moving;
        SnapSides sides;
        float dx, dy;
        // Holds the coordinate of the target line, not the distance moved. It is optional because
        // 0 is a real guide, the canvas's left edge, and must differ from having snapped to
        // nothing.
        std::optional<float> guideX, guideY;
    } cases[] = {
        {"the middle onto the canvas's middle", {535, 305, 735, 405}, {}, 5, 5, 640, 360},
        {"left edge onto the canvas's edge", {-7, 100, 93, 150}, {}, 7, 0, 0, std::nullopt},
        {"right edge onto another item's left edge", {795, 100, 896, 150}, {}, 4, 0, 900, std::nullopt},
        {"top onto another item's bottom", {100, 503, 200, 560}, {}, 0, -3, std::nullopt, 500},
        {"just beyond the threshold: nothing", {-8.5f, 100, 91.5f, 150}, {}, 0, 0, std::nullopt, std::nullopt},
        {"the nearest of two wins", {1172, 100, 1276, 150}, {}, 4, 0, 1280, std::nullopt},
        {"a resized right edge only",
         {3, 100, 637, 150},
         {false, false, true, false, false, false},
         3,
         0,
         640,
         std::nullopt},
    };
    // The last argument is the threshold of 8: a left edge at -7 is pulled to 0, one at -8.5 is
    // left alone. The two axes snap independently, so one can have a guide while the other has
    // none. In the resized case the left edge at 3 is as near to 0 as the right edge at 637 is to
    // 640, but only the right side is switched on, so the result is +3.
    for (const Case &c : cases) {
        const Snap snap = SnapRectangle(c.moving, c.sides, CanvasWidth, CanvasHeight, others, 8);
        EXPECT_NEAR(snap.dx, c.dx, 0.01f) << c.what;
        EXPECT_NEAR(snap.dy, c.dy, 0.01f) << c.what;
        EXPECT_EQ(snap.guideX, c.guideX) << c.what;
        EXPECT_EQ(snap.guideY, c.guideY) << c.what;
    }
}

// A camera's item is mirrored as its editor asked with the menu's flips: the mirrored picture
// covers the rectangle the unmirrored one did.
TEST(ItemArranging, AMirroredCameraCoversTheSameRectangle)
{
    // It covers 100 to 740 across and 50 to 410 down. A flip moves the origin to the opposite edge
    // and negates that scale, so x becomes 100 + 640 = 740 and y becomes 50 + 360 = 410. These
    // comparisons are exact, unlike ExpectFrame, so even a small rounding difference in the flips
    // would fail here.
    const ItemPlacement camera{100, 50, 0.5f, 0.5f, 0}; // a 1280 × 720 camera shown at 640 × 360
    EXPECT_EQ(FlipHorizontally(camera, 1280, 720), (ItemPlacement{740, 50, -0.5f, 0.5f, 0}));
    EXPECT_EQ(FlipVertically(camera, 1280, 720), (ItemPlacement{100, 410, 0.5f, -0.5f, 0}));
    // The second flip has to accept an item that is already mirrored the other way and change only
    // y and scaleY.
    EXPECT_EQ(FlipVertically(FlipHorizontally(camera, 1280, 720), 1280, 720),
              (ItemPlacement{740, 410, -0.5f, -0.5f, 0}));
}
