// The source editors on the real libobs pipeline, opened as the program opens them: from the
// asset buttons of the main window (adding) and on existing sources (editing).
#include "GuiTestSupport.h"
#include "ObsTestEnvironment.h"
#include "config/ConfigurationStore.h"
#include "editors/SourceKindOffers.h"
#include "media/MediaPipeline.h"
#include "media/ObsHandles.h"
#include "platform/AtomicFile.h"
#include "platform/X11Windows.h"
#include "preview/VeskLiveStreamingPresenterWindow.h"
#include "scenes/PreviewGeometry.h"
#include "scenes/SourceKinds.h"
#include "sources/TextSource.h"
#include "sources/WindowCaptureSource.h"
#include "support/AnySource.h"
#include "ui/ItemMenu.h"
#include "ui/VeskLiveMainWindow.h"
#include "widgets/HostedDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Each test works on a signed-in main window whose preview has its display. AddThrough and Edit
// open an editor by clicking and hand it to a callback that fills it in and closes it; what was
// stored is then read from the libobs source, and what is shown from the preview's pixels.
class SourceEditorsTest : public SignedInTest {
protected:
    SourceEditorsTest() : SignedInTest("editor-token") {}

    void SetUp() override
    {
        // Set before the window opens. A watermark in the picture could change the pixels that
        // tests read.
        Configure().EnableWatermark = false;
        window = OpenWindow();
        // The capture tests place their own windows at y 700, below this rectangle, so they do not
        // cover the preview that Programme grabs.
        window->setGeometry(0, 0, 1200, 700);
        preview = window->findChild<VeskLiveStreamingPresenterWindow *>("StreamingPresenter");
        // googletest skips the test body after a fatal failure in SetUp, so no test runs on a
        // preview without a display.
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->HasDisplay(); }, 5000));
    }

    void TearDown() override { window.reset(); }

    // Clicks an asset button; the handler gets the editor inside its frame.
    void AddThrough(const char *button, const std::function<void(QWidget *)> &handler)
    {
        // The callback is armed before the click and kept in a local while the click is handled.
        // It has to close the editor itself, with OK or Cancel, also after an OK that was refused.
        const auto answer = WhenModalShown([handler](QWidget *frame) { handler(Editor(frame)); });
        QTest::mouseClick(window->findChild<QToolButton *>(button), Qt::LeftButton);
    }

    // Opens the editor of an existing source with the settings button of its row.
    void Edit(obs_source_t *source, const std::function<void(QWidget *)> &handler)
    {
        // The row is found by its label, which shows the source's name. The loop does not stop at
        // the first match, so with equal names the last row would be opened.
        auto *list = window->findChild<QListWidget *>("SceneItemListWidget");
        QPushButton *settings = nullptr;
        for (int row = 0; row < list->count(); ++row) {
            QWidget *entry = list->itemWidget(list->item(row));
            if (entry->findChild<QLabel *>("DescriptionLabel")->text() ==
                QString::fromUtf8(obs_source_get_name(source))) {
                settings = entry->findChild<QPushButton *>("SettingButton");
            }
        }
        // This leaves only Edit, not the test that called it: the callback then never runs, and
        // the caller goes on. Callers start their results at values an editor cannot show, such as
        // -1, so that this does not pass unnoticed.
        ASSERT_NE(settings, nullptr) << obs_source_get_name(source);
        const auto answer = WhenModalShown([handler](QWidget *frame) { handler(Editor(frame)); });
        QTest::mouseClick(settings, Qt::LeftButton);
    }

    // The frame holds the editor among other widgets, and the editor is known by its object name.
    // The first descendant whose name starts with VeskLive is taken, so a parent is found before
    // its own children.
    static QWidget *Editor(QWidget *frame)
    {
        for (QWidget *child : frame->findChildren<QWidget *>()) {
            if (child->objectName().startsWith("VeskLive")) {
                return child;
            }
        }
        return nullptr;
    }

    std::vector<std::string> Rows() { return RowNames(window->findChild<QListWidget *>("SceneItemListWidget")); }

    // The handle is empty when no source of that name is alive, which tests use to show that a
    // cancelled source was released.
    static ObsSource Source(const char *name) { return AnySourceNamed(name); }

    // libobs hands out the source's own settings object and not a copy, so a handle fetched
    // earlier also shows later changes. A test that compares before and after has to keep text.
    static ObsData Settings(const ObsSource &source) { return ObsData(obs_source_get_settings(source.Get())); }

    // What the preview shows, after a few frames.
    QImage Programme()
    {
        // This is EXPECT and not ASSERT because a fatal assertion can only be used in a function
        // that returns void.
        EXPECT_TRUE(WaitForPreviewFrames(preview));
        return QGuiApplication::primaryScreen()->grabWindow(preview->winId()).toImage();
    }

    // Where a canvas point is in the preview's picture.
    QPoint OnScreen(float x, float y) const
    {
        const QPoint offset = preview->PreviewOffset();
        // Scales first and then adds the offset of the picture inside the widget. With a scale of
        // 0.5 and an offset of (10, 20), canvas point (150, 100) lies at (85, 70).
        return QPoint(static_cast<int>(std::lround(x * preview->PreviewScale() + offset.x())),
                      static_cast<int>(std::lround(y * preview->PreviewScale() + offset.y())));
    }

    std::unique_ptr<VeskLiveMainWindow> window;
    // Belongs to the window and is looked up once, in SetUp. After a test replaces the window this
    // pointer is stale, and Programme and OnScreen may not be called.
    VeskLiveStreamingPresenterWindow *preview = nullptr;
};

} // namespace

