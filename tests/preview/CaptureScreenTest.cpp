// The screen-region overlay on a real X display: drag, move, stretch, confirm; a click picks the
// window under the pointer.
#include "preview/CaptureScreen.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The count tells no confirmation from one, and one from several, which the last rectangle alone
// could not.
struct Captured {
    int count = 0;
    QRect rect;
    QSize image;
};

// Shows the overlay and records what it confirms.
void ShowRecording(CaptureScreen &overlay, Captured &captured)
{
    // The lambda holds a reference, so captured must stay alive for as long as the overlay can
    // emit.
    QObject::connect(&overlay, &CaptureScreen::signalCompleteCapture, [&captured](QRect rect, const QPixmap &image) {
        ++captured.count;
        captured.rect = rect;
        captured.image = image.size();
    });
    overlay.show();
    // A failed ASSERT leaves just this helper; callers wrap the call in ASSERT_NO_FATAL_FAILURE to
    // stop the test too.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
}

// Sends a move with the left button reported as held, as during a drag. sendEvent delivers it
// before returning, so the overlay has handled it when the next step runs.
void Move(QWidget *widget, QPoint to)
{
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Presses the left button, moves and releases it.
void Drag(QWidget *widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    Move(widget, to);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

} // namespace

TEST(CaptureScreen, DragMoveStretchAndConfirm)
{
    CaptureScreen overlay;
    Captured captured;
    ASSERT_NO_FATAL_FAILURE(ShowRecording(overlay, captured));

    // Dragged from bottom-right to top-left.
    Drag(&overlay, QPoint(300, 250), QPoint(100, 100));
    EXPECT_EQ(overlay.State(), CaptureState::FinishCaptureImage);
    // The selection is taken as it is drawn, so CurrentRect is read after a forced, synchronous
    // repaint rather than straight after the release.
    overlay.repaint();
    EXPECT_EQ(overlay.CurrentRect(), QRect(100, 100, 200, 150));

    // Moved by its body, then stretched by its right handle.
    Drag(&overlay, QPoint(200, 200), QPoint(210, 230));
    overlay.repaint();
    // The drag went 10 right and 30 down, so 100, 100 becomes 110, 130 with the size unchanged.
    EXPECT_EQ(overlay.CurrentRect(), QRect(110, 130, 200, 150));
    // The middle of the right edge: x is 110 + 200 - 1 = 309, y is (130 + 279) / 2 = 204.
    QTest::mousePress(&overlay, Qt::LeftButton, {}, QPoint(309, 204));
    EXPECT_EQ(overlay.State(), CaptureState::BeginMoveStretchRect);
    Move(&overlay, QPoint(400, 204));
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, QPoint(400, 204));
    overlay.repaint();
    // The left edge stays at 110 and the right one follows the pointer to 400, giving a width of
    // 290.
    EXPECT_EQ(overlay.CurrentRect(), QRect(110, 130, 290, 150));

    // A double click outside does nothing; inside it confirms with the rectangle in screen pixels.
    QTest::mouseDClick(&overlay, Qt::LeftButton, {}, QPoint(900, 900));
    EXPECT_EQ(captured.count, 0);
    QTest::mouseDClick(&overlay, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(captured.count, 1);
    const qreal ratio = overlay.devicePixelRatio();
    // Each number is scaled and cut to an integer on its own; at a ratio of 1.5 the x of 110
    // becomes 165 and the width of 290 becomes 435.
    EXPECT_EQ(captured.rect, QRect(int(110 * ratio), int(130 * ratio), int(290 * ratio), int(150 * ratio)));
    EXPECT_EQ(captured.image, captured.rect.size());
    EXPECT_FALSE(overlay.isVisible());
}

TEST(CaptureScreen, EnterRightAfterTheDragConfirmsWhatWasDragged)
{
    CaptureScreen overlay;
    Captured captured;
    ASSERT_NO_FATAL_FAILURE(ShowRecording(overlay, captured));
    Drag(&overlay, QPoint(50, 60), QPoint(250, 160));
    // No repaint comes first, unlike in the other tests: confirming must not depend on a paint
    // having happened since the release.
    QTest::keyClick(&overlay, Qt::Key_Return); // before the overlay has drawn the selection
    ASSERT_EQ(captured.count, 1);
    const qreal ratio = overlay.devicePixelRatio();
    EXPECT_EQ(captured.rect, QRect(int(50 * ratio), int(60 * ratio), int(200 * ratio), int(100 * ratio)));
    EXPECT_EQ(captured.image, captured.rect.size());
}

TEST(CaptureScreen, AClickPicksTheWindowUnderThePointerAndEscCancels)
{
    QLabel target(QStringLiteral("目标窗口"));
    target.setGeometry(400, 300, 320, 200);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    // The frame may include window manager decorations, so the picked width is checked below as a
    // range from 320 up to 400, not as one number.
    const QRect frame = target.frameGeometry();

    CaptureScreen overlay;
    int emitted = 0;
    QRect picked;
    QObject::connect(&overlay, &CaptureScreen::signalCompleteCapture, [&](QRect rect, const QPixmap &) {
        ++emitted;
        picked = rect;
    });
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    const QPoint inside = frame.center();
    QCursor::setPos(inside);
    // The X server moves the pointer asynchronously, so the test waits until the new position is
    // reported. The click below is merely an event sent to the overlay and does not move the real
    // pointer.
    QTRY_COMPARE(QCursor::pos(), inside);
    // A root-window point is used as an overlay position, which matches while the overlay starts
    // at the desktop's origin.
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, inside);
    overlay.repaint();
    EXPECT_TRUE(overlay.CurrentRect().contains(frame.center()));
    EXPECT_GE(overlay.CurrentRect().width(), 320);
    EXPECT_LT(overlay.CurrentRect().width(), 400) << "the target window, not the whole screen";
    QTest::keyClick(&overlay, Qt::Key_Return);
    EXPECT_EQ(emitted, 1);
    // The emitted rectangle is in screen pixels, so the logical centre is scaled before the
    // comparison.
    EXPECT_TRUE(picked.contains(frame.center() * overlay.devicePixelRatio()));

    CaptureScreen cancelled;
    int cancelledEmits = 0;
    QObject::connect(&cancelled, &CaptureScreen::signalCompleteCapture,
                     [&](QRect, const QPixmap &) { ++cancelledEmits; });
    cancelled.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cancelled));
    QTest::keyClick(&cancelled, Qt::Key_Escape);
    EXPECT_EQ(cancelledEmits, 0);
    EXPECT_FALSE(cancelled.isVisible());
}

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
