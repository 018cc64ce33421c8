/*
 * Takes the system frame off a window and lets a widget of its own act as the title bar. The agent
 * is an event filter on that bar: a left press moves the window and a double click can toggle
 * maximising, except on widgets registered as clickable. It needs both setup and setTitleBar, in
 * either order; until then the filter lets events through.
 */
#include "ui/FramelessWindowAgent.h"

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
    // Changing the flags of a visible window hides it, so setup belongs before the window is
    // shown, or a show() must follow.
    target->setWindowFlags(flags);
    return true;
}

void FramelessWindowAgent::setTitleBar(QWidget *titleBar)
{
    // The old bar gives up the filter first; a null title bar just leaves the agent without one.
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
    // A system button only needs to keep its clicks; the role matters to the signal's listeners
    // alone.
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

bool FramelessWindowAgent::TakesClicks(QWidget *widget) const
{
    // Walks up from the widget that was hit, so a label inside a clickable container counts too.
    // Empty bar space gives a null widget, skips the loop and stays draggable.
    for (QWidget *w = widget; w != nullptr && w != bar; w = w->parentWidget()) {
        if (clickable.contains(w)) {
            return true;
        }
    }
    return false;
}

bool FramelessWindowAgent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != bar || window == nullptr) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || TakesClicks(bar->childAt(mouse->position().toPoint()))) {
            break;
        }
        // The native handle is null until the window has been created, and startSystemMove returns
        // false where the platform can't do it; both lead to the move by hand.
        QWindow *handle = window->windowHandle();
        if (handle != nullptr && handle->startSystemMove()) {
            return true;
        }
        // No window manager to move us: follow the pointer while the button is held.
        movingByHand = true;
        // Measured from the frame's corner, because move() places the frame. A press at (530, 320)
        // on a window at (500, 300) keeps (30, 20), so a pointer at (600, 400) puts the window at
        // (570, 380).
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
        // The release of any button ends the move by hand; releases outside such a move pass
        // through.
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