// Every kind offered has its button in the window, and an editor exactly when it is added through
// one.
TEST_F(SourceEditorsTest, EveryKindOfferedHasItsButtonAndAnEditorWhereItIsAddedThroughOne)
{
    // The loop runs over the program's own table, so a kind added there is checked without a
    // change here.
    for (const SourceKindOffer &offer : SourceKindOffers()) {
        SCOPED_TRACE(offer.buttonName);
        EXPECT_NE(window->findChild<QToolButton *>(QLatin1String(offer.buttonName)), nullptr);
        EXPECT_EQ(offer.way == SourceKindOffer::Way::Editor, offer.makeEditor != nullptr);
    }
}

TEST_F(SourceEditorsTest, ImageOpacityIsBakedIntoANewPicture)
{
    // The format has no alpha channel, so any transparency in the stored picture comes from the
    // editor.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 10, 10));
    const std::string chosen = folder / "图片.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(chosen)));

    AddThrough("ImageAssetButton", [&](QWidget *editor) {
        EXPECT_EQ(editor->findChild<QSlider *>("TransparentSettingSlider")->value(), 100);
        editor->findChild<QLineEdit *>("ImageSettingLineEdit")->setText(QString::fromStdString(chosen));
        editor->findChild<QSlider *>("TransparentSettingSlider")->setValue(40);
        EXPECT_EQ(editor->findChild<QLabel *>("TransparentSettingIndicatorLabel")->text(), "100")
            << "only dragging moves the number";
        Click(editor, "OkButton");
    });
    ASSERT_EQ(Rows(), std::vector<std::string>{"图像 1"});
    const ObsSource image = Source("图像 1");
    const ObsData settings = Settings(image);
    const std::string baked = obs_data_get_string(settings.Get(), "file");
    // The source points at a new file in the asset folder, and the picture that was chosen stays
    // as it is.
    EXPECT_EQ(std::filesystem::path(baked).parent_path(), std::filesystem::path(folder / "UserData/AssetStorage"));
    const QImage bakedImage(QString::fromStdString(baked));
    ASSERT_EQ(bakedImage.size(), QSize(40, 30));
    // 255 * 40 / 100 = 102, with one step of room for rounding.
    EXPECT_NEAR(bakedImage.pixelColor(5, 5).alpha(), 102, 1) << "40 % of 255";
    EXPECT_NEAR(bakedImage.pixelColor(5, 5).red(), 200, 2);
    // The percentage is stored beside the baked file, since the slider could not be set from the
    // picture alone when the editor is opened again.
    EXPECT_EQ(obs_data_get_int(settings.Get(), "VeskLive.ImageSourceOpacity"), 40);
    // The width is 0 until the source has loaded the picture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return obs_source_get_width(image.Get()) == 40; }, 3000));

    QString shownFile, shownNumber;
    int shownValue = -1;
    Edit(image.Get(), [&](QWidget *editor) {
        shownFile = editor->findChild<QLineEdit *>("ImageSettingLineEdit")->text();
        shownValue = editor->findChild<QSlider *>("TransparentSettingSlider")->value();
        shownNumber = editor->findChild<QLabel *>("TransparentSettingIndicatorLabel")->text();
        // The slider is moved before cancelling, so that an editor which baked or stored anything
        // on a mere change would be caught by the last check.
        editor->findChild<QSlider *>("TransparentSettingSlider")->setValue(90);
        Click(editor, "CancelButton");
    });
    EXPECT_EQ(shownFile.toStdString(), chosen);
    EXPECT_EQ(shownValue, 40);
    EXPECT_EQ(shownNumber, "40");
    EXPECT_EQ(std::string(obs_data_get_string(Settings(image).Get(), "file")), baked) << "cancel writes nothing";
}

