#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Resizing a frameless window from its edges: which edges a point near the border grabs, and the
// window's geometry after the pointer moved by a delta while holding them.
Qt::Edges EdgesAt(const QSize &window, const QPoint &position, int borderPx);
QRect ResizedGeometry(const QRect &start, Qt::Edges edges, const QPoint &delta, const QSize &minimum);
