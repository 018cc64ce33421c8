/*
 * Replaces the system frame's moving and resizing by filtering mouse events from two sources: the
 * title-bar widget for moves and maximise toggles, and the native window for resizes. Both first
 * ask the window manager to take over the drag and keep their own drag state only when it
 * declines. setup must run before setResizable, which installs nothing while no window is known.
 */
#include "widgets/FramelessWindowAgent.h"

#include "widgets/WindowEdges.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

FramelessWindowAgent::FramelessWindowAgent(QWidget *parent) : QObject(parent) {}

bool FramelessWindowAgent::setup(QWidget *target)
{
    if (target == nullptr) {
        return false;
    }
    window = target;
    Qt::WindowFlags flags = target->windowFlags() | Qt::FramelessWindowHint;
    if (target->windowType() == Qt::Dialog) {
        // No system menu on X11: a frameless dialog simply offers no minimise or maximise.
        flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowMinMaxButtonsHint);
    }
    target->setWindowFlags(flags);
    return true;
}

void FramelessWindowAgent::setTitleBar(QWidget *titleBar)
{
    // The old bar gives up its filter first, so a replaced bar no longer moves the window; null
    // leaves no bar at all.
    if (bar != nullptr) {
        bar->removeEventFilter(this);
    }
    bar = titleBar;
    if (bar != nullptr) {
        bar->installEventFilter(this);
    }
    emit titleBarChanged(titleBar);
}

void FramelessWindowAgent::setSystemButton(SystemButton role, QWidget *button)
{
    setHitTestVisible(button, true);
    emit systemButtonChanged(role, button);
}

void FramelessWindowAgent::setHitTestVisible(QWidget *widget, bool visible)
{
    if (visible) {
        clickable.insert(widget);
    } else {
        clickable.remove(widget);
    }
}

void FramelessWindowAgent::setMaximizeOnDoubleClick(bool enabled)
{
    maximizeOnDoubleClick = enabled;
}

namespace {

constexpr int ResizeBorderPx = 5;

// Expects at least one edge. Left and top, or right and bottom, lie on the falling diagonal and
// give SizeFDiagCursor; right and top give SizeBDiagCursor.
Qt::CursorShape CursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

void FramelessWindowAgent::setResizable(bool enabled)
{
    // Dropping the old filter first makes repeated calls harmless, and is all that happens when
    // resizing is switched off.
    if (resizeHandle != nullptr) {
        resizeHandle->removeEventFilter(this);
        resizeHandle = nullptr;
    }
    if (enabled && window != nullptr) {
        window->winId(); // the native window whose events carry every press, whichever child is under it
        resizeHandle = window->windowHandle();
        if (resizeHandle != nullptr) {
            resizeHandle->installEventFilter(this);
        }
    }
}

// Returns true when the event belongs to a resize and must go no further. A maximised or
// full-screen window has no draggable edges, so everything passes through.
bool FramelessWindowAgent::ResizeEvent(QEvent *event)
{
    if (window == nullptr || window->isMaximized() || window->isFullScreen()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (resizingByHand) {
            // Works from the geometry at the press plus the whole pointer travel since then, not
            // from the previous move, so rounding or clamping in one step does not build up in the
            // next.
            window->setGeometry(ResizedGeometry(
                resizeStart, resizeEdges, mouse->globalPosition().toPoint() - resizePress, window->minimumSize()));
            return true;
        }
        const Qt::Edges edges = EdgesAt(window->size(), mouse->position().toPoint(), ResizeBorderPx);
        if (edges) {
            window->setCursor(CursorFor(edges));
            edgeCursorShown = true;
        } else if (edgeCursorShown) {
            window->unsetCursor();
            edgeCursorShown = false;
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const Qt::Edges edges = EdgesAt(window->size(), mouse->position().toPoint(), ResizeBorderPx);
        if (mouse->button() != Qt::LeftButton || !edges) {
            return false;
        }
        if (resizeHandle->startSystemResize(edges)) {
            return true;
        }
        // No window manager to resize us: follow the pointer while the button is held.
        resizingByHand = true;
        resizeEdges = edges;
        resizeStart = window->geometry();
        resizePress = mouse->globalPosition().toPoint();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (resizingByHand) {
            resizingByHand = false;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Climbs from the pressed child towards the bar, so a label inside a registered button counts as
// the button. The bar itself is not looked up, and null, meaning a press on bare bar, gives false.
bool FramelessWindowAgent::TakesClicks(QWidget *widget) const
{
    for (QWidget *w = widget; w != nullptr && w != bar; w = w->parentWidget()) {
        if (clickable.contains(w)) {
            return true;
        }
    }
    return false;
}

bool FramelessWindowAgent::eventFilter(QObject *watched, QEvent *event)
{
    // The native window sees a press before the widget under it does, so a press on the border
    // starts a resize even where the title bar reaches the edge.
    if (watched != nullptr && watched == resizeHandle && ResizeEvent(event)) {
        return true;
    }
    if (watched != bar || window == nullptr) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || TakesClicks(bar->childAt(mouse->position().toPoint()))) {
            break;
        }
        QWindow *handle = window->windowHandle();
        if (handle != nullptr && handle->startSystemMove()) {
            return true;
        }
        // No window manager to move us: follow the pointer while the button is held.
        movingByHand = true;
        // Keeps the grabbed point under the pointer: a press at (500, 300) with the frame at (400,
        // 280) stores (100, 20), and a move to (520, 310) puts the frame at (420, 290).
        pressOffset = mouse->globalPosition().toPoint() - window->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove:
        if (movingByHand) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            window->move(mouse->globalPosition().toPoint() - pressOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (movingByHand) {
            movingByHand = false;
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (maximizeOnDoubleClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && !TakesClicks(bar->childAt(mouse->position().toPoint()))) {
                window->isMaximized() ? window->showNormal() : window->showMaximized();
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
