// The real preview under Xvfb: libobs draws into the widget, synthetic mouse events pick, move and
// resize items.
#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"
#include "config/ConfigurationStore.h"
#include "preview/VeskLiveStreamingPresenterWindow.h"
#include "scenes/ItemSizeWatch.h"
#include "scenes/PreviewGeometry.h"
#include "scenes/SceneDocument.h"
#include "scenes/SourceKinds.h"
#include "sources/TextSource.h"
#include "ui/VeskLiveMainWindow.h"
#include "widgets/HostedDialog.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

#include <fstream>

namespace {

class PreviewTest : public SignedInTest {
protected:
    PreviewTest() : SignedInTest("preview-token") {}

    void SetUp() override
    {
        ConfigurationStore &store = Configure(); // a 1280 × 720 canvas
        store.EnableWatermark = true;
        store.WatermarkPosition = 1; // top right: (1144, 32) to (1248, 64)
        window = OpenWindow();
        window->resize(1200, 700);
        preview = window->findChild<VeskLiveStreamingPresenterWindow *>("StreamingPresenter");
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->HasDisplay(); }, 5000));
        red = AddColour("red", 0xFF0000FF, 1280, 720, 0, 0, 0.5f);
        blue = AddColour("blue", 0xFFFF0000, 400, 300, 100, 100, 1.0f);
        WaitForFit();
    }

    void TearDown() override { window.reset(); }

    obs_sceneitem_t *AddColour(const char *name, uint32_t abgr, int width, int height, float x, float y, float scale)
    {
        const ObsData settings(obs_data_create());
        obs_data_set_int(settings.Get(), "color", abgr);
        obs_data_set_int(settings.Get(), "width", width);
        obs_data_set_int(settings.Get(), "height", height);
        const ObsSource source = ObsSource::Adopt(obs_source_create("color_source_v3", name, settings.Get(), nullptr));
        const ObsSceneItem item = window->Scenes().AddToCurrentScene(source.Get());
        const vec2 position{{{x, y}}}, size{{{scale, scale}}};
        obs_sceneitem_set_pos(item.Get(), &position);
        obs_sceneitem_set_scale(item.Get(), &size);
        window->ItemsChanged();
        return item.Get(); // the scene holds it
    }

    // Waits until the draw callback has published the fit of the widget's current size.
    PreviewFit WaitForFit()
    {
        const qreal ratio = preview->devicePixelRatio();
        const PreviewFit fit = FitCanvas(static_cast<uint32_t>(std::lround(preview->width() * ratio)),
                                         static_cast<uint32_t>(std::lround(preview->height() * ratio)), 1280, 720);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return preview->PreviewScale() == fit.scale &&
                       preview->PreviewOffset() == QPoint(fit.offsetX, fit.offsetY);
            },
            5000))
            << preview->width() << "x" << preview->height();
        return fit;
    }

    QPoint ToWidget(float x, float y) const
    {
        const QPoint offset = preview->PreviewOffset();
        const qreal ratio = preview->devicePixelRatio();
        return QPoint(static_cast<int>(std::lround((x * preview->PreviewScale() + offset.x()) / ratio)),
                      static_cast<int>(std::lround((y * preview->PreviewScale() + offset.y()) / ratio)));
    }

    // How near a drag lands to the canvas point asked for: its two ends are whole widget pixels, each
    // within half a pixel of the point (which canvas pixels that is depends on the preview's size).
    float DragTolerance() const
    {
        return static_cast<float>(preview->devicePixelRatio()) / preview->PreviewScale() + 0.01f;
    }

    // A press, one move and, unless told otherwise, the release.
    void Drag(float fromX, float fromY, float toX, float toY, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              bool release = true)
    {
        QTest::mousePress(preview, Qt::LeftButton, modifiers, ToWidget(fromX, fromY));
        QMouseEvent move(QEvent::MouseMove, ToWidget(toX, toY), preview->mapToGlobal(ToWidget(toX, toY)), Qt::NoButton,
                         Qt::LeftButton, modifiers);
        QApplication::sendEvent(preview, &move);
        if (release) {
            QTest::mouseRelease(preview, Qt::LeftButton, modifiers, ToWidget(toX, toY));
        }
    }

    void PickAt(float x, float y)
    {
        QTest::mousePress(preview, Qt::LeftButton, {}, ToWidget(x, y));
        QTest::mouseRelease(preview, Qt::LeftButton, {}, ToWidget(x, y));
    }

    // Right-clicks the canvas point and chooses the item menu's entry.
    void ChooseFromMenu(float x, float y, const QString &entry)
    {
        QTest::mousePress(preview, Qt::RightButton, {}, ToWidget(x, y));
        QMenu *menu = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 5000));
        for (QAction *action : menu->actions()) {
            if (action->text() == entry) {
                action->trigger();
            }
        }
        menu->close();
    }

    void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(preview, key, modifiers);
    }

    static void ExpectPlacement(obs_sceneitem_t *item, float x, float y, float scaleX, float scaleY, float tolerance)
    {
        vec2 position, scale;
        obs_sceneitem_get_pos(item, &position);
        obs_sceneitem_get_scale(item, &scale);
        EXPECT_NEAR(position.x, x, tolerance);
        EXPECT_NEAR(position.y, y, tolerance);
        EXPECT_NEAR(scale.x, scaleX, 0.01f);
        EXPECT_NEAR(scale.y, scaleY, 0.01f);
    }

    QImage Grab()
    {
        EXPECT_TRUE(WaitForPreviewFrames(preview));
        return QGuiApplication::primaryScreen()->grabWindow(preview->winId()).toImage();
    }

    std::unique_ptr<VeskLiveMainWindow> window;
    VeskLiveStreamingPresenterWindow *preview = nullptr;
    obs_sceneitem_t *red = nullptr;
    obs_sceneitem_t *blue = nullptr;
};

