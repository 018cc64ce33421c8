// The program in a Wayland session (tests/wayland/headless-session.sh): libobs on EGL/Wayland, the
// preview drawing into the window's Wayland surface, and "全屏" / "截屏" captured through the desktop
// portal and PipeWire, up to what the local RTMP server receives.
#include "GuiTestSupport.h"
#include "RtmpServer.h"
#include "app/MediaStartup.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "media/ObsNixPlatform.h"
#include "media/ObsRuntime.h"
#include "platform/DisplaySession.h"
#include "platform/GlobalHotkey.h"
#include "preview/CaptureScreen.h"
#include "scenes/SourceKinds.h"
#include "scenes/SourceSnapshot.h"
#include "support/ChildProcess.h"
#include "ui/VeskLiveMainWindow.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

#include <obs.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace {

// The test client's halves: what the shared monitor shows.
const QColor LeftColour(230, 40, 160);
const QColor RightColour(40, 190, 230);

bool Near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The share of an image's pixels near a colour.
double ShareOf(const QImage &image, QColor colour)
{
    if (image.isNull()) {
        return 0;
    }
    long near = 0;
    long all = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            near += Near(image.pixelColor(x, y), colour) ? 1 : 0;
            ++all;
        }
    }
    return static_cast<double>(near) / static_cast<double>(all);
}

// A screenshot of one of the compositor's outputs.
QImage Screenshot(const char *output)
{
    TemporaryFolder folder;
    const std::string file = folder / "shot.png";
    if (std::system(("grim -o " + std::string(output) + " '" + file + "'").c_str()) != 0) {
        return {};
    }
    return QImage(QString::fromStdString(file));
}

// Whether a node of sway's tree, or a window in it (tiled or floating), is as wanted: each node
// is handed to wanted, which may keep what it needs of it.
bool AnyInSwayTree(const nlohmann::json &node, const std::function<bool(const nlohmann::json &)> &wanted)
{
    if (!node.is_object()) {
        return false;
    }
    if (wanted(node)) {
        return true;
    }
    for (const char *children : {"nodes", "floating_nodes"}) {
        const auto found = node.find(children);
        if (found == node.end() || !found->is_array()) {
            continue;
        }
        for (const nlohmann::json &child : *found) {
            if (AnyInSwayTree(child, wanted)) {
                return true;
            }
        }
    }
    return false;
}

nlohmann::json SwayTree()
{
    return nlohmann::json::parse(RtmpServer::Capture("swaymsg -r -t get_tree"), nullptr, false);
}

// Whether sway shows a window of that title floating: windows with a parent float, and a dialog
// tiled instead would halve the main window beside it.
bool FloatsInSway(const std::string &title)
{
    return AnyInSwayTree(SwayTree(), [&](const nlohmann::json &node) {
        return node.value("type", "") == "floating_con" && node.value("name", "") == title;
    });
}

// Where the main window lies on an output, in the output's logical pixels: sway's tree gives the
// window's place in the layout and the output's; none when it is not in the tree.
std::optional<QPoint> MainWindowOnOutput(const std::string &output)
{
    const nlohmann::json outputs =
        nlohmann::json::parse(RtmpServer::Capture("swaymsg -r -t get_outputs"), nullptr, false);
    QPoint outputAt;
    for (const nlohmann::json &entry : outputs.is_array() ? outputs : nlohmann::json::array()) {
        if (entry.value("name", "") == output) {
            outputAt = {entry["rect"].value("x", 0), entry["rect"].value("y", 0)};
        }
    }
    QPoint windowAt;
    const bool found = AnyInSwayTree(SwayTree(), [&](const nlohmann::json &node) {
        if (node.value("app_id", "") != "com.vesklive.VeskLive" || node.value("name", "") != "维斯克直播伴侣") {
            return false;
        }
        windowAt = {node["rect"].value("x", 0) + node["window_rect"].value("x", 0),
                    node["rect"].value("y", 0) + node["window_rect"].value("y", 0)};
        return true;
    });
    return found ? std::optional<QPoint>(windowAt - outputAt) : std::nullopt;
}

// Where a window of the program with that title lies in the compositor's layout of all outputs.
std::optional<QPoint> WindowInLayout(const std::string &title)
{
    QPoint at;
    const bool found = AnyInSwayTree(SwayTree(), [&](const nlohmann::json &node) {
        if (node.value("app_id", "") != "com.vesklive.VeskLive" || node.value("name", "") != title ||
            !node.value("visible", false)) {
            return false;
        }
        at = {node["rect"].value("x", 0) + node["window_rect"].value("x", 0),
              node["rect"].value("y", 0) + node["window_rect"].value("y", 0)};
        return true;
    });
    return found ? std::optional<QPoint>(at) : std::nullopt;
}

