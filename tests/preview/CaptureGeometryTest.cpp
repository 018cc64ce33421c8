/*
 * Checks the rectangle arithmetic of the region selection as plain functions, without a window.
 * Selections go in as QRect values, and pointer positions, offsets or a scale turn them into new
 * rectangles, compared exactly. Expected values count edges as x plus width, while QRect's right()
 * and bottom() lie one pixel less.
 */
#include "preview/CaptureGeometry.h"

#include <gtest/gtest.h>

TEST(CaptureGeometry, RectanglesFromCornersMovesAndStretches)
{
    EXPECT_EQ(SpannedRect({300, 200}, {100, 50}), QRect(100, 50, 200, 150)) << "either drag direction";
    EXPECT_EQ(SpannedRect({100, 50}, {300, 200}), QRect(100, 50, 200, 150));
    EXPECT_EQ(AtLeastOnePixel(SpannedRect({100, 50}, {100, 200})), QRect(100, 50, 1, 150)) << "a vertical line";

    const QSize screen(1920, 1080);
    const QRect selection(100, 50, 200, 150);
    // Moves are clamped and keep the size: on 1920 x 1080 a 200 x 150 selection can start at 1720,
    // 930 at most.
    const std::tuple<QPoint, QRect> moves[] = {
        {{10, 20}, QRect(110, 70, 200, 150)},
        {{-500, 0}, QRect(0, 50, 200, 150)},        // stops at the left edge, same size
        {{5000, 5000}, QRect(1720, 930, 200, 150)}, // stops at the right and bottom edges
        {{0, -60}, QRect(100, 0, 200, 150)},
    };
    for (const auto &[offset, expected] : moves) {
        EXPECT_EQ(MovedSelection(selection, offset, screen), expected) << offset.x() << "," << offset.y();
    }

    // The opposite edge stays put: the left handle at 500 spans 300 to 500, and the bottom handle
    // at the top edge, 50, still leaves one pixel of height.
    const std::tuple<CaptureHandle, QPoint, QRect> stretches[] = {
        {CaptureHandle::RightHandle, {400, 999}, QRect(100, 50, 300, 150)},
        {CaptureHandle::LeftHandle, {500, 0}, QRect(300, 50, 200, 150)}, // past the right edge: the edges swap
        {CaptureHandle::TopLeftHandle, {90, 40}, QRect(90, 40, 210, 160)},
        {CaptureHandle::BottomHandle, {0, 50}, QRect(100, 50, 200, 1)},
    };
    for (const auto &[handle, pointer, expected] : stretches) {
        EXPECT_EQ(StretchedSelection(selection, handle, pointer), expected) << int(handle);
    }
}

TEST(CaptureGeometry, HandlesAndScreenshotPixels)
{
    const QRect selection(100, 50, 200, 150); // right() 299, bottom() 199
    const auto handles = CaptureHandleRects(selection);
    // Five pixels centred on the corner: 100 - 2 = 98 and 50 - 2 = 48.
    EXPECT_EQ(handles[0], QRect(98, 48, 5, 5));
    EXPECT_EQ(handles[3], QRect(297, 197, 5, 5));
    // The middle is (100 + 299) / 2 = 199 in whole numbers, so the square starts at 197.
    EXPECT_EQ(handles[5], QRect(197, 48, 5, 5)) << "top: (mx, top)";
    EXPECT_EQ(CaptureHandleAt(handles, {100, 50}), CaptureHandle::TopLeftHandle);
    EXPECT_EQ(CaptureHandleAt(handles, {299, 124}), CaptureHandle::RightHandle);
    EXPECT_EQ(CaptureHandleAt(handles, {150, 100}), CaptureHandle::NoHandle);

    EXPECT_EQ(ToScreenshotPixels(QRect(100, 60, 200, 100), 1.5), QRect(150, 90, 300, 150));
    EXPECT_EQ(ToScreenshotPixels(QRect(10, 10, 20, 20), 1.0), QRect(10, 10, 20, 20));
}