bool IsYellow(QColor colour)
{
    return colour.red() > 200 && colour.green() > 170 && colour.blue() < 80;
}

bool IsBlack(QColor colour)
{
    return colour.red() < 16 && colour.green() < 16 && colour.blue() < 16;
}

} // namespace

TEST_F(PreviewTest, PickMoveResizeAndClear)
{
    // A press on the overlap picks the upper item; a drag on its body moves it by the canvas distance.
    QTest::mousePress(preview, Qt::LeftButton, {}, ToWidget(150, 150));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, ToWidget(150, 150));
    EXPECT_EQ(preview->SelectedItem(), blue);
    Drag(300, 200, 350, 230);
    ExpectPlacement(blue, 150, 130, 1, 1, 3);

    // MiddleRight of the 1280-wide source at scale 0.5, dragged 100 canvas pixels to the right.
    Drag(638, 180, 738, 180);
    EXPECT_EQ(preview->SelectedItem(), red);
    vec2 position, scale;
    obs_sceneitem_get_scale(red, &scale);
    obs_sceneitem_get_pos(red, &position);
    EXPECT_NEAR(scale.x, (640 + 100) / 1280.0f, 0.005f);
    EXPECT_NEAR(position.x, 0, 0.01f);

    // TopCenter keeps the bottom edge.
    const float bottom = position.y + 720 * scale.y;
    const float centerX = 1280 * scale.x / 2;
    Drag(centerX, 2, centerX, 42);
    obs_sceneitem_get_scale(red, &scale);
    obs_sceneitem_get_pos(red, &position);
    EXPECT_NEAR(position.y + 720 * scale.y, bottom, 0.5f);
    EXPECT_NEAR(position.y, 40, 3);

    // The watermark is never picked; nothing lies under it, so the selection clears.
    QTest::mousePress(preview, Qt::LeftButton, {}, ToWidget(1196, 48));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, ToWidget(1196, 48));
    EXPECT_EQ(preview->SelectedItem(), nullptr);
}

// The part of a corner's square that lies outside the picked item resizes it as the inner part
// does; a press there neither lets the item go nor picks what lies below.
TEST_F(PreviewTest, ACornerHandleIsGrabbedOnItsWholeSquare)
{
    PickAt(300, 300);
    ASSERT_EQ(preview->SelectedItem(), blue);
    // Blue's bottom right corner lies below red: around it is nothing but blue.
    for (const QPoint outside : {QPoint(3, 3), QPoint(3, -3), QPoint(-3, 3)}) {
        SCOPED_TRACE(std::to_string(outside.x()) + "," + std::to_string(outside.y()));
        vec2 before, position;
        obs_sceneitem_get_scale(blue, &before);
        obs_sceneitem_get_pos(blue, &position);
        const QPoint from = ToWidget(position.x + 400 * before.x, position.y + 300 * before.y) + outside;
        const QPoint to = from + QPoint(20, 10);
        QTest::mousePress(preview, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, preview->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(preview, &move);
        QTest::mouseRelease(preview, Qt::LeftButton, {}, to);
        EXPECT_EQ(preview->SelectedItem(), blue);
        vec2 after;
        obs_sceneitem_get_scale(blue, &after);
        EXPECT_GT(after.x, before.x + 0.01f);
    }
}

TEST_F(PreviewTest, BarsAndTheFrameAtTwoWidgetSizes)
{
    QTest::mousePress(preview, Qt::LeftButton, {}, ToWidget(150, 150));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, ToWidget(150, 150));
    ASSERT_EQ(preview->SelectedItem(), blue);

    for (const QSize size : {QSize(1400, 640), QSize(700, 900)}) {
        window->resize(size);
        const PreviewFit fit = WaitForFit();
        const bool wide = preview->width() * 720 > preview->height() * 1280;
        SCOPED_TRACE(wide ? "wider than 16:9" : "taller than 16:9");
        // The display shows the new size a frame or two after the fit was published.
        const int left = fit.offsetX + static_cast<int>(100 * fit.scale);
        const int middleY = fit.offsetY + static_cast<int>(250 * fit.scale);
        QImage image;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                image = Grab();
                return IsYellow(image.pixelColor(left + 1, middleY));
            },
            5000));
        if (const QByteArray shots = qgetenv("VESK_SCREENSHOT_DIR"); !shots.isEmpty()) {
            image.save(QString::fromUtf8(shots) + (wide ? "/preview-wide.png" : "/preview-tall.png"));
        }
        if (wide) {
            EXPECT_GT(fit.offsetX, 0);
            EXPECT_EQ(fit.offsetY, 0);
            EXPECT_TRUE(IsBlack(image.pixelColor(fit.offsetX / 2, image.height() / 2))) << "bar on the left";
        } else {
            EXPECT_EQ(fit.offsetX, 0);
            EXPECT_GT(fit.offsetY, 0);
            EXPECT_TRUE(IsBlack(image.pixelColor(image.width() / 2, fit.offsetY / 2))) << "bar on top";
        }
        // The blue item's frame: two yellow display pixels along the inside of its box.
        EXPECT_TRUE(IsYellow(image.pixelColor(left + 1, middleY)))
            << image.pixelColor(left + 1, middleY).name().toStdString();
        const QColor inside = image.pixelColor(left + 8, middleY);
        EXPECT_FALSE(IsYellow(inside));
        EXPECT_GT(inside.blue(), 150) << "the picture itself: the blue source";
    }

    // A press on the bars clears the selection and the frame goes.
    QTest::mousePress(preview, Qt::LeftButton, {}, QPoint(preview->width() / 2, 1));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, QPoint(preview->width() / 2, 1));
    EXPECT_EQ(preview->SelectedItem(), nullptr);
}