// The size of the compositor's layout of all outputs, in logical pixels.
QSize LayoutSize()
{
    const nlohmann::json outputs =
        nlohmann::json::parse(RtmpServer::Capture("swaymsg -r -t get_outputs"), nullptr, false);
    QRect layout;
    for (const nlohmann::json &entry : outputs.is_array() ? outputs : nlohmann::json::array()) {
        const nlohmann::json &rect = entry["rect"];
        layout |= QRect(rect.value("x", 0), rect.value("y", 0), rect.value("width", 0), rect.value("height", 0));
    }
    return layout.size();
}

// The seat's pointer and keyboard, which sway's headless seat lacks, for as long as the object
// lives: a client learns of a new device only after the seat has said it has one, so a device made
// for one step alone would have its events lost.
class SeatDevices {
public:
    SeatDevices()
        : pointer({VESK_POINTER_CLIENT, std::to_string(LayoutSize().width()), std::to_string(LayoutSize().height())},
                  ChildProcess::Stdin::Input),
          keyboard({"/usr/bin/wtype", "-s", "3600000"}), // a keyboard that types nothing for an hour
          ready(pointer.ReadLine() == "ready")
    {
    }

    bool Ready() const { return ready; }

    // Moves the pointer and its left button as a person's hand would ("move X Y" in the layout of
    // all outputs, "press", "release"); true once every step has reached the compositor. The
    // program sees the events when the test next lets Qt run.
    bool Pointer(const std::vector<std::string> &steps)
    {
        std::string line;
        for (const std::string &step : steps) {
            line += step + " ";
        }
        return pointer.WriteLine(line) && pointer.ReadLine() == "done";
    }

    bool MoveTo(QPoint at) { return Pointer({"move", std::to_string(at.x()), std::to_string(at.y())}); }

    // A press, a drag through a few places and a release.
    bool Drag(QPoint from, QPoint to)
    {
        std::vector<std::string> steps{"move", std::to_string(from.x()), std::to_string(from.y()), "press"};
        constexpr int Steps = 8;
        for (int step = 1; step <= Steps; ++step) {
            const QPoint at = from + (to - from) * step / Steps;
            steps.insert(steps.end(), {"move", std::to_string(at.x()), std::to_string(at.y())});
        }
        steps.emplace_back("release");
        return Pointer(steps);
    }

    // Types a key on a keyboard of the seat (wtype's names: F9, Escape, Return).
    static bool Type(const std::string &key) { return std::system(("wtype -k " + key).c_str()) == 0; }

private:
    ChildProcess pointer;
    ChildProcess keyboard;
    bool ready;
};

// Where the canvas lies in a screenshot of the output the preview is on (at scale 1).
QRect CanvasOnOutput(QWidget *preview, const std::string &output, QSize canvas)
{
    const std::optional<QPoint> windowAt = MainWindowOnOutput(output);
    if (!windowAt) {
        return {};
    }
    const QRect widget(*windowAt + preview->mapTo(preview->window(), QPoint()), preview->size());
    QRect fitted(QPoint(), canvas.scaled(widget.size(), Qt::KeepAspectRatio));
    fitted.moveCenter(widget.center());
    return fitted;
}

// The four corners and the middle of a rectangle, a few pixels inside it.
std::vector<QPoint> CornersAndMiddle(const QRect &area)
{
    const QRect inside = area.adjusted(8, 8, -8, -8);
    return {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight(),
            inside.center() - QPoint(16, 0)};
}

// One frame of what reached the RTMP server, scaled down to 32x18.
QImage ReceivedFrame(const std::string &url)
{
    constexpr int Width = 32;
    constexpr int Height = 18;
    constexpr size_t Bytes = size_t{Width} * Height * 3;
    const std::string raw = RtmpServer::Capture("timeout 20 ffmpeg -v error -i '" + url +
                                                "' -frames:v 1 -vf scale=32:18 -f rawvideo -pix_fmt rgb24 -");
    if (raw.size() != Bytes) {
        return {};
    }
    return QImage(reinterpret_cast<const uchar *>(raw.data()), Width, Height, qsizetype{Width} * 3,
                  QImage::Format_RGB888)
        .copy();
}

