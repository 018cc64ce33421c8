/*
 * A full-screen overlay on which the user picks a part of the monitor's picture by clicking a
 * window or dragging, then moves or stretches it and confirms. The capture state steers
 * everything: a press enters a Begin state, moves update the points and repaint, and the release
 * folds the result into beginPoint and endPoint and enters a Finish state. Painting does more than
 * show: it refreshes the handle squares that the mouse handlers test and the rectangle that a
 * double click must hit. Confirming emits the rectangle and its crop in screenshot pixels, then
 * closes.
 */
#include "preview/CaptureScreen.h"

#include "platform/WindowUnderPointer.h"
#include "platform/X11Monitors.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// The screen of the primary monitor, which the screen captures show.
QScreen *PrimaryMonitorScreen()
{
    if (const std::optional<QRect> monitor = platform::PrimaryMonitor()) {
        for (QScreen *screen : QGuiApplication::screens()) {
            const qreal ratio = screen->devicePixelRatio();
            const QRect geometry = screen->geometry();
            // Compares in native pixels, as RandR reports them: a 1920 × 1080 screen at ratio 2
            // has to match a 3840 × 2160 monitor. Without an exact match Qt's own primary screen
            // is used.
            if (QRect(geometry.topLeft() * ratio, geometry.size() * ratio) == *monitor) {
                return screen;
            }
        }
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

CaptureScreen::CaptureScreen(const QImage &monitorPicture) : QWidget(nullptr, Qt::FramelessWindowHint)
{
    setWindowState(Qt::WindowFullScreen | Qt::WindowActive);
    // Moves must arrive with no button held, to highlight the window under the pointer and to
    // switch cursor shapes.
    setMouseTracking(true);
    QScreen *screen = PrimaryMonitorScreen();
    // A null picture means the overlay takes the screenshot itself.
    screenshot = monitorPicture.isNull() ? screen->grabWindow(0) : QPixmap::fromImage(monitorPicture);
    const qreal ratio = screenshot.devicePixelRatio();
    // The size in device-independent pixels, which mouse positions and the selection use; 3840
    // pixels at ratio 2 become 1920.
    screenWidth = static_cast<int>(screenshot.width() / ratio);
    screenHeight = static_cast<int>(screenshot.height() / ratio);
    monitorOrigin = screen->geometry().topLeft();
    setGeometry(screen->geometry());
}

// The window under the pointer in overlay coordinates, or a null rectangle. The far edges are
// divided as one past the last pixel and then stepped back: a window covering 100 to 299 at ratio
// 2 becomes 50 to 149, exactly 100 wide.
QRect CaptureScreen::WindowUnderPointer() const
{
    const qreal ratio = devicePixelRatio();
    const QPoint native = QCursor::pos() * ratio;
    // The overlay covers the screen and would otherwise be found first, hence its own id is
    // skipped.
    const std::optional<QRect> window = platform::TopLevelWindowAt(native, winId());
    if (!window) {
        return {};
    }
    // From the root window's coordinates to the monitor's, where the selection and the crop are.
    return QRect(QPoint(static_cast<int>(window->left() / ratio), static_cast<int>(window->top() / ratio)),
                 QPoint(static_cast<int>((window->right() + 1) / ratio),
                        static_cast<int>((window->bottom() + 1) / ratio)))
        .adjusted(0, 0, -1, -1)
        .translated(-monitorOrigin);
}

// Takes the window under the pointer only when both sizes are zero; a straight horizontal or
// vertical drag keeps its length and becomes one pixel thick. Once a release has stored a
// selection of at least one pixel each way, the lookup no longer happens.
QRect CaptureScreen::RectFromPoints(QPoint p, QPoint q) const
{
    QRect rect = SpannedRect(p, q);
    if (rect.width() == 0 && rect.height() == 0) {
        if (const QRect window = WindowUnderPointer(); !window.isNull()) {
            rect = window;
        }
    }
    return AtLeastOnePixel(rect);
}

// The selection as it should appear now. While moving or stretching, the stored points stay as
// they were and the whole gesture is applied to them afresh each time, so stopping at an edge adds
// up no error.
QRect CaptureScreen::CurrentSelection() const
{
    const QRect rect = RectFromPoints(beginPoint, endPoint);
    switch (captureState) {
    case CaptureState::BeginMoveCaptureArea:
        return MovedSelection(rect, moveEndPoint - moveStartPoint, QSize(screenWidth, screenHeight));
    case CaptureState::BeginMoveStretchRect:
        return StretchedSelection(rect, activeCaptureHandle, moveEndPoint);
    case CaptureState::InitCapture:
        return {};
    default:
        return rect;
    }
}

Qt::CursorShape CaptureScreen::CursorOf(CaptureHandle handle)
{
    switch (handle) {
    case CaptureHandle::TopLeftHandle:
    case CaptureHandle::BottomRightHandle:
        return Qt::SizeFDiagCursor;
    case CaptureHandle::TopRightHandle:
    case CaptureHandle::BottomLeftHandle:
        return Qt::SizeBDiagCursor;
    case CaptureHandle::LeftHandle:
    case CaptureHandle::RightHandle:
        return Qt::SizeHorCursor;
    case CaptureHandle::TopHandle:
    case CaptureHandle::BottomHandle:
        return Qt::SizeVerCursor;
    case CaptureHandle::NoHandle:
        break;
    }
    return Qt::ArrowCursor;
}

void CaptureScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor(255, 216, 0, 255), 1, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    painter.drawPixmap(0, 0, screenshot);
    // Darkens the whole picture at about half strength. It has to come before DrawSelection, which
    // puts the bright cut-out on top.
    painter.fillRect(QRect(0, 0, screenWidth, screenHeight), QColor(0, 0, 0, 128));
    if (captureState == CaptureState::InitCapture) {
        if (const QRect window = WindowUnderPointer(); !window.isNull()) {
            DrawSelection(painter, window);
        }
        // Highlighting a window is not yet a selection: with a null rectangle a double click
        // confirms nothing.
        currentRect = QRect();
    } else {
        currentRect = CurrentSelection();
        DrawSelection(painter, currentRect);
    }
}

// Draws the bright cut-out, its border, the handles and the size label. It also stores the cut-out
// and the handle squares, which later mouse events and Complete use.
void CaptureScreen::DrawSelection(QPainter &painter, QRect rect)
{
    const qreal ratio = screenshot.devicePixelRatio();
    selectionImage = screenshot.copy(ToScreenshotPixels(rect, ratio));
    painter.drawPixmap(rect.topLeft(), selectionImage);
    painter.drawRect(rect);
    handleRects = CaptureHandleRects(rect);
    for (const QRect &handle : handleRects) {
        painter.fillRect(handle, QColor(255, 216, 0, 255));
    }
    const QString label = QStringLiteral("双击确定截屏区域 (%1 x %2)").arg(rect.width()).arg(rect.height());
    const QRect box(rect.topLeft() + QPoint(1, 1), QSize(QFontMetrics(font()).horizontalAdvance(label) + 20, 28));
    painter.fillRect(box, QColor(55, 57, 60, 255));
    QFont labelFont(QStringLiteral("Microsoft YaHei"));
    labelFont.setPixelSize(12);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    painter.save();
    painter.setFont(labelFont);
    painter.setPen(Qt::white);
    // The position gives the text's baseline, not its top: 18 pixels down in a box 28 high.
    painter.drawText(QPoint(box.left() + 10, box.top() + 12 + 6), label);
    painter.restore();
}

void CaptureScreen::mousePressEvent(QMouseEvent *event)
{
    const QPoint pointer = event->position().toPoint();
    activeCaptureHandle = CaptureHandleAt(handleRects, pointer);
    if (event->button() == Qt::LeftButton) {
        // Tested before the handles, because highlighting a window has already filled handleRects
        // although there is nothing to stretch yet.
        if (captureState == CaptureState::InitCapture) {
            captureState = CaptureState::BeginCaptureImage;
            beginPoint = pointer;
            // Equal points give a zero size, so the window under the pointer stays selected until
            // the drag begins.
            endPoint = pointer;
        } else if (activeCaptureHandle != CaptureHandle::NoHandle) {
            captureState = CaptureState::BeginMoveStretchRect;
            setCursor(CursorOf(activeCaptureHandle));
            moveStartPoint = pointer;
            // Stretching reads this point at the next paint, so it must be set before any move
            // arrives.
            moveEndPoint = pointer;
        } else if (RectFromPoints(beginPoint, endPoint).contains(pointer)) {
            // Both points start equal, so the offset is zero and the selection does not jump. A
            // press outside the selection and its handles leaves the state alone.
            captureState = CaptureState::BeginMoveCaptureArea;
            moveStartPoint = pointer;
            moveEndPoint = pointer;
        }
    }
    QWidget::mousePressEvent(event);
}

void CaptureScreen::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pointer = event->position().toPoint();
    switch (captureState) {
    case CaptureState::InitCapture:
        // Repaints so that the highlight follows the pointer from window to window.
        update();
        break;
    case CaptureState::BeginCaptureImage:
        endPoint = pointer;
        update();
        break;
    case CaptureState::BeginMoveCaptureArea:
    case CaptureState::BeginMoveStretchRect:
        moveEndPoint = pointer;
        update();
        break;
    default:
        break;
    }
    // During a stretch the shape set by the press stays, even when the pointer runs off the
    // handle.
    if (captureState != CaptureState::InitCapture && captureState != CaptureState::BeginMoveStretchRect) {
        const CaptureHandle handle = CaptureHandleAt(handleRects, pointer);
        if (handle != CaptureHandle::NoHandle) {
            setCursor(CursorOf(handle));
        } else if (RectFromPoints(beginPoint, endPoint).contains(pointer)) {
            // While moving, the stored points still describe the old place. The pointer may leave
            // it, which is why the arrow below is withheld in that state.
            setCursor(Qt::SizeAllCursor);
        } else if (captureState != CaptureState::BeginMoveCaptureArea) {
            setCursor(Qt::ArrowCursor);
        }
    }
    QWidget::mouseMoveEvent(event);
}