namespace {

QPushButton *RowButton(QListWidget *list, int row, const char *name)
{
    return list->itemWidget(list->item(row))->findChild<QPushButton *>(name);
}

// Names from top to bottom of the scene, the watermark included.
std::vector<std::string> SceneOrder(obs_scene_t *scene)
{
    std::vector<std::string> names;
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *list = static_cast<std::vector<std::string> *>(param);
            list->insert(list->begin(), obs_source_get_name(obs_sceneitem_get_source(item)));
            return true;
        },
        &names);
    return names;
}

} // namespace

TEST_F(PreviewTest, ItemListRowsActOnLibobs)
{
    auto *list = window->findChild<QListWidget *>("SceneItemListWidget");
    obs_scene_t *scene = window->Scenes().CurrentScene();
    const std::string watermark = SceneOrder(scene).front();
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"blue", "red"})) << "topmost first, no watermark";

    // Down on "blue": it goes below "red"; the rows follow, the watermark stays on top.
    QTest::mouseClick(RowButton(list, 0, "ArrowDownButton"), Qt::LeftButton);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"red", "blue"}));
    EXPECT_EQ(SceneOrder(scene), (std::vector<std::string>{watermark, "red", "blue"}));

    // Up on the first row moves it above the watermark for a moment; the rebuild puts it back.
    QTest::mouseClick(RowButton(list, 0, "ArrowUpButton"), Qt::LeftButton);
    EXPECT_EQ(SceneOrder(scene), (std::vector<std::string>{watermark, "red", "blue"}));
    QTest::mouseClick(RowButton(list, 1, "ArrowUpButton"), Qt::LeftButton);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"blue", "red"}));

    // The pointer over a button shows its hover picture, and the plain one again when it leaves.
    QPushButton *settings = RowButton(list, 0, "SettingButton");
    const qint64 plain = settings->icon().cacheKey();
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(settings, &enter);
    EXPECT_NE(settings->icon().cacheKey(), plain);
    QApplication::sendEvent(settings, &leave);
    EXPECT_EQ(settings->icon().cacheKey(), plain);

    // Hiding keeps the row with only its name and visibility button.
    const qint64 visible = RowButton(list, 1, "VisibilityButton")->icon().cacheKey();
    QTest::mouseClick(RowButton(list, 1, "VisibilityButton"), Qt::LeftButton);
    EXPECT_FALSE(obs_sceneitem_visible(red));
    EXPECT_NE(RowButton(list, 1, "VisibilityButton")->icon().cacheKey(), visible) << "the hidden picture";
    EXPECT_FALSE(RowButton(list, 1, "RemoveButton")->isVisibleTo(list->itemWidget(list->item(1))));
    EXPECT_TRUE(RowButton(list, 1, "VisibilityButton")->isVisibleTo(list->itemWidget(list->item(1))));
    QTest::mouseClick(RowButton(list, 1, "VisibilityButton"), Qt::LeftButton);
    EXPECT_TRUE(obs_sceneitem_visible(red));
    EXPECT_TRUE(RowButton(list, 1, "RemoveButton")->isVisibleTo(list->itemWidget(list->item(1))));

    // Removing the picked item leaves no frame behind.
    QTest::mousePress(preview, Qt::LeftButton, {}, ToWidget(150, 150));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, ToWidget(150, 150));
    ASSERT_EQ(preview->SelectedItem(), blue);
    QTest::mouseClick(RowButton(list, 0, "RemoveButton"), Qt::LeftButton);
    EXPECT_EQ(preview->SelectedItem(), nullptr);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"red"}));
    EXPECT_EQ(SceneOrder(scene), (std::vector<std::string>{watermark, "red"}));
}

