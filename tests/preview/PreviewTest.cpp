// The real preview under Xvfb: libobs draws into the widget, synthetic mouse events pick, move and
// resize items.
#include "config/ConfigurationStore.h"
#include "preview/PreviewGeometry.h"
#include "preview/VeskLiveStreamingPresenterWindow.h"
#include "ui/VeskLiveMainWindow.h"

#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

namespace {

class PreviewTest : public ::testing::Test {
protected:
    PreviewTest() : platform({"preview-token"}) {}

    void SetUp() override
    {
        ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
        ConfigurationStore &store = ConfigurationStore::Instance();
        store.Token = "preview-token";
        store.StreamingConfigurationIndex = 2; // a 1280 × 720 canvas
        store.EnableWatermark = true;
        store.WatermarkPosition = 1; // top right: (1144, 32) to (1248, 64)
        ResetVideo(1280, 720, 30, 1);
        window = std::make_unique<VeskLiveMainWindow>(platform.session,
                                                      QString::fromStdString(platform.simulator.SiteOrigin()));
        window->resize(1200, 700);
        window->show();
        preview = window->findChild<VeskLiveStreamingPresenterWindow *>("StreamingPresenter");
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->HasDisplay(); }, 5000));
        red = AddColour("red", 0xFF0000FF, 1280, 720, 0, 0, 0.5f);
        blue = AddColour("blue", 0xFFFF0000, 400, 300, 100, 100, 1.0f);
        WaitForFit();
    }

    void TearDown() override
    {
        window.reset();
    }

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
        window->RebuildSceneItemList();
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
                return preview->PreviewScale() == fit.scale && preview->PreviewOffset() == QPoint(fit.offsetX, fit.offsetY);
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

    void Drag(float fromX, float fromY, float toX, float toY)
    {
        QTest::mousePress(preview, Qt::LeftButton, {}, ToWidget(fromX, fromY));
        QMouseEvent move(QEvent::MouseMove, ToWidget(toX, toY), preview->mapToGlobal(ToWidget(toX, toY)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(preview, &move);
        QTest::mouseRelease(preview, Qt::LeftButton, {}, ToWidget(toX, toY));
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
        QTest::qWait(200); // a few frames
        return QGuiApplication::primaryScreen()->grabWindow(preview->winId()).toImage();
    }

    TemporaryFolder folder;
    SimulatedPlatform platform;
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

TEST_F(PreviewTest, BarsAndTheFrameAtTwoWidgetSizes)
{
    QTest::mousePress(preview, Qt::LeftButton, {}, ToWidget(150, 150));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, ToWidget(150, 150));
    ASSERT_EQ(preview->SelectedItem(), blue);

    for (const QSize size : {QSize(1400, 640), QSize(700, 900)}) {
        window->resize(size);
        QTest::qWait(300);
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
        EXPECT_TRUE(IsYellow(image.pixelColor(left + 1, middleY))) << image.pixelColor(left + 1, middleY).name().toStdString();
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
    QTest::qWait(50);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"red", "blue"}));
    EXPECT_EQ(SceneOrder(scene), (std::vector<std::string>{watermark, "red", "blue"}));

    // Up on the first row moves it above the watermark for a moment; the rebuild puts it back.
    QTest::mouseClick(RowButton(list, 0, "ArrowUpButton"), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(SceneOrder(scene), (std::vector<std::string>{watermark, "red", "blue"}));
    QTest::mouseClick(RowButton(list, 1, "ArrowUpButton"), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"blue", "red"}));

    // Hiding keeps the row with only its name and visibility button.
    QTest::mouseClick(RowButton(list, 1, "VisibilityButton"), Qt::LeftButton);
    EXPECT_FALSE(obs_sceneitem_visible(red));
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
    QTest::qWait(50);
    EXPECT_EQ(preview->SelectedItem(), nullptr);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"red"}));
    EXPECT_EQ(SceneOrder(scene), (std::vector<std::string>{watermark, "red"}));
}

TEST_F(PreviewTest, NothingIsDrawnWhileTheWindowIsHidden)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->Drawing(); }, 5000));
    window->hide(); // as hidden to the notification area
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->Drawing(); }, 5000));
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->Drawing(); }, 5000)) << "at once when shown again";
}

VESK_OBS_TEST_MAIN()