TEST_F(SourceEditorsTest, CancelWhenAddingLeavesTheSceneAndAnEmptyStreamAddressIsAccepted)
{
    AddThrough("ImageAssetButton", [](QWidget *editor) { Click(editor, "CancelButton"); });
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(Source("图像 1")) << "the cancelled source was released";

    AddThrough("StreamAssetButton", [](QWidget *editor) {
        EXPECT_EQ(editor->findChild<QLineEdit *>("StreamUrlLineEdit")->placeholderText(),
                  "请输入视频流URL，一般以rtmp或http开头");
        Click(editor, "OkButton");
    });
    ASSERT_EQ(Rows(), std::vector<std::string>{"网络视频源 1"});
    const ObsData stream = Settings(Source("网络视频源 1"));
    // Reading a missing string also gives an empty one, so only this check shows that the editor
    // really stored the empty address.
    EXPECT_TRUE(obs_data_has_user_value(stream.Get(), "input"));
    EXPECT_STREQ(obs_data_get_string(stream.Get(), "input"), "");
    EXPECT_FALSE(obs_data_get_bool(stream.Get(), "is_local_file"));
    EXPECT_TRUE(obs_data_get_bool(stream.Get(), "looping"));
    EXPECT_EQ(SourceKindOf(Source("网络视频源 1").Get()), SourceKind::NetworkStream);

    // These machines have no camera: empty lists, the editor says so, and OK adds nothing.
    bool stayedOpen = false;
    QString hint;
    AddThrough("CameraAssetButton", [&](QWidget *editor) {
        EXPECT_EQ(editor->findChild<QComboBox *>("DeviceSelectionComboBox")->count(), 0);
        EXPECT_EQ(editor->findChild<QComboBox *>("OutputResolutionComboBox")->count(), 0);
        editor->findChild<QCheckBox *>("HorizontalFlipCheckBox")->setChecked(true);
        Click(editor, "ResetToDefaultPushButton");
        // The box was ticked just before, so the reset has something to undo.
        EXPECT_FALSE(editor->findChild<QCheckBox *>("HorizontalFlipCheckBox")->isChecked());
        const auto *line = editor->findChild<QLabel *>("CameraHintLabel");
        EXPECT_TRUE(line->isVisibleTo(editor));
        // The text is copied here because the label belongs to the editor, which is closed when
        // the callback is done.
        hint = line->text();
        Click(editor, "OkButton");
        // Taken between the two clicks: an editor that is still visible after OK has refused, and
        // only Cancel closes it.
        stayedOpen = editor->window()->isVisible();
        Click(editor, "CancelButton");
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(hint.startsWith(QStringLiteral("没有找到摄像头"))) << hint.toStdString();
    EXPECT_FALSE(Source("摄像头 1"));
    EXPECT_EQ(Rows(), std::vector<std::string>{"网络视频源 1"});
}

// "确定" without a picture adds nothing: the editor stays and says what is missing.
TEST_F(SourceEditorsTest, AnImageWithoutAPictureIsNotAdded)
{
    // The name ends like a picture's while the content is text, so the file has to be judged by
    // what is in it.
    const std::string notAPicture = folder / "notes.png";
    std::ofstream(notAPicture) << "not a picture";
    std::vector<QString> hints;
    bool stayedOpen = true;
    AddThrough("ImageAssetButton", [&](QWidget *editor) {
        const auto *line = editor->findChild<QLabel *>("ImageHintLabel");
        EXPECT_FALSE(line->isVisibleTo(editor));
        Click(editor, "OkButton");
        // A hint counts only while it is shown; a hidden label with text in it is recorded as
        // empty. The first OK is clicked without a path and the second with the unreadable file,
        // which gives the two hints compared below.
        hints.push_back(line->isVisibleTo(editor) ? line->text() : QString());
        editor->findChild<QLineEdit *>("ImageSettingLineEdit")->setText(QString::fromStdString(notAPicture));
        Click(editor, "OkButton");
        hints.push_back(line->isVisibleTo(editor) ? line->text() : QString());
        stayedOpen = editor->window()->isVisible();
        Click(editor, "CancelButton");
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(hints, (std::vector<QString>{QStringLiteral("请选择一个图片文件"),
                                           QStringLiteral("无法读取这个图片文件，请选择其他图片")}));
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(Source("图像 1"));
}

// What a desktop may hold where a picture or a video should be (a FIFO, a device, a huge file) is
// refused with a line, never read: the editor stays responsive and adds nothing.
TEST_F(SourceEditorsTest, AFifoADeviceOrAHugeFileIsRefusedByTheEditors)
{
    // Opening a FIFO for reading waits until somebody opens it for writing, and nobody does here.
    // An editor that tried would hang together with the test.
    const std::string fifo = folder / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = folder / "huge.png";
    std::ofstream(sparse).close();
    ASSERT_EQ(truncate(sparse.c_str(), off_t{1} << 30), 0); // 1 GiB that takes no disk
    struct Case {
        const char *button, *field, *hintLabel;
        std::string path;
        QString hint;
    };
    // The huge file is tried on the picture editor only, whose limit is 256 MB; the video rows
    // hold the two paths that are not regular files.
    const Case cases[] = {
        {"ImageAssetButton", "ImageSettingLineEdit", "ImageHintLabel", fifo, "这不是一个普通文件，请选择图片文件"},
        {"ImageAssetButton", "ImageSettingLineEdit", "ImageHintLabel", "/dev/zero",
         "这不是一个普通文件，请选择图片文件"},
        {"ImageAssetButton", "ImageSettingLineEdit", "ImageHintLabel", sparse,
         "图片文件过大（超过 256 MB），请选择其他图片"},
        {"VideoAssetButton", "VideoSettingLineEdit", "VideoHintLabel", fifo, "这不是一个普通文件，请选择视频文件"},
        {"VideoAssetButton", "VideoSettingLineEdit", "VideoHintLabel", "/dev/zero",
         "这不是一个普通文件，请选择视频文件"},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(std::string(entry.button) + " " + entry.path);
        QString hint;
        bool stayedOpen = false;
        AddThrough(entry.button, [&](QWidget *editor) {
            editor->findChild<QLineEdit *>(entry.field)->setText(QString::fromStdString(entry.path));
            Click(editor, "OkButton");
            const auto *line = editor->findChild<QLabel *>(entry.hintLabel);
            // The hint is read after OK and before Cancel, while the refusal is on screen.
            hint = line->isVisibleTo(editor) ? line->text() : QString();
            stayedOpen = editor->window()->isVisible();
            Click(editor, "CancelButton");
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(hint, entry.hint);
        EXPECT_TRUE(Rows().empty());
    }
}

TEST_F(SourceEditorsTest, AVideoFilePlaysInTheProgramme)
{
    const std::string video = folder / "clip.mp4";
    // Needs the ffmpeg program on the machine. It makes two seconds of a 320 by 240 test picture,
    // and the single quotes keep the shell from splitting the path.
    ASSERT_EQ(
        std::system(
            ("ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -t 2 -pix_fmt yuv420p '" + video + "'").c_str()),
        0);
    // The editor takes this preference over into the new source. It is off again before the
    // settings are read below, so hw_decode being true there comes from the moment of adding.
    ConfigurationStore::Instance().EnableHardwareVideoDecoding = true;
    AddThrough("VideoAssetButton", [&](QWidget *editor) {
        editor->findChild<QLineEdit *>("VideoSettingLineEdit")->setText(QString::fromStdString(video));
        Click(editor, "OkButton");
    });
    ConfigurationStore::Instance().EnableHardwareVideoDecoding = false; // later changes do not reach it
    const ObsSource source = Source("视频 1");
    ASSERT_TRUE(source);
    const ObsData settings = Settings(source);
    EXPECT_EQ(std::string(obs_data_get_string(settings.Get(), "local_file")), video);
    EXPECT_TRUE(obs_data_get_bool(settings.Get(), "is_local_file"));
    EXPECT_TRUE(obs_data_get_bool(settings.Get(), "looping"));
    EXPECT_TRUE(obs_data_get_bool(settings.Get(), "hw_decode"));
    // A width of 320 can only come from a decoded frame, as the editor was given nothing but a
    // path.
    EXPECT_TRUE(QTest::qWaitFor([&] { return obs_source_get_width(source.Get()) == 320; }, 10000))
        << "the file is decoded";
    EXPECT_EQ(obs_source_get_height(source.Get()), 240u);
}

// The keys a source holds as its own (not libobs's defaults).
std::set<std::string> UserKeys(obs_data_t *settings)
{
    std::set<std::string> keys;
    // obs_data_item_next releases the item it leaves and sets the pointer to null after the last
    // one, so nothing is left to release when the loop runs to its end. Leaving the loop early
    // would need a release.
    for (obs_data_item_t *item = obs_data_first(settings); item != nullptr; obs_data_item_next(&item)) {
        // Defaults are listed among the items too; without this condition each set would also hold
        // keys the editor never wrote.
        if (obs_data_item_has_user_value(item)) {
            keys.insert(obs_data_item_get_name(item));
        }
    }
    return keys;
}

TEST_F(SourceEditorsTest, EachEditorWritesItsOwnKeysShowsThemAgainAndCancelWritesNothing)
{
    struct Case {
        const char *button;
        const char *name;
        const char *field; // the control that shows the stored choice
        QString entered;   // typed into a line edit; empty: the first entry of a combo box
        std::set<std::string> keys;
    };
    // Each row adds a different kind, so each name gets the number 1 though the earlier sources
    // stay in the scene. The video path names no file and is accepted all the same: the refusals
    // are for files that exist and cannot be used.
    const Case cases[] = {
        {"VideoAssetButton",
         "视频 1",
         "VideoSettingLineEdit",
         "/nowhere/clip.mp4",
         {"local_file", "is_local_file", "looping", "hw_decode"}},
        {"StreamAssetButton",
         "网络视频源 1",
         "StreamUrlLineEdit",
         "rtmp://127.0.0.1/live/abc",
         {"input", "is_local_file", "looping"}},
        // Window and game captures are created showing the pointer or not as the settings say.
        {"WindowAssetButton", "窗口 1", "WindowSelectionComboBox", "", {"show_cursor", "capture_window"}},
        {"GameAssetButton",
         "游戏 1",
         "ProcessSelectionComboBox",
         "",
         {"show_cursor", "capture_window", "capture_mode"}},
    };
    // Tries the name as a line edit first and otherwise takes it for a combo box, so a row only
    // has to name its control.
    const auto shown = [](QWidget *editor, const char *field) {
        if (auto *edit = editor->findChild<QLineEdit *>(field)) {
            return edit->text();
        }
        return editor->findChild<QComboBox *>(field)->currentText();
    };
    for (const Case &entry : cases) {
        QString chosen;
        AddThrough(entry.button, [&](QWidget *editor) {
            if (!entry.entered.isEmpty()) {
                editor->findChild<QLineEdit *>(entry.field)->setText(entry.entered);
            }
            // Read before OK, because this is what the editor has to show when it is opened again.
            // With nothing entered it is the entry the combo box stands on by itself.
            chosen = shown(editor, entry.field);
            Click(editor, "OkButton");
        });
        const ObsSource source = Source(entry.name);
        ASSERT_TRUE(source) << entry.name;
        EXPECT_EQ(UserKeys(Settings(source).Get()), entry.keys) << entry.name;
        // Kept as text: the settings object is the live one, and comparing it with itself later
        // would hide a change.
        const std::string before = obs_data_get_json(Settings(source).Get());

        QString reopened;
        Edit(source.Get(), [&](QWidget *editor) {
            reopened = shown(editor, entry.field);
            if (auto *edit = editor->findChild<QLineEdit *>(entry.field)) {
                // Only the editors with a line edit have something changed here; for the combo
                // boxes the test covers opening and cancelling.
                edit->setText("changed and cancelled");
            }
            Click(editor, "CancelButton");
        });
        EXPECT_EQ(reopened, chosen) << entry.name;
        EXPECT_EQ(obs_data_get_json(Settings(source).Get()), before) << entry.name;
    }
}

TEST_F(SourceEditorsTest, WindowAndGameCapturesShowAChosenWindow)
{
    QWidget target;
    target.setWindowTitle("VeskLive capture target");
    // The colour is set through the style sheet and the palette alike, here and at the later
    // change. Magenta differs clearly from the cyan that follows.
    target.setStyleSheet("background: #FF00FF;");
    target.setAutoFillBackground(true);
    QPalette palette = target.palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 255));
    target.setPalette(palette);
    target.setGeometry(1500, 700, 300, 200);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    // The window manager lists it once it has taken it.
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            // Being exposed is not enough: the editor offers what this list holds, and the new
            // window may enter it a moment later.
            const auto windows = platform::ListTopLevelWindows();
            return std::any_of(windows.begin(), windows.end(),
                               [](const auto &window) { return window.title == "VeskLive capture target"; });
        },
        5000));

    QStringList offered;
    AddThrough("WindowAssetButton", [&](QWidget *editor) {
        auto *box = editor->findChild<QComboBox *>("WindowSelectionComboBox");
        for (int i = 0; i < box->count(); ++i) {
            offered << box->itemText(i);
        }
        // indexOf wants the pattern to fit the whole entry, hence the .* on both sides. Without a
        // match it gives -1, which selects nothing, and the count below then reports what was
        // offered.
        box->setCurrentIndex(static_cast<int>(offered.indexOf(QRegularExpression(".*VeskLive capture target.*"))));
        Click(editor, "OkButton");
    });
    ASSERT_TRUE(offered.filter("VeskLive capture target").size() == 1) << offered.join(" | ").toStdString();
    const ObsSource capture = Source("窗口 1");
    ASSERT_TRUE(capture);
    EXPECT_NE(
        std::string(obs_data_get_string(Settings(capture).Get(), "capture_window")).find("VeskLive capture target"),
        std::string::npos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return obs_source_get_width(capture.Get()) > 0; }, 5000));
    // The window is 300 by 200 and the capture lies unscaled at the canvas origin, so (150, 100)
    // is its middle, far from any edge. The limits leave room for small colour differences on the
    // way to the screen.
    const QColor shown = Programme().pixelColor(OnScreen(150, 100));
    EXPECT_GT(shown.red(), 200);
    EXPECT_LT(shown.green(), 60);
    EXPECT_GT(shown.blue(), 200);

    // A change of the window reaches the programme (it is read again after it changed).
    palette.setColor(QPalette::Window, QColor(0, 255, 255));
    target.setPalette(palette);
    target.setStyleSheet("background: #00FFFF;");
    target.repaint();
    // From magenta to cyan red falls from 255 to 0 and green rises from 0 to 255, while blue stays
    // the same and would prove nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Programme().pixelColor(OnScreen(150, 100)).red() < 60; }, 5000));
    EXPECT_GT(Programme().pixelColor(OnScreen(150, 100)).green(), 200);

    // The game editor offers the same windows and marks the capture as a game.
    AddThrough("GameAssetButton", [&](QWidget *editor) {
        auto *box = editor->findChild<QComboBox *>("ProcessSelectionComboBox");
        box->setCurrentIndex(box->findText("VeskLive capture target", Qt::MatchContains));
        Click(editor, "OkButton");
    });
    const ObsSource game = Source("游戏 1");
    ASSERT_TRUE(game);
    // The window editor stores no capture_mode, as the key sets in the test above show, so this
    // key sets the two captures apart.
    EXPECT_STREQ(obs_data_get_string(Settings(game).Get(), "capture_mode"), "window");
    EXPECT_EQ(SourceKindOf(game.Get()), SourceKind::Game);
}

