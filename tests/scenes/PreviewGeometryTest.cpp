/*
 * Checks the arithmetic behind the preview: fitting a canvas into a widget, turning a widget point
 * into a canvas point, finding the handle near a point and moving or resizing an item by a drag.
 * The functions take plain numbers and return plain values, so each test runs a table of worked
 * examples. FitCanvas returns a scale and offsets, which WidgetToCanvas takes to go the other way.
 */
#include "scenes/PreviewGeometry.h"

#include <gtest/gtest.h>

TEST(PreviewGeometry, FitLetterboxesTheCanvas)
{
    struct Case {
        uint32_t cx, cy, bw, bh;
        float scale;
        int offsetX, offsetY;
    };
    // The smaller ratio wins: 1000/1920 is 0.52 and 400/1080 is 0.37, so the height decides. The
    // offset of 145 relies on halving in whole numbers before subtracting: the picture is 711
    // wide, and 500 - 355 = 145, while (1000 - 711) / 2 would give 144.
    const Case cases[] = {
        {1000, 400, 1920, 1080, 400.0f / 1080, 145, 0}, // wider: bars left and right
        {400, 600, 1920, 1080, 400.0f / 1920, 0, 188},  // taller: bars above and below
        {1920, 1080, 1920, 1080, 1.0f, 0, 0},           // same aspect: no bars
        {960, 540, 1920, 1080, 0.5f, 0, 0},             // 640 × 360 at device pixel ratio 1.5
        {1280, 720, 1280, 720, 1.0f, 0, 0},
    };
    for (const Case &entry : cases) {
        const PreviewFit fit = FitCanvas(entry.cx, entry.cy, entry.bw, entry.bh);
        EXPECT_FLOAT_EQ(fit.scale, entry.scale) << entry.cx << "x" << entry.cy;
        EXPECT_EQ(fit.offsetX, entry.offsetX) << entry.cx << "x" << entry.cy;
        EXPECT_EQ(fit.offsetY, entry.offsetY) << entry.cx << "x" << entry.cy;
    }
    // Pixel ratio first, then offset, then scale: 100 × 1.5 = 150, less 10 is 140, over 0.5 is
    // 280.
    const CanvasPoint canvas = WidgetToCanvas(100, 50, 1.5, 0.5f, 10, 20);
    EXPECT_FLOAT_EQ(canvas.x, (150.0f - 10) / 0.5f);
    EXPECT_FLOAT_EQ(canvas.y, (75.0f - 20) / 0.5f);
}

TEST(PreviewGeometry, HandlesWithinSixDisplayPixelsInsideTheBox)
{
    const BoxTransform box{400, 0, 0, 200, 100, 100}; // 400 × 200 at (100, 100)
    struct Case {
        float x, y, scale;
        PreviewHandle handle;
        bool inside;
    };
    // The two answers are independent: (97, 97) is 4.2 pixels from the corner and gets its handle
    // although it lies outside the box.
    const Case cases[] = {
        {103, 104, 1.0f, PreviewHandle::TopLeft, true}, // 5 display pixels from the corner
        {105, 105, 1.0f, PreviewHandle::None, true},    // about 7 away: the body
        {108, 108, 0.5f, PreviewHandle::TopLeft, true}, // 11.3 canvas pixels: under 6 display pixels at half scale
        {110, 110, 1.0f, PreviewHandle::None, true},    // 14 canvas pixels at full scale: the body
        {300, 102, 1.0f, PreviewHandle::TopCenter, true},
        {498, 200, 1.0f, PreviewHandle::MiddleRight, true},
        {300, 298, 1.0f, PreviewHandle::BottomCenter, true},
        {97, 97, 1.0f, PreviewHandle::TopLeft, false}, // near the corner, but outside the box
        {600, 600, 1.0f, PreviewHandle::None, false},
    };
    for (const Case &entry : cases) {
        EXPECT_EQ(NearestHandle(box, {entry.x, entry.y}, entry.scale), entry.handle) << entry.x << "," << entry.y;
        EXPECT_EQ(BoxContains(box, {entry.x, entry.y}), entry.inside) << entry.x << "," << entry.y;
    }
    // The point lies on the line x = 100 that the box has collapsed to, and still does not count
    // as inside.
    EXPECT_FALSE(BoxContains(BoxTransform{0, 0, 0, 200, 100, 100}, {100, 150})) << "a zero-width box";
}

TEST(PreviewGeometry, DraggingKeepsTheOppositeEdges)
{
    const ItemPlacement item{100, 50, 0.5f, 0.5f}; // 1280 × 720 source shown at 640 × 360
    struct Case {
        const char *name;
        PreviewHandle handle;
        float dx, dy;
        ItemPlacement expected;
    };
    // A scale is the new shown size over the source size. Bottom left: the left edge goes from 100
    // to 60, so the width is 640 + 40 = 680 and the height 360 + 72 = 432, while y stays 50.
    const Case cases[] = {
        {"body", PreviewHandle::None, 30, -20, {130, 30, 0.5f, 0.5f}},
        {"middle right", PreviewHandle::MiddleRight, 100, 0, {100, 50, (640 + 100) / 1280.0f, 0.5f}},
        {"top center keeps the bottom", PreviewHandle::TopCenter, 0, 60, {100, 110, 0.5f, 300 / 720.0f}},
        {"bottom left keeps the top right", PreviewHandle::BottomLeft, -40, 72, {60, 50, 680 / 1280.0f, 432 / 720.0f}},
        {"past the opposite edge stays positive", PreviewHandle::MiddleLeft, 700, 0, {800, 50, 60 / 1280.0f, 0.5f}},
    };
    for (const Case &entry : cases) {
        const ItemPlacement moved = DragItem(item, 1280, 720, entry.handle, entry.dx, entry.dy);
        EXPECT_FLOAT_EQ(moved.x, entry.expected.x) << entry.name;
        EXPECT_FLOAT_EQ(moved.y, entry.expected.y) << entry.name;
        EXPECT_FLOAT_EQ(moved.scaleX, entry.expected.scaleX) << entry.name;
        EXPECT_FLOAT_EQ(moved.scaleY, entry.expected.scaleY) << entry.name;
    }
    // Top center: the bottom edge stays where it was.
    const ItemPlacement top = DragItem(item, 1280, 720, PreviewHandle::TopCenter, 0, 60);
    EXPECT_FLOAT_EQ(top.y + 720 * top.scaleY, item.y + 720 * item.scaleY);

    const ItemPlacement noSize = DragItem(item, 0, 0, PreviewHandle::BottomRight, 50, 50);
    EXPECT_FLOAT_EQ(noSize.scaleX, 0.5f) << "a source of size 0 keeps its scale";
    EXPECT_FLOAT_EQ(noSize.scaleY, 0.5f);

    // A mirrored camera (negative horizontal scale) stays mirrored when it is resized.
    const ItemPlacement mirrored{740, 50, -0.5f, 0.5f};
    // With a negative scale x is the right edge on screen, and the item runs left from 740 to 100.
    // MiddleRight therefore sits at 100, and moving it by -100 widens the item to 740.
    const ItemPlacement wider = DragItem(mirrored, 1280, 720, PreviewHandle::MiddleRight, -100, 0);
    EXPECT_FLOAT_EQ(wider.scaleX, -(640 + 100) / 1280.0f);
    EXPECT_FLOAT_EQ(wider.x, 740);
}