// The row of the picked item stands out: a clearly lighter row and its name in the accent colour.
TEST_F(PreviewTest, ThePickedRowStandsOut)
{
    auto *list = window->findChild<QListWidget *>("SceneItemListWidget");
    PickAt(150, 150);
    ASSERT_EQ(preview->SelectedItem(), blue);
    ASSERT_EQ(list->currentRow(), 0);
    const QImage rows = list->grab().toImage();
    if (const QByteArray shots = qgetenv("VESK_SCREENSHOT_DIR"); !shots.isEmpty()) {
        rows.save(QString::fromUtf8(shots) + "/picked-row.png");
    }
    const qreal ratio = rows.devicePixelRatio();
    const auto rowImage = [&](int row) {
        const QRect area = list->visualItemRect(list->item(row));
        return rows.copy(QRect(area.topLeft() * ratio, area.size() * ratio));
    };
    const auto lightness = [](const QImage &image) { return image.pixelColor(image.width() / 2, 2).lightness(); };
    const auto yellowPixels = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width() / 2; ++x) { // the name, left of the buttons
                count += IsYellow(image.pixelColor(x, y)) ? 1 : 0;
            }
        }
        return count;
    };
    const QImage picked = rowImage(0), other = rowImage(1);
    EXPECT_GE(lightness(picked) - lightness(other), 20) << lightness(picked) << " against " << lightness(other);
    EXPECT_GT(yellowPixels(picked), 20);
    EXPECT_EQ(yellowPixels(other), 0);

    list->setCurrentRow(1); // picked through its row: the marks move with it
    const QImage after = list->grab().toImage();
    const QRect second = list->visualItemRect(list->item(1));
    EXPECT_GT(yellowPixels(after.copy(QRect(second.topLeft() * ratio, second.size() * ratio))), 20);
}

TEST_F(PreviewTest, NothingIsDrawnWhileTheWindowIsHidden)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->Drawing(); }, 5000));
    window->hide(); // as hidden to the notification area
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->Drawing(); }, 5000));
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->Drawing(); }, 5000)) << "at once when shown again";
}

// Rendered in software (Mesa's llvmpipe here), the preview draws at its own low rate, not at the
// programme's; while an item is dragged it draws every frame, and the low rate comes back after.
TEST_F(PreviewTest, InSoftwareThePreviewDrawsAtItsOwnRateAndEveryFrameWhileDragging)
{
    ASSERT_TRUE(WaitForPreviewFrames(preview, 2));
    ASSERT_TRUE(preview->Paced()) << "the suite renders with llvmpipe";
    const auto previewFramesOver = [&](uint32_t programmeFrames) {
        const uint64_t before = preview->FramesDrawn();
        EXPECT_TRUE(WaitForProgrammeFrames(programmeFrames));
        return preview->FramesDrawn() - before;
    };
    const uint64_t paced = previewFramesOver(60);
    EXPECT_GT(paced, 0u);
    EXPECT_LT(paced, 40u) << "about 12 of each 30 programme frames";

    // How many frames a busy machine lets it draw varies; which rate it asks for does not (the
    // pace itself is PreviewPaceTest's).
    Drag(150, 150, 160, 160, Qt::NoModifier, false); // held down
    EXPECT_TRUE(preview->FullRate()) << "every frame while dragging";
    EXPECT_GT(previewFramesOver(60), 0u);
    QTest::mouseRelease(preview, Qt::LeftButton, {}, ToWidget(160, 160));
    EXPECT_FALSE(preview->FullRate());
    EXPECT_LT(previewFramesOver(60), 40u) << "the low rate again";
}

TEST_F(PreviewTest, AMovedItemSnapsToTheCanvasMiddleWithAGuideUnlessCtrlIsHeld)
{
    // Blue (400 x 300 at 100, 100) dragged so that its middle comes 3 canvas pixels off the canvas's.
    Drag(300, 250, 637, 363, Qt::NoModifier, false);
    EXPECT_EQ(preview->GuideX(), 640.0f);
    EXPECT_EQ(preview->GuideY(), 360.0f);
    const QImage shown = Grab();
    const PreviewFit fit = WaitForFit();
    const int guideX = fit.offsetX + static_cast<int>(std::floor(640 * fit.scale));
    const QColor guide = shown.pixelColor(guideX, fit.offsetY + static_cast<int>(600 * fit.scale));
    EXPECT_TRUE(guide.red() > 200 && guide.green() < 140) << "the guide line is drawn: " << guide.name().toStdString();
    EXPECT_TRUE(IsBlack(shown.pixelColor(guideX + 3, fit.offsetY + static_cast<int>(600 * fit.scale))));
    if (const QByteArray shots = qgetenv("VESK_SCREENSHOT_DIR"); !shots.isEmpty()) {
        shown.save(QString::fromUtf8(shots) + "/snap-guide.png");
    }
    QTest::mouseRelease(preview, Qt::LeftButton, {}, ToWidget(637, 363));
    ExpectPlacement(blue, 440, 210, 1, 1, 0.01f);
    EXPECT_EQ(preview->GuideX(), std::nullopt) << "the guides go with the drag";

    // The same drag with Ctrl lands where the pointer put it.
    Drag(640, 360, 646, 354, Qt::ControlModifier);
    ExpectPlacement(blue, 446, 204, 1, 1, DragTolerance());
    vec2 position;
    obs_sceneitem_get_pos(blue, &position);
    EXPECT_GT(std::fabs(position.x - 440), 3.0f) << "not snapped";
}

