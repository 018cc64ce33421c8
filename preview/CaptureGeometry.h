#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>

// The rectangle rules of the screen-region overlay. All in the overlay's device-independent
// pixels unless said otherwise.

enum class CaptureState : int {
    InitCapture = 0,
    BeginCaptureImage,
    FinishCaptureImage,
    BeginMoveCaptureArea,
    FinishMoveCaptureArea,
    BeginMoveStretchRect,
    FinishMoveStretchRect,
};

enum class CaptureHandle : int {
    NoHandle = 0,
    TopLeftHandle,
    TopRightHandle,
    BottomLeftHandle,
    BottomRightHandle,
    LeftHandle,
    TopHandle,
    RightHandle,
    BottomHandle,
};

// The rectangle spanned by two corners (either order); a zero size stays zero here (the overlay
// then looks for the window under the pointer).
QRect SpannedRect(QPoint p, QPoint q);

// A zero width or height becomes one pixel.
QRect AtLeastOnePixel(QRect rect);

// The selection shifted by the offset, stopped at the screen's edges without changing its size.
QRect MovedSelection(QRect rect, QPoint offset, QSize screen);

// The selection with the handle's edges moved to the pointer; edges dragged past each other swap.
QRect StretchedSelection(QRect rect, CaptureHandle handle, QPoint pointer);

// The eight 5 × 5 handle squares, in the order of CaptureHandle 1 to 8.
std::array<QRect, 8> CaptureHandleRects(QRect rect);

// The first handle containing the point, tested in the order 1, 6, 2, 7, 4, 8, 3, 5.
CaptureHandle CaptureHandleAt(const std::array<QRect, 8> &handles, QPoint point);

// The rectangle in the screenshot's pixels (each value times the ratio, truncated).
QRect ToScreenshotPixels(QRect rect, double ratio);