// Window ids are reused: a capture whose id now names another program's window shows nothing,
// finds the chosen program's window by title and class when it appears, and lets go of it when it
// goes.
TEST_F(SourceEditorsTest, AWindowCaptureNeverShowsAnotherProgramsWindow)
{
    // Gives the X connection only when Qt runs on X11; on another platform the pointer is null.
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    // A window as another program's: its own title, colour and class.
    const auto programWindow = [x11](QWidget &widget, const char *title, QColor colour, int x,
                                     const std::string &windowClass) {
        widget.setWindowTitle(title);
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, colour);
        widget.setPalette(palette);
        widget.setGeometry(x, 700, 300, 200);
        widget.show();
        const bool exposed = QTest::qWaitForWindowExposed(&widget);
        // WM_CLASS holds two strings, the instance and the class, each closed by a zero byte. The
        // zero bytes are added as std::string because a literal would end at the first one. For
        // OtherProgram the value has 8 + 13 = 21 bytes.
        const std::string value = "program" + std::string(1, '\0') + windowClass + std::string(1, '\0');
        // Written after the window is shown, so that it replaces the class Qt gave it. All windows
        // of this process would otherwise share one class.
        xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(widget.winId()),
                            XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, static_cast<uint32_t>(value.size()), value.data());
        // xcb collects requests in a buffer; without the flush the capture could still read the
        // old class.
        xcb_flush(x11->connection());
        return exposed;
    };
    // Another program's window, holding the id that the stored value names.
    QWidget other;
    ASSERT_TRUE(programWindow(other, "VeskLive other program", QColor(0, 255, 0), 1200, "OtherProgram"));

    // The stored value joins the id of one window with the title and class of another, which is
    // what remains when an id has been given out again. The source is created directly, because an
    // editor would store three parts that belong together.
    const ObsData settings(obs_data_create());
    obs_data_set_string(
        settings.Get(), "capture_window",
        FormatCaptureWindow({static_cast<uint32_t>(other.winId()), "VeskLive chosen program", "ChosenProgram"})
            .c_str());
    const ObsSource capture =
        ObsSource::Adopt(obs_source_create(WindowCaptureSourceId, "capture under test", settings.Get(), nullptr));
    ASSERT_TRUE(capture);
    window->Scenes().AddToCurrentScene(capture.Get());
    // The capture looks for its window at once and then once a second: a second and a half of
    // frames holds two searches.
    ASSERT_TRUE(WaitForProgrammeFrames(45));
    EXPECT_EQ(obs_source_get_width(capture.Get()), 0u) << "the other program's window is not read";
    // The other window is pure green, so a high green value here would mean that it is on air.
    EXPECT_LT(Programme().pixelColor(OnScreen(150, 100)).green(), 100);

    // The chosen program starts (again): it is found by title and class and goes on air.
    auto chosen = std::make_unique<QWidget>();
    ASSERT_TRUE(programWindow(*chosen, "VeskLive chosen program", QColor(255, 0, 255), 1500, "ChosenProgram"));
    // The chosen window has an id that differs from the stored one, so a width of 300 shows that
    // it was found by title and class.
    ASSERT_TRUE(QTest::qWaitFor([&] { return obs_source_get_width(capture.Get()) == 300; }, 5000));
    const QColor shown = Programme().pixelColor(OnScreen(150, 100));
    EXPECT_GT(shown.red(), 200);
    EXPECT_LT(shown.green(), 60);

    // It exits: nothing of it, or of what may take its id, stays on air.
    chosen.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return obs_source_get_width(capture.Get()) == 0; }, 5000));

    // It comes back under another title (a game's names its level): found again by its class.
    chosen = std::make_unique<QWidget>();
    ASSERT_TRUE(
        programWindow(*chosen, "VeskLive chosen program - level 2", QColor(255, 0, 255), 1500, "ChosenProgram"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return obs_source_get_width(capture.Get()) == 300; }, 5000));
}

