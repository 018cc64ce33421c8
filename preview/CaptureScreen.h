#pragma once

#include "preview/CaptureGeometry.h"

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <array>

// The full-screen overlay that picks a region of the screen: a frozen, dimmed screenshot on which
// the streamer drags a selection (or clicks a window), moves it, resizes it by eight handles and
// confirms with a double click inside it or Enter. Esc closes without a result. It shows the
// primary monitor, the one the screen captures show, and its rectangles are in that monitor's pixels.
class CaptureScreen : public QWidget {
    Q_OBJECT

public:
    // Grabs the primary monitor's screen itself (X11), or shows the given picture of the monitor (a
    // Wayland session, where only the desktop portal can share the screen).
    explicit CaptureScreen(const QImage &monitorPicture = {});

    CaptureState State() const { return captureState; }
    QRect CurrentRect() const { return currentRect; }

signals:
    // The rectangle is in the screenshot's pixels.
    void signalCompleteCapture(QRect CaptureRect, QPixmap CaptureImage);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The rectangle of two corners; a click without a drag takes the window under the pointer.
    QRect RectFromPoints(QPoint p, QPoint q) const;
    QRect WindowUnderPointer() const;
    QRect CurrentSelection() const;
    void DrawSelection(QPainter &painter, QRect rect);
    void Complete();
    static Qt::CursorShape CursorOf(CaptureHandle handle);

    QPixmap screenshot;
    QPoint monitorOrigin; // where the monitor shown is among all monitors
    int screenWidth = 0;
    int screenHeight = 0;
    QPixmap selectionImage;
    QPoint beginPoint, endPoint;
    QPoint moveStartPoint, moveEndPoint;
    CaptureState captureState = CaptureState::InitCapture;
    QRect currentRect;
    std::array<QRect, 8> handleRects{};
    CaptureHandle activeCaptureHandle = CaptureHandle::NoHandle;
};