TEST_F(PreviewTest, ShiftKeepsTheAspectOfACornerDragAndArrowsNudge)
{
    PickAt(150, 150);
    ASSERT_EQ(preview->SelectedItem(), blue);
    // Bottom-right handle of blue (500, 400) by 100 across and 10 down with Shift: 25 % larger.
    Drag(500, 400, 600, 410, Qt::ShiftModifier);
    ExpectPlacement(blue, 100, 100, 1.25f, 1.25f, DragTolerance());
    // Without Shift the same kind of drag gives up the aspect.
    Drag(600, 287, 650, 287, Qt::ControlModifier); // the right edge's handle
    vec2 scale;
    obs_sceneitem_get_scale(blue, &scale);
    EXPECT_GT(scale.x, scale.y + 0.05f);

    vec2 before, after;
    obs_sceneitem_get_pos(blue, &before);
    Keys(Qt::Key_Right);
    Keys(Qt::Key_Right);
    Keys(Qt::Key_Down, Qt::ShiftModifier);
    obs_sceneitem_get_pos(blue, &after);
    EXPECT_FLOAT_EQ(after.x, before.x + 2);
    EXPECT_FLOAT_EQ(after.y, before.y + 10);
    // The nudges in a row are one step, and the drag before them another.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    vec2 undone;
    obs_sceneitem_get_pos(blue, &undone);
    EXPECT_FLOAT_EQ(undone.x, before.x);
    EXPECT_FLOAT_EQ(undone.y, before.y);
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    obs_sceneitem_get_pos(blue, &after);
    EXPECT_FLOAT_EQ(after.x, before.x + 2);
    EXPECT_FLOAT_EQ(after.y, before.y + 10);
    Keys(Qt::Key_Escape);
    EXPECT_EQ(preview->SelectedItem(), nullptr);
    Keys(Qt::Key_Left); // nothing picked: nothing moves
    obs_sceneitem_get_pos(blue, &before);
    EXPECT_FLOAT_EQ(before.x, after.x);
}

// A hidden item is not in the way: clicks, drags and the hover frame reach what is seen under it,
// and picked through its row it is neither nudged nor removed by keys meant for the preview.
TEST_F(PreviewTest, HiddenItemsAreNeitherPickedNorMovedInThePreview)
{
    obs_sceneitem_set_visible(blue, false);
    PickAt(150, 150);
    EXPECT_EQ(preview->SelectedItem(), red);
    Drag(150, 150, 170, 160, Qt::ControlModifier); // without snapping
    ExpectPlacement(red, 20, 10, 0.5f, 0.5f, DragTolerance());
    ExpectPlacement(blue, 100, 100, 1, 1, 0.01f);

    auto *list = window->findChild<QListWidget *>("SceneItemListWidget");
    list->setCurrentRow(0); // blue's row
    ASSERT_EQ(preview->SelectedItem(), blue);
    preview->setFocus();
    Keys(Qt::Key_Right);
    Keys(Qt::Key_Delete);
    ExpectPlacement(blue, 100, 100, 1, 1, 0.01f);
    EXPECT_NE(obs_scene_find_source(window->Scenes().CurrentScene(), "blue"), nullptr);
}