// With no camera on the machine (no device, no mode) "确定" still keeps the flip choices, and the
// mirrored item is not moved while the camera reports no size.
// A camera reports width 0 until its first frame: the item is turned around only once the size
// comes, and then covers the area it covered unflipped.
TEST_F(SourceEditorsTest, AMirroredItemIsFlippedOnceItsSourceReportsASize)
{
    // The file does not exist yet, so the image source has width 0, just like a camera before its
    // first frame.
    const QString picture = QString::fromStdString(folder / "late.png");
    const ObsData missing(obs_data_create());
    obs_data_set_string(missing.Get(), "file", picture.toUtf8().constData());
    const ObsSource late = ObsSource::Adopt(obs_source_create("image_source", "late picture", missing.Get(), nullptr));
    const ObsSceneItem item = window->Scenes().AddToCurrentScene(late.Get());
    ASSERT_TRUE(item);
    const vec2 start{{{100.0f, 50.0f}}};
    obs_sceneitem_set_pos(item.Get(), &start);
    // The timer has no name to look for, so it is found as the one direct child that was not there
    // before the call.
    const QList<QTimer *> timersBefore = window->findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
    // The clone gives the watcher its own reference to the item, independent of the one this test
    // holds. The two flags ask for a horizontal flip and no vertical one.
    MirrorWhenSized(window.get(), item.Clone(), true, false);
    QTimer *looks = nullptr;
    for (QTimer *timer : window->findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) {
        // A timer that was already there leaves the result alone; a new one replaces it.
        looks = timersBefore.contains(timer) ? looks : timer;
    }
    ASSERT_NE(looks, nullptr) << "the size is watched by a timer of the window's";
    int looked = 0;
    QObject::connect(looks, &QTimer::timeout, [&looked] { ++looked; });
    // Counting timeouts shows that the size was really looked at and found missing, which a plain
    // pause would not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked >= 3; }, 5000)) << "a few looks at a source of width 0";
    vec2 position, scale;
    obs_sceneitem_get_scale(item.Get(), &scale);
    EXPECT_FLOAT_EQ(scale.x, 1.0f) << "nothing to turn around yet";

    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    // The settings are the same as before, but the update makes the source load its file again,
    // and this time the file is there.
    obs_source_update(late.Get(), missing.Get()); // the camera's first frame
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            obs_sceneitem_get_scale(item.Get(), &scale);
            return scale.x < 0;
        },
        5000));
    // A scale of -1 mirrors the item about its position, so at x 100 it would cover -100 to 100.
    // Moving it by the picture's width, 100 + 200 = 300, brings it back over 100 to 300.
    obs_sceneitem_get_pos(item.Get(), &position);
    EXPECT_FLOAT_EQ(scale.x, -1.0f);
    EXPECT_FLOAT_EQ(scale.y, 1.0f);
    EXPECT_FLOAT_EQ(position.x, 300.0f) << "the flipped item covers x 100 to 300 as before";
    EXPECT_FLOAT_EQ(position.y, 50.0f);
}