// Adds a red item (224, 32, 32) of the rectangle's size at its place in the scene.
void AddRedItem(obs_scene_t *scene, QRect place)
{
    const ObsData settings(obs_data_create());
    obs_data_set_int(settings.Get(), "color", 0xFF2020E0); // ABGR
    obs_data_set_int(settings.Get(), "width", place.width());
    obs_data_set_int(settings.Get(), "height", place.height());
    const ObsSource colour = ObsSource::Adopt(obs_source_create("color_source_v3", "red", settings.Get(), nullptr));
    const vec2 at{{{static_cast<float>(place.x()), static_cast<float>(place.y())}}};
    obs_sceneitem_set_pos(obs_scene_add(scene, colour.Get()), &at);
}

class WaylandSessionTest : public SignedInTest {
protected:
    WaylandSessionTest() : SignedInTest("wayland-token") {}
};

} // namespace

TEST_F(WaylandSessionTest, FullScreenAndRegionComeThroughThePortalIntoPreviewAndStream)
{
    ASSERT_EQ(platform::CurrentDisplayServer(), platform::DisplayServer::Wayland);
    ASSERT_EQ(obs_get_nix_platform(), OBS_NIX_PLATFORM_WAYLAND);
    ChildProcess client({VESK_COLOUR_CLIENT, LeftColour.name().toStdString(), RightColour.name().toStdString()});

    RtmpServer server;
    platform.simulator.SetRtmpBase(server.Base());
    ConfigurationStore &store = Configure();
    store.EnableStopStreamingNotice = false;
    auto window = OpenWindow();

    // "全屏": the portal shares HEADLESS-1, where the client fills the screen.
    window->AddFullScreenSource();
    obs_scene_t *scene = window->Scenes().CurrentScene();
    std::vector<ObsSceneItem> items = ItemsOf(scene);
    ASSERT_EQ(items.size(), 1u);
    obs_source_t *fullScreen = obs_sceneitem_get_source(items[0].Get());
    EXPECT_STREQ(obs_source_get_id(fullScreen), PortalMonitorCaptureId);
    QImage programme;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            programme = SourceSnapshot(obs_scene_get_source(scene));
            return ShareOf(programme.copy(0, 0, programme.width() / 2, programme.height()), LeftColour) > 0.9 &&
                   ShareOf(programme.copy(programme.width() / 2, 0, programme.width() / 2, programme.height()),
                           RightColour) > 0.9;
        },
        60000))
        << "the programme never showed the client's two halves";

    // The portal's token is kept, so a restored scene shares the same monitor without asking.
    {
        const ObsData settings(obs_source_get_settings(fullScreen));
        EXPECT_STRNE(obs_data_get_string(settings.Get(), SourceKeys::PortalRestoreToken), "");
    }

    // The preview on HEADLESS-2 shows it: both colours cover a good part of that output.
    auto *preview = window->findChild<VeskLiveStreamingPresenterWindow *>("StreamingPresenter");
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(WaitForPreviewFrames(preview));
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shot = Screenshot("HEADLESS-2");
            return ShareOf(shot, LeftColour) > 0.05 && ShareOf(shot, RightColour) > 0.05;
        },
        10000))
        << "the preview did not show the capture";

    // A scene switch reaches every part of the preview: its corners and middle show the empty
    // scene's black, then the capture's colours again (left and right half).
    // The room panel above the preview may still be coming: the preview's place is read each time.
    auto *tabs = window->findChild<QTabWidget *>("SceneTabWidget");
    ASSERT_NE(tabs, nullptr);
    QRect canvas;
    const auto showsEverywhere = [&](const std::function<QColor(QPoint)> &expected) {
        return QTest::qWaitFor(
            [&] {
                canvas = CanvasOnOutput(preview, "HEADLESS-2", QSize(1280, 720));
                shot = Screenshot("HEADLESS-2");
                if (canvas.isEmpty()) {
                    return false;
                }
                for (const QPoint &point : CornersAndMiddle(canvas)) {
                    if (!shot.rect().contains(point) || !Near(shot.pixelColor(point), expected(point), 40)) {
                        return false;
                    }
                }
                return true;
            },
            10000);
    };
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(showsEverywhere([](QPoint) { return QColor(Qt::black); })) << "a part of the preview kept the capture";
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(showsEverywhere([&](QPoint point) {
        return point.x() < canvas.center().x() ? LeftColour : RightColour;
    })) << "a part of the preview kept the empty scene";

    // On air: the RTMP server receives H.264 frames of the client's colours.
    auto *button = window->findChild<QPushButton *>("StreamingButton");
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::Live; }, 15000));
    std::string key;
    for (const auto &entry : platform.simulator.RequestLog()) {
        if (entry["path"] == "/api/v1/room/start_live") {
            key = nlohmann::json::parse(entry["body"].get<std::string>())["stream_id"];
        }
    }
    const QImage frame = ReceivedFrame(server.Base() + "/" + key);
    ASSERT_FALSE(frame.isNull()) << "nothing could be read from the RTMP server";
    EXPECT_TRUE(Near(frame.pixelColor(8, 9), LeftColour, 40)) << frame.pixelColor(8, 9).name().toStdString();
    EXPECT_TRUE(Near(frame.pixelColor(24, 9), RightColour, 40)) << frame.pixelColor(24, 9).name().toStdString();
    window->StopBroadcast();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::OffAir; }, 15000));

    // No desktop here lends its keys: the hotkeys work in the program's windows, and the settings
    // say so.
    EXPECT_FALSE(platform::GlobalHotkey::IsSystemWide());
    ASSERT_EQ(std::system("swaymsg -q '[app_id=\"com.vesklive.VeskLive\"] focus'"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 5000))
        << "the compositor gave the window the focus";
    QTest::keyClick(window.get(), Qt::Key_F9); // the streaming hotkey
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() != LiveSession::State::OffAir; }, 5000));
    window->StopBroadcast();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::OffAir; }, 15000));
    bool windowOnlyLine = false;
    bool settingsFloat = false;
    const auto answer = WhenModalShown([&](QWidget *frame) {
        auto *line = frame->findChild<QLabel *>("WindowOnlyHotkeysLabel");
        windowOnlyLine = line != nullptr && line->text().contains(QStringLiteral("仅在维斯克直播伴侣的窗口"));
        settingsFloat = QTest::qWaitFor([] { return FloatsInSway("设置"); }, 10000);
        QTest::mouseClick(frame->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
    });
    window->OpenSettings();
    EXPECT_TRUE(windowOnlyLine);
    EXPECT_TRUE(settingsFloat) << "the settings belong to the main window and float over it";

    // "截屏" says at once that it waits for the portal's first frame, and its 取消 ends the pick with
    // nothing added.
    QString waitLine;
    {
        const auto cancel = WhenModalShown([&](QWidget *frame) {
            if (auto *label = frame->findChild<QLabel *>("PortalWaitLabel")) {
                waitLine = label->text();
            }
            if (const char *folderForShots = std::getenv("VESK_SCREENSHOTS")) {
                frame->grab().save(QString::fromUtf8(folderForShots) + "/portal-wait.png");
            }
            Click(frame->findChild<QWidget *>("PortalWaitNotice"), "CancelButton");
        });
        window->PickScreenRegion();
    }
    EXPECT_EQ(waitLine, QStringLiteral("等待桌面门户的画面…"));
    EXPECT_EQ(ItemsOf(scene).size(), 1u) << "cancelled: nothing added";
    EXPECT_EQ(FindTopLevel<CaptureScreen>(), nullptr) << "cancelled: no overlay";

    // "截屏": the overlay shows a frame of the monitor the portal shares; a region dragged in its
    // right half and confirmed becomes a cut of that capture that shows only the right colour.
    window->PickScreenRegion();
    CaptureScreen *overlay = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *found = qobject_cast<CaptureScreen *>(widget); found != nullptr && found->isVisible()) {
                    overlay = found;
                }
            }
            return overlay != nullptr;
        },
        30000))
        << "no overlay: the portal shared no frame";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(700, 100));
    QMouseEvent move(QEvent::MouseMove, QPoint(1100, 400), overlay->mapToGlobal(QPoint(1100, 400)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(overlay, &move);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(1100, 400));
    QTest::keyClick(overlay, Qt::Key_Return);
    items = ItemsOf(scene);
    ASSERT_EQ(items.size(), 2u);
    obs_source_t *region = obs_sceneitem_get_source(items[1].Get());
    EXPECT_EQ(SourceKindOf(region), SourceKind::ScreenRegion);
    QImage cut;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            cut = SourceSnapshot(region);
            return cut.size() == QSize(400, 300) && ShareOf(cut, RightColour) > 0.98;
        },
        60000))
        << "region " << cut.width() << "x" << cut.height() << ", right colour " << ShareOf(cut, RightColour);

    // The program starts again on the same UserData: the restored capture hands its stored token to
    // the portal, which shares the same monitor without asking, and the client shows again.
    window.reset();
    window = OpenWindow();
    scene = window->Scenes().CurrentScene();
    items = ItemsOf(scene);
    ASSERT_EQ(items.size(), 2u);
    obs_source_t *restored = obs_sceneitem_get_source(items[0].Get());
    EXPECT_STREQ(obs_source_get_id(restored), PortalMonitorCaptureId);
    {
        const ObsData settings(obs_source_get_settings(restored));
        EXPECT_STRNE(obs_data_get_string(settings.Get(), SourceKeys::PortalRestoreToken), "");
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            programme = SourceSnapshot(restored);
            return ShareOf(programme.copy(0, 0, programme.width() / 2, programme.height()), LeftColour) > 0.9;
        },
        60000))
        << "the restored capture never showed the client";
}

