/*
 * Does the arithmetic of border resizing: EdgesAt turns a pointer position into edge flags, and
 * ResizedGeometry applies a pointer delta to the flagged edges while the others stay fixed.
 */
#include "widgets/WindowEdges.h"

#include <algorithm>

Qt::Edges EdgesAt(const QSize &window, const QPoint &position, int borderPx)
{
    Qt::Edges edges;
    if (position.x() < 0 || position.y() < 0 || position.x() >= window.width() || position.y() >= window.height()) {
        return edges;
    }
    // With width 800 and border 5, x from 0 to 4 is left and 795 to 799 right; a hit on both axes
    // gives a corner.
    if (position.x() < borderPx) {
        edges |= Qt::LeftEdge;
    } else if (position.x() >= window.width() - borderPx) {
        edges |= Qt::RightEdge;
    }
    if (position.y() < borderPx) {
        edges |= Qt::TopEdge;
    } else if (position.y() >= window.height() - borderPx) {
        edges |= Qt::BottomEdge;
    }
    return edges;
}

QRect ResizedGeometry(const QRect &start, Qt::Edges edges, const QPoint &delta, const QSize &minimum)
{
    int left = start.left();
    int top = start.top();
    int right = start.right();
    int bottom = start.bottom();
    // A moved edge stops where the window would get smaller than its minimum.
    if (edges & Qt::LeftEdge) {
        // QRect's right() is left + width - 1, hence the 1. From 100 to 499 with minimum 300, a
        // delta of 150 stops at 200, not 250.
        left = std::min(left + delta.x(), right + 1 - minimum.width());
    }
    if (edges & Qt::RightEdge) {
        right = std::max(right + delta.x(), left - 1 + minimum.width());
    }
    if (edges & Qt::TopEdge) {
        top = std::min(top + delta.y(), bottom + 1 - minimum.height());
    }
    if (edges & Qt::BottomEdge) {
        bottom = std::max(bottom + delta.y(), top - 1 + minimum.height());
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