TEST_F(SourceEditorsTest, TextEditorWritesItsKeysAndTheSourceLaysOutTheText)
{
    // Pure red with full alpha from the colour picker, shown over the editor's frame.
    AddThrough("TextAssetButton", [&](QWidget *editor) {
        editor->findChild<QPlainTextEdit *>("PlainTextEdit")->setPlainText("维斯克直播");
        editor->findChild<QSpinBox *>("OutlineSpinBox")->setValue(3);
        // The colour dialog opens on top of the editor, so its callback is armed inside the
        // editor's callback, before the button is clicked.
        const auto answer = WhenModalShown([](QWidget *frame) {
            auto *picker = frame->findChild<QColorDialog *>();
            picker->setCurrentColor(QColor(255, 0, 0, 255));
            picker->accept();
        });
        Click(editor, "ColorSettingPushButton");
        Click(editor, "OkButton");
    });
    const ObsSource text = Source("文本 1");
    ASSERT_TRUE(text);
    ObsData settings = Settings(text);
    EXPECT_STREQ(obs_data_get_string(settings.Get(), "text"), "维斯克直播");
    // Red sits in the lowest byte of the stored colour, so pure red is 255. The pure blue picked
    // further down is 255 * 65536 = 16711680.
    EXPECT_EQ(obs_data_get_int(settings.Get(), "color"), 255);
    EXPECT_EQ(obs_data_get_int(settings.Get(), "opacity"), 100);
    EXPECT_TRUE(obs_data_get_bool(settings.Get(), "outline"));
    EXPECT_EQ(obs_data_get_int(settings.Get(), "outline_size"), 3);
    // libobs hands new settings to a video source on its next frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return obs_source_get_width(text.Get()) > 0; }, 3000));
    const uint32_t width = obs_source_get_width(text.Get()), height = obs_source_get_height(text.Get());
    EXPECT_GT(width, height) << "horizontal text is wider than tall";
    // Somewhere on the row through the middle of the text the letters are red.
    const QImage programme = Programme();
    bool redFound = false;
    // Which columns hold a stroke depends on the font, so the row is searched until one red pixel
    // turns up. The limits keep out the outline and the blended edges of the letters.
    for (float x = 0; x < static_cast<float>(width) && !redFound; x += 1) {
        const QColor colour = programme.pixelColor(OnScreen(x, static_cast<float>(height) / 2));
        redFound = colour.red() > 180 && colour.green() < 80 && colour.blue() < 80;
    }
    EXPECT_TRUE(redFound);

    // Reopened: width 3 shown, alpha 128 picked stores 50 and shows 127 the next time; the
    // outline back to 0 turns it off; bold italic stores flags 3; vertical text is taller.
    int shownOutline = -1, reopenedAlpha = -1;
    Edit(text.Get(), [&](QWidget *editor) {
        shownOutline = editor->findChild<QSpinBox *>("OutlineSpinBox")->value();
        const auto colourAnswer = WhenModalShown([](QWidget *frame) {
            auto *picker = frame->findChild<QColorDialog *>();
            picker->setCurrentColor(QColor(0, 0, 255, 128));
            picker->accept();
        });
        Click(editor, "ColorSettingPushButton");
        // The same editor opens the picker a second time before OK. The alpha has gone through the
        // percentage by then: 128 * 100 / 255 gives 50, and 50 * 255 / 100 gives 127. Rejecting
        // this dialog leaves the blue from the first one as the choice.
        const auto reopenedAnswer = WhenModalShown([&](QWidget *frame) {
            auto *picker = frame->findChild<QColorDialog *>();
            reopenedAlpha = picker->currentColor().alpha();
            picker->reject();
        });
        Click(editor, "ColorSettingPushButton");
        const auto fontAnswer = WhenModalShown([](QWidget *frame) {
            auto *picker = frame->findChild<QFontDialog *>();
            QFont font("DejaVu Sans", 30);
            font.setBold(true);
            font.setItalic(true);
            picker->setCurrentFont(font);
            picker->accept();
        });
        Click(editor, "FontSettingPushButton");
        editor->findChild<QSpinBox *>("OutlineSpinBox")->setValue(0);
        // With this box ticked the text runs downwards, as the wait for a height above the width
        // shows.
        editor->findChild<QCheckBox *>("HorizontalLayoutCheckBox")->setChecked(true);
        Click(editor, "OkButton");
    });
    EXPECT_EQ(shownOutline, 3);
    EXPECT_EQ(reopenedAlpha, 127);
    settings = Settings(text);
    EXPECT_EQ(obs_data_get_int(settings.Get(), "color"), 16711680);
    EXPECT_EQ(obs_data_get_int(settings.Get(), "opacity"), 50);
    EXPECT_FALSE(obs_data_get_bool(settings.Get(), "outline"));
    // The width is stored as 0 along with the switched-off outline, so the old 3 does not come
    // back with the next opening.
    EXPECT_EQ(obs_data_get_int(settings.Get(), "outline_size"), 0);
    const ObsData font(obs_data_get_obj(settings.Get(), "font"));
    // libobs counts bold as 1 and italic as 2, which makes 3 together.
    EXPECT_EQ(obs_data_get_int(font.Get(), "flags"), 3);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return obs_source_get_height(text.Get()) > obs_source_get_width(text.Get()); }, 3000))
        << "vertical text is taller";

    // Text changed and then cancelled is not written.
    const uint32_t before = obs_source_get_width(text.Get());
    // The replacement text is longer, so a source that took it over would be laid out at another
    // size and show in the width.
    Edit(text.Get(), [](QWidget *editor) {
        editor->findChild<QPlainTextEdit *>("PlainTextEdit")->setPlainText("a much longer text than before");
        Click(editor, "CancelButton");
    });
    // A source's new settings reach it at the next frame: two frames later the old text still shows.
    ASSERT_TRUE(WaitForProgrammeFrames(2));
    EXPECT_EQ(obs_source_get_width(text.Get()), before);
    EXPECT_STREQ(obs_data_get_string(Settings(text).Get(), "text"), "维斯克直播");
}