// Ends the gesture by writing its result into the two points, so the next one starts from a plain
// selection. The state has to change only after the rectangle is computed. In the Finish states
// nothing is altered.
void CaptureScreen::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pointer = event->position().toPoint();
    if (captureState == CaptureState::BeginCaptureImage) {
        endPoint = pointer;
        // A click without a drag takes the window under the pointer.
        const QRect selected = RectFromPoints(beginPoint, endPoint);
        beginPoint = selected.topLeft();
        // Built from the size because bottomRight() names the last pixel: 20 wide at x 10 must
        // store 30, where 29 would shrink the selection by one pixel with each gesture.
        endPoint = selected.topLeft() + QPoint(selected.width(), selected.height());
        captureState = CaptureState::FinishCaptureImage;
        update();
    } else if (captureState == CaptureState::BeginMoveCaptureArea) {
        moveEndPoint = pointer;
        const QRect moved = MovedSelection(RectFromPoints(beginPoint, endPoint), moveEndPoint - moveStartPoint,
                                           QSize(screenWidth, screenHeight));
        beginPoint = moved.topLeft();
        endPoint = moved.topLeft() + QPoint(moved.width(), moved.height());
        // The offset is already part of the stored points.
        moveStartPoint = moveEndPoint = QPoint(0, 0);
        captureState = CaptureState::FinishMoveCaptureArea;
        update();
    } else if (captureState == CaptureState::BeginMoveStretchRect) {
        moveEndPoint = pointer;
        const QRect stretched =
            StretchedSelection(RectFromPoints(beginPoint, endPoint), activeCaptureHandle, moveEndPoint);
        beginPoint = stretched.topLeft();
        // The same one-past-the-end form as after a drag, now with edges sorted and at least one
        // pixel apart.
        endPoint = stretched.topLeft() + QPoint(stretched.width(), stretched.height());
        captureState = CaptureState::FinishMoveStretchRect;
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

void CaptureScreen::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Tests the rectangle of the last paint, so only a double click on the selection as shown
    // confirms it.
    if (currentRect.contains(event->position().toPoint())) {
        Complete();
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CaptureScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Closes without the signal, so cancelling delivers no picture.
        close();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Complete();
    }
}

void CaptureScreen::Complete()
{
    // The selection as it stands, even when Enter comes before the overlay has drawn it.
    if (captureState != CaptureState::InitCapture) {
        currentRect = CurrentSelection();
        // Cut anew so that picture and rectangle belong together, as the stored cut-out dates from
        // the last paint.
        selectionImage = screenshot.copy(ToScreenshotPixels(currentRect, screenshot.devicePixelRatio()));
    }
    emit signalCompleteCapture(ToScreenshotPixels(currentRect, screenshot.devicePixelRatio()), selectionImage);
    close();
}