// On a screen where nothing moves the portal sends a frame only when the screen changes: 全屏 shows
// when added and when its scene comes back; restored at the next start it shows at once, or the
// status line says that it waits for the screen to change, and it shows once it has.
TEST_F(WaylandSessionTest, OnAStillScreenFullScreenShowsOrSaysItWaitsForTheScreenToChange)
{
    ChildProcess client(
        {VESK_COLOUR_CLIENT, LeftColour.name().toStdString(), RightColour.name().toStdString(), "still"});
    Configure();
    auto window = OpenWindow();
    window->AddFullScreenSource();
    ASSERT_EQ(ItemsOf(window->Scenes().CurrentScene()).size(), 1u);
    QImage programme;
    const auto leftIs = [&](QColor colour) {
        programme = SourceSnapshot(obs_scene_get_source(window->Scenes().CurrentScene()));
        return ShareOf(programme.copy(0, 0, programme.width() / 2, programme.height()), colour) > 0.9;
    };
    const auto showsLeft = [&](QColor colour) { return QTest::qWaitFor([&] { return leftIs(colour); }, 30000); };
    ASSERT_TRUE(showsLeft(LeftColour)) << "added";
    auto *tabs = window->findChild<QTabWidget *>("SceneTabWidget");
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(showsLeft(Qt::black)) << "the empty scene";
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(showsLeft(LeftColour)) << "its scene came back";
    window.reset();
    window = OpenWindow();
    ASSERT_EQ(ItemsOf(window->Scenes().CurrentScene()).size(), 1u);
    // Restored, the capture shows at once (Debian 12's portal), or it waits for the screen to
    // change (Debian 13's) and the status line says so; then it shows once the screen changes.
    auto *status = window->findChild<QLabel *>("StatusLabel");
    ASSERT_NE(status, nullptr);
    const QString waitLine = QStringLiteral("全屏 1：等待桌面门户的画面…屏幕上有变化时才会显示");
    bool saidWaiting = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            saidWaiting = status->text() == waitLine;
            return saidWaiting || leftIs(LeftColour);
        },
        30000))
        << "restored: neither shown nor said to wait; the status line: " << status->text().toStdString();
    if (saidWaiting) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                client.Signal(SIGUSR1); // the screen changes
                return leftIs(LeftColour);
            },
            30000))
            << "restored: shown once the screen changed";
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return status->text() == QStringLiteral("全屏 1：已收到桌面门户的画面"); }, 10000))
            << status->text().toStdString();
    }
    std::printf("restored 全屏 on a still screen: %s\n", saidWaiting ? "waited for a change" : "shown at once");
}