// A text whose font was never picked comes back at the same size after a restart, and a document
// written before fonts were stored whole (an empty "font") shows the default size.
TEST_F(SourceEditorsTest, AnUntouchedFontKeepsItsSizeAfterARestart)
{
    AddThrough("TextAssetButton", [&](QWidget *editor) {
        editor->findChild<QPlainTextEdit *>("PlainTextEdit")->setPlainText("维斯克直播");
        Click(editor, "OkButton");
    });
    uint32_t height = 0;
    {
        // The inner scope lets go of the handle before the restart. A reference held longer would
        // keep the old source alive, and a search by name could find it instead of the restored
        // one.
        const ObsSource text = Source("文本 1");
        ASSERT_TRUE(text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return (height = obs_source_get_height(text.Get())) > 0; }, 3000));
    }
    EXPECT_GT(height, 30u) << "laid out at the default size";

    const auto restart = [&] {
        // The old window is destroyed before the new one is built. Assigning straight away would
        // build the second while the first still lived, and it would restore scenes that had not
        // been stored yet.
        window.reset();
        window = std::make_unique<VeskLiveMainWindow>(platform.session,
                                                      QString::fromStdString(platform.simulator.SiteOrigin()));
        window->show();
    };
    const auto restoredHeight = [&] {
        const ObsSource text = Source("文本 1");
        uint32_t restored = 0;
        // Height 0 means that the source is missing or was not laid out in time, and the
        // comparison by the caller then fails as well.
        EXPECT_TRUE(text && QTest::qWaitFor([&] { return (restored = obs_source_get_height(text.Get())) > 0; }, 3000));
        return restored;
    };
    restart();
    EXPECT_EQ(restoredHeight(), height);

    // The window is closed first, so that it does not write the document again while the test
    // edits it.
    window.reset();
    const std::string path = folder / "UserData/Scenes";
    const ObsData document(obs_data_create_from_json(platform::ReadWholeFile(path).c_str()));
    ASSERT_TRUE(document);
    const std::string stored = obs_data_get_json(document.Get());
    // The font was never picked, yet its size is stored; otherwise the restored text would depend
    // on whatever default holds at the next start.
    EXPECT_NE(stored.find("\"size\":36"), std::string::npos) << stored;
    const ObsDataArray scenes(obs_data_get_array(document.Get(), "scenes"));
    // Each step hands out a reference to the object inside the document and not a copy. Setting
    // the empty font on the innermost settings therefore changes the document that is written back
    // below.
    const ObsData scene(obs_data_array_item(scenes.Get(), 0));
    const ObsDataArray items(obs_data_get_array(scene.Get(), "items"));
    const ObsData item(obs_data_array_item(items.Get(), 0));
    const ObsData source(obs_data_get_obj(item.Get(), "source"));
    const ObsData settings(obs_data_get_obj(source.Get(), "settings"));
    const ObsData empty(obs_data_create());
    obs_data_set_obj(settings.Get(), "font", empty.Get());
    ASSERT_TRUE(platform::WriteFileAtomically(path, obs_data_get_json(document.Get()), 0600));
    restart();
    EXPECT_EQ(restoredHeight(), height);
}