TEST_F(PreviewTest, DeleteThenUndoBringsTheItemBackAndRedoTakesItAgain)
{
    auto *list = window->findChild<QListWidget *>("SceneItemListWidget");
    obs_scene_t *scene = window->Scenes().CurrentScene();
    const std::vector<std::string> order = SceneOrder(scene);
    PickAt(150, 150);
    Drag(150, 150, 170, 160); // a move before, undone last
    ExpectPlacement(blue, 120, 110, 1, 1, DragTolerance());
    vec2 moved; // where the drag landed, within a pixel of the aim; undo and redo bring back exactly this
    obs_sceneitem_get_pos(blue, &moved);
    EXPECT_EQ(RowNames(list).front(), "blue");
    EXPECT_EQ(list->currentRow(), 0) << "the row shows the item picked in the preview";
    list->setCurrentRow(1);
    EXPECT_EQ(preview->SelectedItem(), red) << "and the preview the item picked on its row";
    PickAt(150, 150);

    Keys(Qt::Key_Delete);
    EXPECT_EQ(preview->SelectedItem(), nullptr);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"red"}));
    EXPECT_EQ(obs_scene_find_source(scene, "blue"), nullptr);

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    obs_sceneitem_t *back = obs_scene_find_source(scene, "blue");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(SceneOrder(scene), order) << "in its place among the others";
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"blue", "red"}));
    ExpectPlacement(back, moved.x, moved.y, 1, 1, 0.01f);
    const ObsData settings(obs_source_get_settings(obs_sceneitem_get_source(back)));
    EXPECT_EQ(obs_data_get_int(settings.Get(), "color"), 0xFFFF0000);
    EXPECT_EQ(obs_data_get_int(settings.Get(), "width"), 400);

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier); // the move
    ExpectPlacement(back, 100, 100, 1, 1, 0.01f);
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier); // the move again
    ExpectPlacement(back, moved.x, moved.y, 1, 1, 0.01f);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // the removal again
    EXPECT_EQ(obs_scene_find_source(scene, "blue"), nullptr);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_NE(obs_scene_find_source(scene, "blue"), nullptr) << "a second time, under a new id";
    ExpectPlacement(obs_scene_find_source(scene, "blue"), moved.x, moved.y, 1, 1, 0.01f);

    // Visibility and order from the rows are steps too.
    const qint64 visible = RowButton(list, 1, "VisibilityButton")->icon().cacheKey();
    QTest::mouseClick(RowButton(list, 1, "VisibilityButton"), Qt::LeftButton);
    EXPECT_FALSE(obs_sceneitem_visible(red));
    EXPECT_NE(RowButton(list, 1, "VisibilityButton")->icon().cacheKey(), visible) << "the hidden picture";
    QTest::mouseClick(RowButton(list, 0, "ArrowDownButton"), Qt::LeftButton);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"red", "blue"}));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"blue", "red"}));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(obs_sceneitem_visible(red));
}

// A preset of another size keeps every scene's layout relative to the picture, undo steps
// included, and the way back returns every item to its place.
TEST_F(PreviewTest, APresetOfAnotherSizeKeepsTheLayoutOfEveryScene)
{
    auto *tabs = window->findChild<QTabWidget *>("SceneTabWidget");
    tabs->setCurrentIndex(2);
    obs_sceneitem_t *green = AddColour("green", 0xFF00FF00, 200, 100, 640, 360, 2.0f);
    obs_sceneitem_set_rot(green, 30);
    tabs->setCurrentIndex(0);
    PickAt(150, 150);
    Keys(Qt::Key_Right); // a step of place: blue from (100, 100) to (101, 100)

    struct Place {
        float x, y, scaleX, scaleY, rotation;
    };
    const auto places = [&] {
        std::vector<Place> all;
        for (int index = 0; index < SceneModel::SceneCount; ++index) {
            for (const ObsSceneItem &item : ItemsOf(window->Scenes().Scene(index))) {
                if (!SceneModel::IsWatermark(obs_sceneitem_get_source(item.Get()))) {
                    vec2 position, scale;
                    obs_sceneitem_get_pos(item.Get(), &position);
                    obs_sceneitem_get_scale(item.Get(), &scale);
                    all.push_back({position.x, position.y, scale.x, scale.y, obs_sceneitem_get_rot(item.Get())});
                }
            }
        }
        return all;
    };
    const auto choosePreset = [&](int preset) {
        const auto answer = WhenModalShown([preset](QWidget *frame) {
            QWidget *settings = frame->findChild<QWidget *>("VeskLiveSettingsWindow");
            settings->findChild<QComboBox *>("StreamQualityComboBox")->setCurrentIndex(preset);
            Click(settings, "OkButton");
        });
        QTest::mouseClick(window->findChild<QPushButton *>("LiveSettingsButton"), Qt::LeftButton);
    };
    const std::vector<Place> before = places();
    ASSERT_EQ(before.size(), 3u);

    choosePreset(0); // 1920 × 1080
    obs_video_info video{};
    ASSERT_TRUE(obs_get_video_info(&video));
    ASSERT_EQ(video.base_width, 1920u);
    ExpectPlacement(red, 0, 0, 0.75f, 0.75f, 0.01f);
    ExpectPlacement(blue, 151.5f, 150, 1.5f, 1.5f, 0.01f);
    ExpectPlacement(green, 960, 540, 3, 3, 0.01f);
    EXPECT_FLOAT_EQ(obs_sceneitem_get_rot(green), 30);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    ExpectPlacement(blue, 150, 150, 1.5f, 1.5f, 0.01f); // the undone nudge at the new size
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);

    choosePreset(2); // 1280 × 720 again
    const std::vector<Place> after = places();
    ASSERT_EQ(after.size(), before.size());
    for (size_t index = 0; index < before.size(); ++index) {
        EXPECT_NEAR(after[index].x, before[index].x, 1.0f) << index;
        EXPECT_NEAR(after[index].y, before[index].y, 1.0f) << index;
        EXPECT_NEAR(after[index].scaleX, before[index].scaleX, 0.001f) << index;
        EXPECT_NEAR(after[index].scaleY, before[index].scaleY, 0.001f) << index;
        EXPECT_FLOAT_EQ(after[index].rotation, before[index].rotation) << index;
    }
}