// Driven as a person would, with the seat's pointer and keyboard: an item dragged across the
// preview leaves nothing behind where it was, and with the main window floating the stop notice
// opens over it and its 确定 ends the show.
TEST_F(WaylandSessionTest, APersonsPointerAndKeysArrangeThePreviewAndEndTheShow)
{
    SeatDevices seat;
    ASSERT_TRUE(seat.Ready()) << "no virtual pointer";
    RtmpServer server;
    platform.simulator.SetRtmpBase(server.Base());
    Configure().EnableStopStreamingNotice = true;
    auto window = OpenWindow();
    auto *preview = window->findChild<VeskLiveStreamingPresenterWindow *>("StreamingPresenter");
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(WaitForPreviewFrames(preview));

    // A red 256x144 item at (896, 504) of the 1280x720 canvas, in the bottom-right part of the
    // preview, the part a stale preview did not redraw.
    const QColor red(224, 32, 32);
    const QSize canvasSize(1280, 720);
    obs_scene_t *scene = window->Scenes().CurrentScene();
    AddRedItem(scene, QRect(896, 504, 256, 144));
    const auto onOutput = [&](QRect canvas, QRectF inCanvas) {
        const double scale = canvas.width() / static_cast<double>(canvasSize.width());
        return QRect(canvas.topLeft() +
                         QPoint(static_cast<int>(inCanvas.x() * scale), static_cast<int>(inCanvas.y() * scale)),
                     QSize(static_cast<int>(inCanvas.width() * scale), static_cast<int>(inCanvas.height() * scale)));
    };
    QRect canvas;
    QImage shot;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            canvas = CanvasOnOutput(preview, "HEADLESS-2", canvasSize);
            shot = Screenshot("HEADLESS-2");
            return !canvas.isEmpty() &&
                   ShareOf(shot.copy(onOutput(canvas, {896, 504, 256, 144}).adjusted(8, 8, -8, -8)), red) > 0.95;
        },
        10000))
        << "the preview never showed the red item";

    // Dragged by its middle to (320, 180): the item moves there, and where it was shows only the
    // canvas's black, with no copy of it or of its handles.
    const QPoint outputAt(1280, 0); // HEADLESS-2 in the layout
    const QRect before = onOutput(canvas, {896, 504, 256, 144});
    const QRect after = onOutput(canvas, {320, 180, 256, 144});
    // The program knows the pointer once it is over the preview.
    int jiggle = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return seat.MoveTo(outputAt + before.center() + QPoint(jiggle++ % 2, 0)) && preview->underMouse(); },
        10000))
        << "the pointer never reached the preview";
    ASSERT_TRUE(seat.Drag(outputAt + before.center(), outputAt + after.center()));
    obs_sceneitem_t *item = nullptr;
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *found, void *data) {
            *static_cast<obs_sceneitem_t **>(data) = found;
            return true;
        },
        &item);
    vec2 position{};
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            obs_sceneitem_get_pos(item, &position);
            return std::abs(position.x - 320) < 8 && std::abs(position.y - 180) < 8;
        },
        5000))
        << "the item is at " << position.x << ", " << position.y;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shot = Screenshot("HEADLESS-2");
            return ShareOf(shot.copy(after.adjusted(8, 8, -8, -8)), red) > 0.95 &&
                   ShareOf(shot.copy(before.adjusted(-8, -8, 8, 8)), Qt::black) > 0.99;
        },
        10000))
        << "where the item was: " << ShareOf(shot.copy(before.adjusted(-8, -8, 8, 8)), Qt::black) << " black";
    if (const char *folderForShots = std::getenv("VESK_SCREENSHOTS")) {
        shot.save(QString::fromUtf8(folderForShots) + "/preview-after-drag.png");
    }

    // F9 on the keyboard goes live; with the window floating, F9 again asks in the stop notice,
    // whose 确定, clicked where the compositor shows it, ends the show.
    ASSERT_EQ(std::system("swaymsg -q '[app_id=\"com.vesklive.VeskLive\"] floating enable, focus'"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 5000));
    ASSERT_TRUE(SeatDevices::Type("F9"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::Live; }, 15000));
    bool answered = false;
    {
        const auto answer = WhenModalShown([&](QWidget *frame) {
            auto *ok = frame->findChild<QPushButton *>("OkButton");
            ASSERT_NE(ok, nullptr);
            std::optional<QPoint> at;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return (at = WindowInLayout("关播提示")).has_value() && FloatsInSway("关播提示"); }, 10000))
                << "the stop notice floats";
            // A person clicks once they see the button: its yellow where the compositor shows it.
            const QPoint button = *at + ok->mapTo(frame, ok->rect().center());
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    shot = Screenshot("HEADLESS-2");
                    const QPoint pixel = button - outputAt;
                    return shot.rect().contains(pixel) && Near(shot.pixelColor(pixel), QColor("#FFD800"));
                },
                10000))
                << "the stop notice's 确定 is not drawn over the window";
            if (const char *folderForShots = std::getenv("VESK_SCREENSHOTS")) {
                shot.save(QString::fromUtf8(folderForShots) + "/stop-notice.png");
            }
            ASSERT_TRUE(
                seat.Pointer({"move", std::to_string(button.x()), std::to_string(button.y()), "press", "release"}));
            answered = QTest::qWaitFor([&] { return !frame->isVisible(); }, 5000);
            ASSERT_TRUE(answered) << "the click at 确定 did not reach the stop notice";
        });
        ASSERT_TRUE(SeatDevices::Type("F9"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Answered(); }, 10000)) << "no stop notice";
    }
    EXPECT_TRUE(answered);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::OffAir; }, 15000));
}

