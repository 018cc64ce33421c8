// Several monitors, the primary neither first among them nor at the origin: the full-screen
// capture and the region overlay show the primary monitor, and a window picked in the overlay is
// cropped out of the capture where it is. Runs its own X server with virtual monitors.
#include "ObsTestEnvironment.h"
#include "platform/X11Monitors.h"
#include "preview/CaptureScreen.h"
#include "scenes/SceneModel.h"
#include "scenes/SourceSnapshot.h"
#include "support/ChildProcess.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Root-window rectangles of the two monitors the tests set up; the primary one is listed second.
const QRect LeftMonitor(0, 0, 640, 480);
const QRect PrimaryMonitorRect(700, 300, 1280, 720);

// A window of one colour at a root-window rectangle.
void ShowColoured(QWidget &window, QColor colour, QRect rect)
{
    window.setWindowFlag(Qt::X11BypassWindowManagerHint);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, colour);
    window.setPalette(palette);
    window.setGeometry(rect);
    window.show();
}

obs_source_t *OnlySourceOf(obs_scene_t *scene)
{
    obs_source_t *found = nullptr;
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            *static_cast<obs_source_t **>(param) = obs_sceneitem_get_source(item);
            return true;
        },
        &found);
    return found;
}

} // namespace

TEST(Monitors, ThePrimaryMonitorIsTheOneMarkedPrimary)
{
    EXPECT_EQ(platform::PrimaryMonitor(), PrimaryMonitorRect);
}

TEST(Monitors, TheFullScreenCaptureShowsThePrimaryMonitor)
{
    QWidget marker;
    ShowColoured(marker, QColor(0, 0, 255), QRect(PrimaryMonitorRect.topLeft(), QSize(100, 100)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&marker));

    SceneModel scenes;
    ASSERT_TRUE(scenes.AddFullScreenSource(false));
    obs_source_t *capture = OnlySourceOf(scenes.CurrentScene());
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return obs_source_get_width(capture) > 0; }, 5000));
    EXPECT_EQ(obs_source_get_width(capture), 1280u);
    EXPECT_EQ(obs_source_get_height(capture), 720u);
    QImage pixels;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (pixels = SourceSnapshot(capture)).pixelColor(50, 50).blue() > 200; }, 5000))
        << "the marker window at the monitor's top-left corner";
    EXPECT_LT(pixels.pixelColor(50, 50).red(), 60);
}

TEST(Monitors, TheRegionOverlayShowsThePrimaryMonitorAndItsCropLandsOnThePickedWindow)
{
    const QRect targetOnRoot(PrimaryMonitorRect.topLeft() + QPoint(300, 200), QSize(200, 120));
    QWidget target;
    ShowColoured(target, QColor(255, 0, 0), targetOnRoot);
    QWidget decoy; // the same place on the left monitor
    ShowColoured(decoy, QColor(0, 255, 0), QRect(QPoint(300, 200), QSize(200, 120)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&decoy));
    // Both have painted before the overlay's screenshot.
    const auto shows = [](QPoint at, QColor colour) {
        return QTest::qWaitFor(
            [&] {
                QScreen *screen = QGuiApplication::screenAt(at);
                const QPoint on = at - screen->geometry().topLeft();
                return screen->grabWindow(0, on.x(), on.y(), 1, 1).toImage().pixelColor(0, 0) == colour;
            },
            5000);
    };
    ASSERT_TRUE(shows(targetOnRoot.center(), QColor(255, 0, 0)));
    ASSERT_TRUE(shows(QPoint(400, 260), QColor(0, 255, 0)));

    CaptureScreen overlay;
    QRect picked;
    QImage pickedImage;
    QObject::connect(&overlay, &CaptureScreen::signalCompleteCapture, [&](QRect rect, const QPixmap &image) {
        picked = rect;
        pickedImage = image.toImage();
    });
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    EXPECT_EQ(overlay.geometry(), PrimaryMonitorRect);

    // A click on the window picks its rectangle in the monitor's pixels.
    const QPoint inside = targetOnRoot.center();
    QCursor::setPos(inside);
    QTRY_COMPARE(QCursor::pos(), inside);
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, inside - PrimaryMonitorRect.topLeft());
    overlay.repaint(); // the selection is taken as it is drawn
    QTest::keyClick(&overlay, Qt::Key_Return);
    EXPECT_EQ(picked, targetOnRoot.translated(-PrimaryMonitorRect.topLeft()));
    ASSERT_FALSE(pickedImage.isNull());
    EXPECT_GT(pickedImage.pixelColor(100, 60).red(), 200) << "the overlay's screenshot is of the primary monitor";
    EXPECT_LT(pickedImage.pixelColor(100, 60).green(), 60);

    SceneModel scenes;
    ASSERT_TRUE(
        scenes.AddScreenRegionSource(CaptureRegion{picked.x(), picked.y(), picked.width(), picked.height()}, false));
    obs_source_t *capture = OnlySourceOf(scenes.CurrentScene());
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return obs_source_get_width(capture) == 200; }, 5000));
    QImage pixels;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (pixels = SourceSnapshot(capture)).pixelColor(100, 60).red() > 200; }, 5000));
    for (const QPoint corner : {QPoint(2, 2), QPoint(197, 2), QPoint(2, 117), QPoint(197, 117)}) {
        const QColor colour = pixels.pixelColor(corner);
        EXPECT_GT(colour.red(), 200) << corner.x() << "," << corner.y();
        EXPECT_LT(colour.green(), 60) << corner.x() << "," << corner.y();
    }
}

int main(int argc, char **argv)
{
    // An X server of its own (it keeps its monitors only while a client is connected), a monitor on
    // the left at the origin and the primary one to its right and lower.
    ChildProcess server(
        {"/usr/bin/Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "2000x1100x24"});
    const std::string display = ":" + server.ReadLine();
    if (display == ":") {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    const auto monitor = [](const char *name, QRect rect) {
        const QString geometry =
            QStringLiteral("%1/300x%2/200+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
        const std::string command =
            "xrandr --setmonitor '" + std::string(name) + "' " + geometry.toStdString() + " none";
        return std::system(command.c_str()) == 0;
    };
    SelectX11Platform();
    QApplication application(argc, argv); // connected before the monitors are set, so they stay
    if (!monitor("Left", LeftMonitor) || !monitor("*Primary", PrimaryMonitorRect)) {
        std::fprintf(stderr, "xrandr --setmonitor failed\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ObsTestEnvironment);
    return RUN_ALL_TESTS();
}