// Laying out a long outlined text happens beside the picture: the programme goes on rendering its
// frames while ten changes in a row are laid out, and only the newest one comes up.
TEST_F(SourceEditorsTest, ALongOutlinedTextChangedTenTimesKeepsTheProgrammeRunning)
{
    const auto settingsOf = [](int variant) {
        ObsData settings(obs_data_create());
        QString text;
        for (int i = 0; i < 200; ++i) {
            // The literal has 14 characters and i * 7 alternates between 0 and 7, so each text
            // repeats two of them. Variant 9 takes indexes 9 and 2, which are C and 克.
            // Neighbouring variants thus differ in every letter.
            text += QStringLiteral("维斯克直播伴侣ABC0123")[(i * 7 + variant) % 14];
        }
        // The break splits the 200 characters into two lines of 100.
        text.insert(100, '\n');
        obs_data_set_string(settings.Get(), "text", text.toUtf8().constData());
        const ObsData font(obs_data_create());
        obs_data_set_string(font.Get(), "face", "WenQuanYi Micro Hei");
        // Only the last variant is larger, so a width above the first one tells that the newest
        // text has arrived and not one in between.
        obs_data_set_int(font.Get(), "size", variant == 9 ? 72 : 60);
        obs_data_set_obj(settings.Get(), "font", font.Get());
        obs_data_set_bool(settings.Get(), "outline", true);
        obs_data_set_int(settings.Get(), "outline_size", 4);
        return settings;
    };
    const ObsSource text = ObsSource::Adopt(obs_source_create(TextSourceId, "long text", settingsOf(0).Get(), nullptr));
    ASSERT_TRUE(text);
    window->Scenes().AddToCurrentScene(text.Get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return obs_source_get_width(text.Get()) > 0; }, 30000));
    const uint32_t smallWidth = obs_source_get_width(text.Get());

    // libobs counts frames from its start, so both counters are read before the updates and only
    // the differences are used.
    const uint32_t lagged = obs_get_lagged_frames();
    const uint32_t framesBefore = obs_get_total_frames();
    for (int variant = 1; variant <= 9; ++variant) {
        obs_source_update(text.Get(), settingsOf(variant).Get());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return obs_source_get_width(text.Get()) > smallWidth; }, 30000))
        << "the newest text, the only one at size 72, comes up";
    const uint32_t frames = obs_get_total_frames();
    // Ten more frames give the counters time to take in any lag caused by the last layout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return obs_get_total_frames() >= frames + 10; }, 5000));
    // Laid out inside libobs's frame, such a change stopped the picture for seconds: nine frames in
    // ten lagged. A loaded machine lags some frames on its own, never that many.
    const uint32_t laggedNow = obs_get_lagged_frames() - lagged;
    // Fewer than a quarter of the frames may lag: of 200 frames 49 pass, as 49 * 4 = 196, and 50
    // do not.
    EXPECT_LT(laggedNow * 4, obs_get_total_frames() - framesBefore) << laggedNow << " frames lagged";
}

TEST_F(SourceEditorsTest, TextImagesFollowTheirStyle)
{
    TextStyle style;
    style.text = "Vesk 直播";
    style.face = "WenQuanYi Micro Hei";
    style.size = 40;
    // The drawing function is called directly, without a source or scene, so each style setting
    // can be compared with this plain picture.
    const QImage plain = RenderTextImage(style);
    ASSERT_FALSE(plain.isNull());
    style.outline = true;
    style.outlineSize = 3;
    // Green is the middle byte, so the value means the same whether red or blue comes first.
    style.outlineColor = 0x00FF00;
    const QImage outlined = RenderTextImage(style);
    // An outline of 3 adds 3 on the left and right and 3 above and below, so both sizes grow by 6.
    EXPECT_EQ(outlined.size(), plain.size() + QSize(6, 6)) << "the outline widens each side";
    bool green = false;
    for (int x = 0; x < outlined.width() && !green; ++x) {
        const QColor colour = outlined.pixelColor(x, outlined.height() / 2);
        green = colour.green() > 200 && colour.red() < 60 && colour.alpha() == 255;
    }
    EXPECT_TRUE(green) << "the outline has its own colour";

    style.outline = false;
    style.opacity = 50;
    const QImage halfOpaque = RenderTextImage(style);
    int strongest = 0;
    for (int y = 0; y < halfOpaque.height(); ++y) {
        for (int x = 0; x < halfOpaque.width(); ++x) {
            // The edges of the letters are blended and weaker, so only the highest alpha in the
            // picture tells the opacity: half of 255, about 127.
            strongest = std::max(strongest, halfOpaque.pixelColor(x, y).alpha());
        }
    }
    EXPECT_NEAR(strongest, 127, 2);

    style.text.clear();
    EXPECT_TRUE(RenderTextImage(style).isNull()) << "no text, no picture";
}

// The capture tests wait until a window manager has taken their windows, so this program has to
// run with one.
VESK_OBS_TEST_MAIN_WITH_WINDOW_MANAGER()