// At scale 1.5 a 1280x720 output is 853x480 logical pixels, narrower and lower than the window as
// designed: the window fits it, learns its scale when it shows there, and is drawn whole: the
// title bar, the left panel and 开始直播, read from the output's pixels. The scale is the output's,
// or Qt's own where QT_SCALE_FACTOR is set (WaylandQtScaleTest runs this test so).
TEST_F(WaylandSessionTest, AtScaleOneAndAHalfTheWholeWindowIsDrawnAndFits)
{
    const bool qtScales = qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
    const double outputScale = qtScales ? 1 : 1.5;
    const double qtScale = qtScales ? 1.5 : 1;
    if (!qtScales) {
        ASSERT_EQ(std::system("swaymsg -q output HEADLESS-2 scale 1.5"), 0);
    }
    struct ScaleBack {
        ~ScaleBack()
        {
            if (std::system("swaymsg -q output HEADLESS-2 scale 1") != 0) {
                std::fprintf(stderr, "the output's scale could not be put back\n");
            }
        }
    } scaleBack;
    Configure();
    auto window = OpenWindow();
    auto *start = window->findChild<QPushButton *>("StreamingButton");
    // Qt takes the output's scale rounded up (2), and sway scales its buffers down to 1.5; or Qt
    // scales by 1.5 itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isVisible() && window->devicePixelRatio() > 1; }, 20000))
        << "signed in, at the output's scale: " << start->isVisible() << ", " << window->devicePixelRatio();
    const QSize output(853, 480);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->width() <= output.width() && window->height() <= output.height(); }, 10000))
        << window->width() << "x" << window->height() << " on " << output.width() << "x" << output.height();

    const QColor panel("#2E3133"), button("#FFD800");
    struct Probe {
        QWidget *widget;
        QPoint at; // in the widget
        QColor colour;
    };
    QWidget *titleBar = window->findChild<QWidget *>("TitleBar");
    QWidget *assets = window->findChild<QWidget *>("AssetPanel");
    const std::vector<Probe> probes{{titleBar, {titleBar->width() / 2, 5}, panel},
                                    {assets, {5, 5}, panel},
                                    {start, {8, start->height() / 2}, button}};
    QImage shot;
    std::string missing;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<QPoint> windowAt = MainWindowOnOutput("HEADLESS-2");
            shot = Screenshot("HEADLESS-2");
            missing.clear();
            for (const Probe &probe : probes) {
                // sway's places are in the output's logical pixels, the widgets' in Qt's.
                const QPointF logical = QPointF(windowAt ? *windowAt : QPoint()) +
                                        QPointF(probe.widget->mapTo(window.get(), probe.at)) * qtScale;
                const QPoint pixel = (logical * outputScale).toPoint();
                if (!windowAt || !shot.rect().contains(pixel) || !Near(shot.pixelColor(pixel), probe.colour, 24)) {
                    missing += " " + probe.widget->objectName().toStdString();
                }
            }
            return missing.empty();
        },
        10000))
        << "not drawn:" << missing;
    if (const char *folderForShots = std::getenv("VESK_SCREENSHOTS")) {
        shot.save(QString::fromUtf8(folderForShots) +
                  (qtScales ? "/main-window-qt-scale-1.5.png" : "/main-window-output-scale-1.5.png"));
    }

    // 设置 floats over the window, drawn, within the output.
    QRect settingsOnOutput;
    const auto answer = WhenModalShown([&](QWidget *frame) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                AnyInSwayTree(SwayTree(), [&](const nlohmann::json &node) {
                    if (node.value("type", "") != "floating_con" || node.value("name", "") != "设置") {
                        return false;
                    }
                    const nlohmann::json &rect = node["rect"];
                    settingsOnOutput = QRect(rect.value("x", 0) - 1280, rect.value("y", 0), rect.value("width", 0),
                                             rect.value("height", 0));
                    return true;
                });
                shot = Screenshot("HEADLESS-2");
                const QPoint middle = (QPointF(settingsOnOutput.center()) * outputScale).toPoint();
                return !settingsOnOutput.isEmpty() && shot.rect().contains(middle) &&
                       !Near(shot.pixelColor(middle), Qt::black, 8);
            },
            10000))
            << "设置 is not drawn";
        if (const char *folderForShots = std::getenv("VESK_SCREENSHOTS")) {
            shot.save(QString::fromUtf8(folderForShots) +
                      (qtScales ? "/settings-qt-scale-1.5.png" : "/settings-output-scale-1.5.png"));
        }
        QTest::mouseClick(frame->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
    });
    window->OpenSettings();
    EXPECT_TRUE(QRect(QPoint(), output * qtScale).contains(settingsOnOutput)) // in sway's units
        << "设置 at " << settingsOnOutput.x() << "," << settingsOnOutput.y() << " " << settingsOnOutput.width() << "x"
        << settingsOnOutput.height() << " on " << (output * qtScale).width() << "x" << (output * qtScale).height();
}