// A region smaller than the canvas keeps its size: the fit of new items looks at what the item
// shows (the cut), not at the whole monitor it is cut from.
TEST_F(PreviewTest, ASmallScreenRegionIsNotBlownUp)
{
    window->AddScreenRegionSource(CaptureRegion{10, 20, 300, 200});
    obs_scene_t *scene = window->Scenes().CurrentScene();
    obs_sceneitem_t *region = nullptr;
    for (const ObsSceneItem &item : ItemsOf(scene)) {
        if (SourceKindOf(obs_sceneitem_get_source(item.Get())) == SourceKind::ScreenRegion) {
            region = item.Get(); // the scene holds it
        }
    }
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return obs_source_get_width(obs_sceneitem_get_source(region)) == 300; }, 5000));
    // A full-screen capture added now is fitted after the region's size was looked at.
    QTest::mouseClick(window->findChild<QToolButton *>("FullScreenAssetButton"), Qt::LeftButton);
    obs_sceneitem_t *capture = obs_scene_find_source(scene, "全屏 1");
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            vec2 scale;
            obs_sceneitem_get_scale(capture, &scale);
            return scale.x < 0.9f;
        },
        5000));
    ExpectPlacement(region, 0, 0, 1, 1, 0.01f);
}

TEST_F(PreviewTest, TheItemMenuFitsAFullScreenCaptureToTheCanvas)
{
    // The screen under test is 1920 x 1080: the new capture is fitted once it reports its size.
    QTest::mouseClick(window->findChild<QToolButton *>("FullScreenAssetButton"), Qt::LeftButton);
    obs_scene_t *scene = window->Scenes().CurrentScene();
    obs_sceneitem_t *capture = obs_scene_find_source(scene, "全屏 1");
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            vec2 scale;
            obs_sceneitem_get_scale(capture, &scale);
            return scale.x < 0.9f;
        },
        5000));
    ExpectPlacement(capture, 0, 0, 2.0f / 3, 2.0f / 3, 0.01f);

    ChooseFromMenu(640, 360, QStringLiteral("原始大小"));
    ExpectPlacement(capture, -320, -180, 1, 1, 0.01f);
    ChooseFromMenu(640, 360, QStringLiteral("适应画面"));
    ExpectPlacement(capture, 0, 0, 2.0f / 3, 2.0f / 3, 0.01f);
    ChooseFromMenu(640, 360, QStringLiteral("水平翻转"));
    ExpectPlacement(capture, 1280, 0, -2.0f / 3, 2.0f / 3, 0.01f);
    ChooseFromMenu(640, 360, QStringLiteral("顺时针旋转 90°"));
    EXPECT_FLOAT_EQ(obs_sceneitem_get_rot(capture), 90.0f);
    if (const QByteArray shots = qgetenv("VESK_SCREENSHOT_DIR"); !shots.isEmpty()) {
        Grab().save(QString::fromUtf8(shots) + "/turned-item.png"); // picked, with its handles
    }
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    ExpectPlacement(capture, 0, 0, 2.0f / 3, 2.0f / 3, 0.01f);
    EXPECT_FLOAT_EQ(obs_sceneitem_get_rot(capture), 0.0f);

    // The menu as it shows.
    QTest::mousePress(preview, Qt::RightButton, {}, ToWidget(640, 360));
    QMenu *menu = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 5000));
    EXPECT_EQ(menu->actions().size(), 11);
    if (const QByteArray shots = qgetenv("VESK_SCREENSHOT_DIR"); !shots.isEmpty()) {
        menu->grab().save(QString::fromUtf8(shots) + "/item-menu.png");
    }
    menu->close();
}

