/*
 * Pure rectangle arithmetic for selecting a screen region, with no state of its own. Edges are
 * computed as position plus size, one past the last pixel, because QRect's right() and bottom()
 * name the last pixel itself.
 */
#include "preview/CaptureGeometry.h"

#include <algorithm>
#include <cstdlib>

QRect SpannedRect(QPoint p, QPoint q)
{
    // Corners at x 10 and 30 give a width of 20, so the second corner lies just outside.
    return QRect(std::min(p.x(), q.x()), std::min(p.y(), q.y()), std::abs(p.x() - q.x()), std::abs(p.y() - q.y()));
}

QRect AtLeastOnePixel(QRect rect)
{
    return QRect(rect.x(), rect.y(), std::max(rect.width(), 1), std::max(rect.height(), 1));
}

// Cuts the offset down rather than the rectangle. At x 100, 200 wide on a 1920 screen, an offset
// of 1700 would end at 2000; dx becomes 1620 and the right edge stops at 1920.
QRect MovedSelection(QRect rect, QPoint offset, QSize screen)
{
    int dx = offset.x();
    int dy = offset.y();
    if (rect.x() + dx < 0) {
        dx = -rect.x();
    }
    if (rect.x() + rect.width() + dx > screen.width()) {
        dx = screen.width() - (rect.x() + rect.width());
    }
    if (rect.y() + dy < 0) {
        dy = -rect.y();
    }
    if (rect.y() + rect.height() + dy > screen.height()) {
        dy = screen.height() - (rect.y() + rect.height());
    }
    return rect.translated(dx, dy);
}

QRect StretchedSelection(QRect rect, CaptureHandle handle, QPoint pointer)
{
    int left = rect.x();
    int top = rect.y();
    int right = rect.x() + rect.width();
    int bottom = rect.y() + rect.height();
    switch (handle) {
    case CaptureHandle::TopLeftHandle:
        left = pointer.x();
        top = pointer.y();
        break;
    case CaptureHandle::TopRightHandle:
        right = pointer.x();
        top = pointer.y();
        break;
    case CaptureHandle::BottomLeftHandle:
        left = pointer.x();
        bottom = pointer.y();
        break;
    case CaptureHandle::BottomRightHandle:
        right = pointer.x();
        bottom = pointer.y();
        break;
    case CaptureHandle::LeftHandle:
        left = pointer.x();
        break;
    case CaptureHandle::TopHandle:
        top = pointer.y();
        break;
    case CaptureHandle::RightHandle:
        right = pointer.x();
        break;
    case CaptureHandle::BottomHandle:
        bottom = pointer.y();
        break;
    case CaptureHandle::NoHandle:
        break;
    }
    // Sorting the edges again makes a crossing harmless: left 100 dragged to 350 past right 300
    // gives x 300, width 50.
    return AtLeastOnePixel(SpannedRect(QPoint(left, top), QPoint(right, bottom)));
}

std::array<QRect, 8> CaptureHandleRects(QRect rect)
{
    const int mx = (rect.left() + rect.right()) / 2;
    const int my = (rect.top() + rect.bottom()) / 2;
    const QPoint anchors[8] = {rect.topLeft(),           rect.topRight(),          rect.bottomLeft(),
                               rect.bottomRight(),       QPoint(rect.left(), my),  QPoint(mx, rect.top()),
                               QPoint(rect.right(), my), QPoint(mx, rect.bottom())};
    std::array<QRect, 8> handles;
    for (size_t i = 0; i < handles.size(); ++i) {
        // Centred on the anchor: one at 100 covers 98 to 102.
        handles[i] = QRect(anchors[i] - QPoint(2, 2), QSize(5, 5));
    }
    return handles;
}

CaptureHandle CaptureHandleAt(const std::array<QRect, 8> &handles, QPoint point)
{
    // On a small selection the squares overlap, and this order decides which one wins. Handle
    // values start at 1, the array at 0.
    for (const int handle : {1, 6, 2, 7, 4, 8, 3, 5}) {
        if (handles[static_cast<size_t>(handle - 1)].contains(point)) {
            return static_cast<CaptureHandle>(handle);
        }
    }
    return CaptureHandle::NoHandle;
}

QRect ToScreenshotPixels(QRect rect, double ratio)
{
    // At ratio 1.5, a value of 101 becomes 151.
    return QRect(static_cast<int>(rect.x() * ratio), static_cast<int>(rect.y() * ratio),
                 static_cast<int>(rect.width() * ratio), static_cast<int>(rect.height() * ratio));
}