// With libobs drawing the preview into its own surface, as on a machine with a GPU, a change of
// the output's scale from 1.5 to 1 keeps the whole canvas in the preview (a red right half shows
// at the canvas's right corners and black at its left ones), and the whole window is drawn.
TEST_F(WaylandSessionTest, WithLibobsDrawingThePreviewAnOutputScaleChangeKeepsTheWholePicture)
{
    ASSERT_EQ(std::system("swaymsg -q output HEADLESS-2 scale 1.5"), 0);
    struct ScaleBack {
        ~ScaleBack()
        {
            unsetenv("VESK_PREVIEW_DRAWN_BY_LIBOBS");
            if (std::system("swaymsg -q output HEADLESS-2 scale 1") != 0) {
                std::fprintf(stderr, "the output's scale could not be put back\n");
            }
        }
    } scaleBack;
    setenv("VESK_PREVIEW_DRAWN_BY_LIBOBS", "1", 1);
    Configure();
    auto window = OpenWindow();
    obs_scene_t *scene = window->Scenes().CurrentScene();
    const QColor red(224, 32, 32);
    AddRedItem(scene, QRect(640, 0, 640, 720));
    auto *preview = window->findChild<VeskLiveStreamingPresenterWindow *>("StreamingPresenter");
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(WaitForPreviewFrames(preview));
    auto *start = window->findChild<QPushButton *>("StreamingButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isVisible() && window->devicePixelRatio() > 1; }, 20000))
        << "signed in, at the output's scale";

    ASSERT_EQ(std::system("swaymsg -q output HEADLESS-2 scale 1"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->devicePixelRatio() == 1; }, 10000));
    QRect canvas;
    QImage shot;
    std::string wrong;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            canvas = CanvasOnOutput(preview, "HEADLESS-2", QSize(1280, 720));
            shot = Screenshot("HEADLESS-2");
            wrong.clear();
            for (const QPoint &point : CornersAndMiddle(canvas)) {
                const QColor expected = point.x() > canvas.center().x() ? red : QColor(Qt::black);
                if (!shot.rect().contains(point) || !Near(shot.pixelColor(point), expected, 40)) {
                    wrong += " (" + std::to_string(point.x()) + "," + std::to_string(point.y()) + ")";
                }
            }
            return !canvas.isEmpty() && wrong.empty();
        },
        10000))
        << "wrong colour at" << wrong;
    // The rest of the window is drawn at the new scale too: the title bar and 开始直播.
    auto *titleBar = window->findChild<QWidget *>("TitleBar");
    const auto drawnAt = [&](QWidget *widget, QPoint at, QColor colour) {
        const std::optional<QPoint> windowAt = MainWindowOnOutput("HEADLESS-2");
        const QPoint pixel = (windowAt ? *windowAt : QPoint()) + widget->mapTo(window.get(), at);
        return windowAt && shot.rect().contains(pixel) && Near(shot.pixelColor(pixel), colour, 24);
    };
    EXPECT_TRUE(drawnAt(titleBar, {titleBar->width() / 2, 5}, QColor("#2E3133"))) << "the title bar";
    EXPECT_TRUE(drawnAt(start, {8, start->height() / 2}, QColor("#FFD800"))) << "开始直播";
    if (const char *folderForShots = std::getenv("VESK_SCREENSHOTS")) {
        shot.save(QString::fromUtf8(folderForShots) + "/libobs-preview-after-scale-change.png");
    }
}

int main(int argc, char **argv)
{
    // Wayland or nothing: a fallback to X11 would test the wrong thing.
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    signal(SIGPIPE, SIG_IGN); // a helper that is gone fails its write instead

    platform::SelectDisplayPlatform();
    // As the program starts: only the preview gets a surface of its own, not its siblings, which
    // would otherwise lie over it.
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    QApplication::setAttribute(Qt::AA_NativeWindows, false);
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.vesklive.VeskLive"));
    ::testing::InitGoogleTest(&argc, argv);
    TemporaryFolder configFolder;
    if (!StartMediaPipeline(configFolder / "PluginConfig", 2, "default", "default")) {
        std::fprintf(stderr, "libobs did not start on Wayland\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    ShutdownObs();
    return result;
}