TEST_F(PreviewTest, ScenesComeBackAfterARestartAndAnUnreadableDocumentIsKeptAside)
{
    // A text, an image, a full-screen and a region capture, moved, flipped, turned, one hidden.
    SceneModel &scenes = window->Scenes();
    const ObsData textSettings(obs_data_create());
    obs_data_set_string(textSettings.Get(), "text", "维斯克");
    const std::string textName = scenes.MakeSourceName(SourceKind::Text);
    const ObsSource text =
        ObsSource::Adopt(obs_source_create(TextSourceId, textName.c_str(), textSettings.Get(), nullptr));
    const ObsSceneItem textItem = scenes.AddToCurrentScene(text.Get());
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const std::string picturePath = folder / "picture.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(picturePath)));
    const ObsData imageSettings(obs_data_create());
    obs_data_set_string(imageSettings.Get(), "file", picturePath.c_str());
    const std::string imageName = scenes.MakeSourceName(SourceKind::Image);
    const ObsSource image =
        ObsSource::Adopt(obs_source_create("image_source", imageName.c_str(), imageSettings.Get(), nullptr));
    const ObsSceneItem imageItem = scenes.AddToCurrentScene(image.Get());
    QTest::mouseClick(window->findChild<QToolButton *>("FullScreenAssetButton"), Qt::LeftButton);
    window->AddScreenRegionSource(CaptureRegion{10, 20, 300, 200});
    obs_scene_t *scene = scenes.CurrentScene();
    const vec2 moved{{{333, 44}}};
    obs_sceneitem_set_pos(textItem.Get(), &moved);
    obs_sceneitem_set_rot(textItem.Get(), 90);
    const vec2 flipped{{{-1.5f, 0.5f}}};
    obs_sceneitem_set_scale(imageItem.Get(), &flipped);
    obs_sceneitem_set_visible(obs_scene_find_source(scene, "截屏 1"), false);
    obs_sceneitem_set_order(imageItem.Get(), OBS_ORDER_MOVE_BOTTOM);

    // Everything but the watermark, bottom first, as libobs has it.
    const auto describe = [](obs_scene_t *of) {
        std::vector<std::string> items;
        obs_scene_enum_items(
            of,
            [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
                obs_source_t *source = obs_sceneitem_get_source(item);
                if (!SceneModel::IsWatermark(source)) {
                    const ObsData place = SaveItemPlace(item);
                    const ObsData settings(obs_source_get_settings(source));
                    const ObsData filters(obs_data_create());
                    obs_source_enum_filters(
                        source,
                        [](obs_source_t *, obs_source_t *filter, void *param) {
                            const ObsData filterSettings(obs_source_get_settings(filter));
                            obs_data_set_obj(static_cast<obs_data_t *>(param), obs_source_get_name(filter),
                                             filterSettings.Get());
                        },
                        filters.Get());
                    // Keys sorted: libobs 30 writes a restored source's settings in another order.
                    const auto sorted = [](obs_data_t *data) {
                        return QJsonDocument::fromJson(obs_data_get_json(data))
                            .toJson(QJsonDocument::Compact)
                            .toStdString();
                    };
                    static_cast<std::vector<std::string> *>(param)->push_back(
                        std::string(obs_source_get_name(source)) + " " + obs_source_get_id(source) + " " +
                        sorted(place.Get()) + sorted(settings.Get()) + sorted(filters.Get()));
                }
                return true;
            },
            &items);
        return items;
    };
    const std::vector<std::string> before = describe(scene);
    ASSERT_EQ(before.size(), 6u) << "red and blue of every test, and the four";

    // Exit and start again on the same UserData; the picture's file has gone meanwhile (the item
    // comes back all the same and shows nothing).
    window.reset();
    std::filesystem::remove(picturePath);
    ASSERT_TRUE(std::filesystem::exists(folder / "UserData/Scenes"));
    window =
        std::make_unique<VeskLiveMainWindow>(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window->show();
    EXPECT_EQ(describe(window->Scenes().CurrentScene()), before);
    EXPECT_EQ(window->Scenes().MakeSourceName(SourceKind::Text), "文本 2") << "counters go on";
    EXPECT_EQ(window->Scenes().MakeSourceName(SourceKind::FullScreen), "全屏 2");
    EXPECT_EQ(RowNames(window->findChild<QListWidget *>("SceneItemListWidget")).size(), 6u);

    // A document that cannot be read: an empty start, the file kept, the status line says so.
    window.reset();
    const std::string garbage = "{\"scenes\": [ this is not JSON";
    std::ofstream(folder / "UserData/Scenes") << garbage;
    window =
        std::make_unique<VeskLiveMainWindow>(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window->show();
    EXPECT_TRUE(describe(window->Scenes().CurrentScene()).empty());
    EXPECT_TRUE(window->findChild<QLabel *>("StatusLabel")->text().contains(QStringLiteral("场景文件无法读取")))
        << window->findChild<QLabel *>("StatusLabel")->text().toStdString();
    std::ifstream kept(folder / "UserData/Scenes.unreadable");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);
}

VESK_OBS_TEST_MAIN()

// Switching scenes back and forth through a long show leaves no widgets or objects behind: the rows
// of the scene shown are made again, the old ones go.
TEST_F(PreviewTest, SceneSwitchesLeaveNothingBehind)
{
    auto *tabs = window->findChild<QTabWidget *>("SceneTabWidget");
    tabs->setCurrentIndex(1);
    AddColour("green", 0xFF00FF00, 200, 100, 640, 360, 1.0f);
    const auto cycle = [&] {
        for (int index : {1, 2, 0}) {
            tabs->setCurrentIndex(index);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto objects = [&] { return window->findChildren<QObject *>().size(); };
    cycle();
    const qsizetype widgets = QApplication::allWidgets().size();
    const qsizetype children = objects();
    for (int round = 0; round < 30; ++round) {
        cycle();
    }
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_EQ(objects(), children);
}
