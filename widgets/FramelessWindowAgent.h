#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>

class QWidget;
class QWindow;

// Frameless top-level windows with native title-bar behaviour: the window loses the system frame,
// a press on the title bar moves it (through the window manager when one runs, by hand otherwise),
// and the widgets registered as system buttons or hit-test visible keep their clicks.
class FramelessWindowAgent : public QObject {
    Q_OBJECT

public:
    enum class SystemButton { Minimize, Maximize, Close };

    explicit FramelessWindowAgent(QWidget *parent);

    // Removes the system frame and the minimise and maximise hints of dialogs.
    bool setup(QWidget *window);
    void setTitleBar(QWidget *titleBar);
    void setSystemButton(SystemButton role, QWidget *button);
    void setHitTestVisible(QWidget *widget, bool visible = true);
    // A double click on the title bar toggles maximised (the main window).
    void setMaximizeOnDoubleClick(bool enabled);
    // The window can be resized from its edges and corners: through the window manager when one
    // runs, by hand otherwise.
    void setResizable(bool enabled);

    QWidget *titleBar() const { return bar; }

signals:
    void titleBarChanged(QWidget *titleBar);
    void systemButtonChanged(FramelessWindowAgent::SystemButton role, QWidget *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool TakesClicks(QWidget *widget) const;
    bool ResizeEvent(QEvent *event);

    QPointer<QWidget> window;
    QPointer<QWidget> bar;
    QSet<QWidget *> clickable;
    bool maximizeOnDoubleClick = false;
    bool movingByHand = false;
    QPoint pressOffset;
    QPointer<QWindow> resizeHandle;
    Qt::Edges resizeEdges;
    bool resizingByHand = false;
    bool edgeCursorShown = false;
    QRect resizeStart;
    QPoint resizePress;
};
