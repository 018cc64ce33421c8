#include "ui/VeskLiveMainWindow.h"

#include "broadcast/BroadcastEngine.h"
#include "broadcast/BroadcastFormulas.h"
#include "broadcast/ClockText.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "config/Preferences.h"
#include "editors/SourceKindOffers.h"
#include "platform/DebugOutput.h"
#include "platform/FolderOpening.h"
#include "platform/SystemLoad.h"
#include "platform/WebPage.h"
#include "preview/VeskLiveSceneItemWindow.h"
#include "preview/VeskLiveStreamingPresenterWindow.h"
#include "scenes/ItemSizeWatch.h"
#include "scenes/SceneHistory.h"
#include "studio/ChosenPreset.h"
#include "ui/AudioControlsPanel.h"
#include "ui/CanvasOrientationView.h"
#include "ui/ItemMenu.h"
#include "ui/MainMenus.h"
#include "ui/MainWindowHotkeys.h"
#include "ui/MainWindowStyle.h"
#include "ui/SoundServerRecovery.h"
#include "ui/SourceAdding.h"
#include "ui/StatusLine.h"
#include "ui/StudioModeView.h"
#include "ui/VeskLiveAboutWindow.h"
#include "ui/VeskLiveExitNoticeWindow.h"
#include "ui/VeskLiveModifyRoomNameWindow.h"
#include "ui/VeskLiveModifyRoomTypeWindow.h"
#include "ui/VeskLiveQrCodeLoginWindow.h"
#include "ui/VeskLiveSettingsWindow.h"
#include "ui/VeskLiveStopStreamingNoticeWindow.h"
#include "ui/WindowTray.h"
#include "ui_VeskLiveMainWindow.h"
#include "widgets/FramelessWindowAgent.h"
#include "widgets/HostedDialog.h"
#include "widgets/PlainText.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <obs.h>

#include <VeskUai/VeskUai.h>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>

namespace {

// The most the room title may take in the panel.
constexpr int RoomTitleWidthPx = 480;
constexpr int RoomOwnerNameWidthPx = 240;
constexpr int RoomTypeWidthPx = 240;
constexpr int RoomFigureWidthPx = 120; // the room number, the hot value, the fans
} // namespace

VeskLiveMainWindow::VeskLiveMainWindow(IVeskUaiSession *session, const QString &siteHost)
    : QMainWindow(nullptr), session(session), siteHost(siteHost), ui(std::make_unique<Ui::VeskLiveMainWindow>())
{
    ui->setupUi(this);
    // Window managers (and the tests) tell the main window from the dialogs by its role, which
    // unlike its Chinese title reads the same in any locale.
    setWindowRole(QStringLiteral("main"));
    setStyleSheet(MainWindowStyleSheet());
    ui->RoomInformationPanel->setVisible(false);
    // The platform's texts are data.
    ShowPlainText(
        {ui->RoomNameLabel, ui->RoomOwnerNameLabel, ui->RoomOwnerIdLabel, ui->RocketValueLabel, ui->HeartValueLabel});
    // Where the room panel goes: what keeps the platform from signing the streamer in.
    platformStateLabel = new QLabel(ui->RightPanel);
    platformStateLabel->setObjectName(QStringLiteral("PlatformStateLabel"));
    platformStateLabel->setTextFormat(Qt::PlainText);
    platformStateLabel->setFixedHeight(ui->RoomInformationPanel->minimumHeight());
    platformStateLabel->setIndent(20);
    platformStateLabel->setVisible(false);
    ui->verticalLayout_2->insertWidget(ui->verticalLayout_2->indexOf(ui->RoomInformationPanel) + 1, platformStateLabel);

    agent = new FramelessWindowAgent(this);
    agent->setup(this);
    agent->setTitleBar(ui->TitleBar);
    agent->setSystemButton(FramelessWindowAgent::SystemButton::Minimize, ui->MinimizeButton);
    agent->setSystemButton(FramelessWindowAgent::SystemButton::Maximize, ui->MaximizeButton);
    agent->setSystemButton(FramelessWindowAgent::SystemButton::Close, ui->CloseButton);
    agent->setHitTestVisible(ui->LoginButton);
    agent->setHitTestVisible(ui->RoomButton);
    agent->setHitTestVisible(ui->MenuButton);
    agent->setMaximizeOnDoubleClick(true);
    agent->setResizable(true);
    connect(ui->MinimizeButton, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(ui->MaximizeButton, &QPushButton::clicked, this,
            [this] { isMaximized() ? showNormal() : showMaximized(); });
    connect(ui->CloseButton, &QPushButton::clicked, this, &QWidget::close);

    tray = new WindowTray(this);
    menus = new MainMenus(
        this, ui->MenuButton, ui->MobileGameAssetButton,
        {[this] { ui->LiveSettingsButton->click(); }, [this] { SignOut(); }, [this] { ShowAboutWindow(); }});

    // 高光: beside 录制, the same size; it saves 高光回放's clip.
    highlightButton = new QPushButton(QStringLiteral("高光"), ui->StreamingControllerWidget);
    highlightButton->setObjectName(QStringLiteral("HighlightButton"));
    highlightButton->setFixedSize(ui->RecordingButton->minimumSize());
    highlightButton->setFocusPolicy(Qt::NoFocus);
    highlightButton->setToolTip(QStringLiteral("保存最近的画面（高光回放）"));
    ui->ControlButtonLayout->addWidget(highlightButton);
    connect(highlightButton, &QPushButton::clicked, this, &VeskLiveMainWindow::ClickedHighlightButton);

    // 导播模式's switch, in the title bar before the room's button.
    auto *studioModeButton = new QPushButton(QStringLiteral("导播模式"), ui->TitleBar);
    studioModeButton->setObjectName(QStringLiteral("StudioModeButton"));
    studioModeButton->setFocusPolicy(Qt::NoFocus);
    studioModeButton->setToolTip(QStringLiteral("准备下一个场景，按“切换”再让观众看到"));
    ui->horizontalLayout->insertWidget(ui->horizontalLayout->indexOf(ui->RoomButton), studioModeButton);
    agent->setHitTestVisible(studioModeButton);

    studio = new Studio(session, new BroadcastEngine, MillisecondClock, this);
    // 竖屏 and its guides, before 导播模式.
    canvasOrientation = new CanvasOrientationView(ui->TitleBar, ui->horizontalLayout, studioModeButton, *studio,
                                                  ui->StreamingPresenter);
    agent->setHitTestVisible(canvasOrientation->OrientationButton());
    agent->setHitTestVisible(canvasOrientation->GuidesButton());
    studioMode = new StudioModeView(this, studio->Scenes(), ui->SceneTabWidget, ui->StreamingPresenterLayout,
                                    ui->StreamingPresenter, studioModeButton);
    hotkeys = new MainWindowHotkeys(this, {ui->MicrophoneButton, ui->StreamingButton, ui->DanmukuAssistantButton,
                                           highlightButton, studioMode->TakeButton(),
                                           [this](int index) { ui->SceneTabWidget->setCurrentIndex(index); }});
    connect(studioMode, &StudioModeView::Switched, hotkeys, &MainWindowHotkeys::Register);
    LiveSession *live = &studio->Live();
    connect(live, &LiveSession::StateChanged, this, [this, live] {
        ui->StreamingButton->setText(live->OnAir() ? QStringLiteral("关闭直播") : QStringLiteral("开始直播"));
    });
    connect(live, &LiveSession::RecordingChanged, this, [this](bool recording) {
        ui->RecordingButton->setText(recording ? QStringLiteral("停止") : QStringLiteral("录制"));
    });
    // A new recording waits until the stopped one is saved.
    connect(live, &LiveSession::RecordingSaving, this, [this] { ui->RecordingButton->setEnabled(false); });
    connect(live, &LiveSession::RecordingFinished, this,
            [this, live](const QString &path, BroadcastOutputs::RecordingEnd end) {
                ui->RecordingButton->setEnabled(!live->SavingRecording());
                ShowRecordingSaved(path, end);
            });
    connect(live, &LiveSession::HighlightSaved, this, [this](const QString &path) {
        const QFileInfo file(path);
        ShowStatusLine(QStringLiteral("高光已保存：%1，点击打开文件夹").arg(file.fileName()), file.absolutePath());
    });
    // 横竖同播: while the second picture records beside the show, the recording's clock says so.
    secondShapeLabel = new QLabel(ui->StatusBar);
    secondShapeLabel->setObjectName(QStringLiteral("SecondShapeRecordingLabel"));
    secondShapeLabel->hide();
    ui->RecordingTimeLayout->addWidget(secondShapeLabel);
    // The status line takes the bar's free room; its text is cut to it. The health light stands
    // before it.
    healthLight = new HealthLightView(this);
    ui->horizontalLayout_6->insertWidget(ui->horizontalLayout_6->indexOf(ui->StatusLabel), healthLight);
    ui->horizontalLayout_6->setStretchFactor(ui->StatusLabel, 1);
    connect(ui->StatusLabel, &StatusLine::Clicked, this, [this] {
        if (!statusFolder.isEmpty()) {
            platform::OpenFolder(statusFolder, this, [this, folder = statusFolder] { FolderNotOpened(folder); });
        }
    });
    connect(studio, &Studio::Message, this, &VeskLiveMainWindow::ShowStatusMessage);
    connect(studio, &Studio::RoomChanged, this, &VeskLiveMainWindow::ApplyRoomPanel);
    connect(studio, &Studio::SignInChanged, this, &VeskLiveMainWindow::ShowSignIn);
    connect(studio, &Studio::PlatformLine, this, &VeskLiveMainWindow::ShowPlatformState);
    // Opens the login window by itself once the main window is up.
    connect(studio, &Studio::QrLoginNeeded, this,
            [this] { QTimer::singleShot(500, ui->LoginButton, &QPushButton::click); });

    connect(&usageTimer, SIGNAL(timeout()), this, SLOT(UpdateUsage()));
    usageTimer.start(1000);

    connect(ui->RoomButton, &QPushButton::clicked, this, &VeskLiveMainWindow::OpenRoomPage);
    // The room panel shows the change on its next refresh.
    connect(ui->ModifyRoomNameButton, &QPushButton::clicked, this, [this] {
        RunHostedDialog(this, new VeskLiveModifyRoomNameWindow(this->session, ui->RoomNameLabel->text()));
    });
    connect(ui->ModifyRoomTypeButton, &QPushButton::clicked, this,
            [this] { RunHostedDialog(this, new VeskLiveModifyRoomTypeWindow(this->session)); });
    connect(ui->LiveSettingsButton, &QPushButton::clicked, this, &VeskLiveMainWindow::OpenSettings);
    connect(ui->LoginButton, SIGNAL(clicked()), this, SLOT(ClickedLoginButton()));
    connect(ui->StreamingButton, SIGNAL(clicked()), this, SLOT(ClickedStreamingButton()));
    connect(ui->RecordingButton, SIGNAL(clicked()), this, SLOT(ClickedRecordingButton()));

    studio->RestoreScenes();
    if (const std::string &keptAside = ConfigurationStore::Instance().PreferenceKeptAside; !keptAside.empty()) {
        const QString keptAs = QString::fromStdString(std::filesystem::path(keptAside).filename().string());
        ShowStatusMessage(QStringLiteral("设置文件无法读取，已另存为 %1，能读出的设置已保留").arg(keptAs));
    }
    if (!ConfigurationStore::Instance().UserDataWritable) {
        ShowStatusMessage(QStringLiteral("无法写入 %1：场景和设置不会被保存")
                              .arg(QString::fromStdString(ConfigurationStore::Instance().UserDataFolder)));
    }
    ApplyWatermark();
    SetUpArranging();
    ItemsChanged(); // the restored items: under the watermark, at the programme's volume, in rows
    // The scenes on air and being prepared as they were at the last exit.
    const ConfigurationStore &kept = ConfigurationStore::Instance();
    studio->Scenes().Restore(kept.ProgrammeScene, kept.PreparedScene, kept.EnableStudioMode);
    ui->SceneTabWidget->setCurrentIndex(studio->Scenes().CurrentIndex());
    connect(ui->SceneTabWidget, &QTabWidget::currentChanged, this, &VeskLiveMainWindow::SelectRootScene);
    studioMode->Follow();

    SetUpAudioControls();
    adding = new SourceAdding(this, studio->Scenes(), [this](const ObsSceneItem &item) { AddedItem(item); });
    // Each kind's button adds it the way its offer says.
    for (const SourceKindOffer &offer : SourceKindOffers()) {
        if (auto *button = findChild<QToolButton *>(QLatin1String(offer.buttonName))) {
            connect(button, &QToolButton::clicked, adding, [this, kind = offer.kind] { adding->Add(kind); });
        }
    }

    PlaceOnScreen();
    // A Wayland compositor says which output the window is on only once it shows there.
    if (QWindow *handle = windowHandle()) {
        connect(handle, &QWindow::screenChanged, this, [this](QScreen *onScreen) {
            if (onScreen == nullptr) {
                return;
            }
            const QSize available = onScreen->availableGeometry().size();
            FitPanelsTo(available);
            if (!isMaximized() && !isFullScreen() && (width() > available.width() || height() > available.height())) {
                resize(SizeWithin(available));
            }
        });
    }
    studio->CheckStoredLogin();
}

void VeskLiveMainWindow::FitPanelsTo(QSize available)
{
    // Narrower than the window's least width with every button shown (taken at the first call,
    // before the room panel hides anything): the assistant buttons, the widest part of the row
    // under the preview, make way.
    if (designedLeastWidth == 0) {
        designedLeastWidth = minimumSizeHint().width();
    }
    if (!narrow && designedLeastWidth > available.width()) {
        narrow = true;
        ShowAssistantButtons();
        ActivateLayouts();
    }
    // The scene list and the asset buttons scroll; neither goes below a few rows.
    constexpr int SceneListFloor = 150, AssetAreaFloor = 110;
    const int shortfall = minimumSizeHint().height() - available.height();
    if (shortfall <= 0) {
        return; // the layout as designed
    }
    const int sceneCut = std::clamp((shortfall + 1) / 2, 0, ui->ScenePanel->minimumHeight() - SceneListFloor);
    const int assetCut =
        std::clamp(shortfall - sceneCut, 0, ui->AssetPanelWidgetsArea->minimumHeight() - AssetAreaFloor);
    ui->ScenePanel->setMinimumHeight(ui->ScenePanel->minimumHeight() - sceneCut);
    ui->AssetPanelWidgetsArea->setMinimumHeight(ui->AssetPanelWidgetsArea->minimumHeight() - assetCut);
    ui->AssetPanel->setMinimumHeight(ui->AssetPanel->minimumHeight() - assetCut);
    ui->LeftPanel->setMinimumHeight(ui->LeftPanel->minimumHeight() - sceneCut - assetCut);
    ActivateLayouts();
}

void VeskLiveMainWindow::ActivateLayouts()
{
    // The window's least size follows at once, not at the next layout pass.
    for (QWidget *panel : {ui->AssetPanel, ui->LeftPanel, ui->StreamingControllerWidget, ui->RightPanel, ui->Workspace,
                           ui->ContentWidget}) {
        if (panel->layout() != nullptr) {
            panel->layout()->activate();
        }
    }
    layout()->activate();
}

void VeskLiveMainWindow::ShowAssistantButtons()
{
    for (QWidget *widget :
         {static_cast<QWidget *>(ui->AssistantButtonVerticalLine), static_cast<QWidget *>(ui->DanmukuAssistantButton),
          static_cast<QWidget *>(ui->RoomAssistantButton)}) {
        widget->setVisible(signedInPanel && !narrow);
    }
}

QSize VeskLiveMainWindow::SizeWithin(QSize available) const
{
    return size().boundedTo(available).expandedTo(minimumSizeHint());
}

void VeskLiveMainWindow::PlaceOnScreen()
{
    if (const QScreen *onScreen = screen()) {
        FitPanelsTo(onScreen->availableGeometry().size());
    }
    const std::string &stored = ConfigurationStore::Instance().MainWindowGeometry;
    // Qt brings a window whose screen has gone back onto one that is there; a stored size larger
    // than the screen (saved on a larger one, or by an older build) is fitted like the default.
    const bool restored = !stored.empty() && restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(stored)));
    const QScreen *onScreen = screen();
    if (onScreen == nullptr) {
        return;
    }
    const QRect available = onScreen->availableGeometry();
    if (restored &&
        (isMaximized() || isFullScreen() ||
         (frameGeometry().width() <= available.width() && frameGeometry().height() <= available.height()))) {
        return;
    }
    // The default size where it fits; a smaller screen (or a larger scale) gets the window at the
    // size of its free area, centred.
    QRect placed(QPoint(0, 0), SizeWithin(available.size()));
    placed.moveCenter(available.center());
    setGeometry(placed);
}

void VeskLiveMainWindow::RememberGeometry()
{
    // Puts the geometry into the store in memory; writing it to disk takes a
    // ConfigurationStore::Save afterwards. Base64 makes text of Qt's binary block, and
    // PlaceOnScreen decodes it again.
    ConfigurationStore::Instance().MainWindowGeometry = saveGeometry().toBase64().toStdString();
}

VeskLiveMainWindow::~VeskLiveMainWindow()
{
    usageTimer.stop();
    delete loginWindow.data(); // ends its login and waits for its worker
    delete tray;
    // The preview's display before the outputs and the scenes it shows.
    ui->StreamingPresenter->DestroyDisplay();
    delete studio;
}

void VeskLiveMainWindow::SetUpArranging()
{
    SceneHistory *history = &studio->History();
    VeskLiveStreamingPresenterWindow *preview = ui->StreamingPresenter;
    history->SetAboutToRemove([preview](obs_sceneitem_t *item) { preview->Unselect(item); });
    preview->SetHistory(history);
    // Whatever adds, removes, reorders, shows or hides an item goes through the history.
    history->SetItemsChanged([this] { ItemsChanged(); });
    connect(preview, &VeskLiveStreamingPresenterWindow::MenuRequested, this,
            [this](obs_sceneitem_t *item, QPoint position) { OpenItemMenu(item, position); });
    // One picked item: the preview's pick shows on its row, a row's pick in the preview.
    connect(preview, &VeskLiveStreamingPresenterWindow::PickChanged, this, &VeskLiveMainWindow::ShowPickedRow);
    connect(ui->SceneItemListWidget, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *row) {
        MarkPickedRow();
        obs_scene_t *scene = studio->Scenes().CurrentScene();
        if (row != nullptr && scene != nullptr) {
            ui->StreamingPresenter->Pick(obs_scene_find_sceneitem_by_id(scene, row->data(Qt::UserRole).toLongLong()));
        }
    });
    const auto shortcut = [this, history](const QKeySequence &keys, bool redo) {
        auto *action = new QShortcut(keys, this);
        connect(action, &QShortcut::activated, this, [history, redo] { redo ? history->Redo() : history->Undo(); });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), false);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), true);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true);
}

void VeskLiveMainWindow::OpenItemMenu(obs_sceneitem_t *item, QPoint globalPosition)
{
    ui->StreamingPresenter->Pick(item);
    ShowItemMenu(this, globalPosition, ObsSceneItem::Share(item), studio->History());
}

void VeskLiveMainWindow::ShowPickedRow(obs_sceneitem_t *item)
{
    QListWidget *rows = ui->SceneItemListWidget;
    // Without the blocker, setting the current row would emit currentItemChanged and send the pick
    // back to the preview it came from. Blocking it also silences the handler that marks the rows,
    // so MarkPickedRow is called by hand at the end.
    const QSignalBlocker blocker(rows);
    // Starting from no current row means that a null item, or one without a row, leaves nothing
    // picked.
    rows->setCurrentItem(nullptr);
    for (int row = 0; item != nullptr && row < rows->count(); ++row) {
        if (rows->item(row)->data(Qt::UserRole).toLongLong() == obs_sceneitem_get_id(item)) {
            rows->setCurrentRow(row);
        }
    }
    MarkPickedRow();
}

void VeskLiveMainWindow::MarkPickedRow()
{
    QListWidget *rows = ui->SceneItemListWidget;
    for (int row = 0; row < rows->count(); ++row) {
        if (auto *entry = qobject_cast<VeskLiveSceneItemWindow *>(rows->itemWidget(rows->item(row)))) {
            // With no current row currentRow() is -1, which equals no row number, so the mark is
            // taken off throughout.
            entry->SetPicked(row == rows->currentRow());
        }
    }
}

void VeskLiveMainWindow::AddedItem(const ObsSceneItem &item)
{
    if (!item) {
        return;
    }
    studio->History().Added(item.Get());
    FitWhenSizedLarger(this, item.Clone());
}

void VeskLiveMainWindow::ShowPlatformState(const QString &line)
{
    platformStateLabel->setText(line);
    platformStateLabel->setVisible(!line.isEmpty());
}

void VeskLiveMainWindow::ShowSignIn(Studio::SignIn state)
{
    ui->RoomButton->setVisible(state == Studio::SignIn::SignedIn);
    ui->LoginButton->setVisible(state == Studio::SignIn::SignedOut);
}

void VeskLiveMainWindow::ClickedLoginButton()
{
    if (studio->SignInState() != Studio::SignIn::SignedOut) {
        return;
    }
    if (loginWindow != nullptr && loginWindow->isVisible()) {
        loginWindow->activateWindow();
        return;
    }
    // A window that has ended may still wait for its worker; it goes away by itself and its login,
    // already given up, signs nobody in.
    auto *window = new VeskLiveQrCodeLoginWindow(session);
    loginWindow = window;
    connect(window, SIGNAL(LoginSucceededSignal(QString)), this, SLOT(LoginSucceeded(QString)));
    // A closed login window goes away once its worker has ended.
    connect(window, &QDialog::finished, window, &VeskLiveQrCodeLoginWindow::DeleteWhenWorkerEnds);
    window->adjustSize();
    window->move(CentredPosition(geometry(), window->size()));
    window->setModal(true);
    window->show();
}

void VeskLiveMainWindow::LoginSucceeded(const QString &Token)
{
    studio->AcceptLogin(Token.toStdString());
}

bool VeskLiveMainWindow::FinishBroadcast(int timeoutMs, int recordingTimeoutMs)
{
    return studio->Live().Finish(timeoutMs, recordingTimeoutMs);
}

void VeskLiveMainWindow::DisplayGone()
{
    ui->StreamingPresenter->StopDrawingForGood();
}

void VeskLiveMainWindow::SignOut()
{
    studio->SignOut();
}

void VeskLiveMainWindow::UpdateUsage()
{
    const LiveSession *live = &studio->Live();
    const std::optional<BroadcastOutputs::StreamFigures> stream = live->StreamingFigures();
    const LiveSession::State state = live->CurrentState();
    HealthSignals health;
    health.onAir = state == LiveSession::State::Live || state == LiveSession::State::Reconnecting;
    if (stream) {
        health.reconnecting = stream->reconnectAttempt > 0;
        health.bitrateLowered = stream->bitrateLowered;
        health.recentDroppedPercent = recentDrops.Sample(stream->droppedFrames, stream->totalFrames);
        health.congestion = stream->congestion;
    }
    healthLight->Show(HealthOf(health));
    if (health.bitrateLowered != congestionShown) {
        congestionShown = health.bitrateLowered;
        if (congestionShown) {
            platform::WriteDebugLine(std::string("status: ") + CongestedNotice);
        }
    }
    const QString line = StatisticsLine();
    ui->StatusLabel->Show(line, !statusFolder.isEmpty() && line == statusMessage);
    const uint64_t now = MillisecondClock();
    ui->StreamingTimeLabel->setText(QString::fromStdString(RunningClockText(live->StreamingStartTime(), now)));
    ui->RecordingTimeLabel->setText(QString::fromStdString(RunningClockText(live->RecordingStartTime(), now)));
    const bool second = live->RecordingSecondShape();
    if (second != secondShapeLabel->isVisible()) {
        const QString mark = QString::fromUtf8(SecondShapeMark(Preferences::Instance().Values()));
        secondShapeLabel->setText(QStringLiteral("+%1").arg(mark));
        secondShapeLabel->setToolTip(QStringLiteral("横竖同播：%1画面也在录制，存为单独的视频").arg(mark));
        secondShapeLabel->setVisible(second);
    }
}

void VeskLiveMainWindow::ApplyRoomPanel(const RoomPanelState &fetched)
{
    const bool shown = fetched.shown;
    if (shown) {
        if (fetched.roomName != shownRoomName) {
            shownRoomName = fetched.roomName;
            platform::WriteDebugLine("room: a title of " + std::to_string(shownRoomName.size()) + " characters shown");
        }
        roomPageUrl = fetched.roomUrl;
        // Every text of the platform's is cut with "…" to its room (all of it in the tooltip), so
        // none ever widens the window.
        const auto showCut = [](auto *widget, const QString &text, int widthPx) {
            widget->setText(widget->fontMetrics().elidedText(text, Qt::ElideRight, widthPx));
            widget->setToolTip(widget->text() == text ? QString() : PlainToolTip(text));
        };
        showCut(ui->RoomNameLabel, fetched.roomName, RoomTitleWidthPx);
        ui->RoomNameLabel->setToolTip(PlainToolTip(fetched.roomName)); // the title's, always
        showCut(ui->ModifyRoomTypeButton, fetched.roomType, RoomTypeWidthPx);
        showCut(ui->RoomOwnerNameLabel, fetched.nickname, RoomOwnerNameWidthPx);
        showCut(ui->RoomOwnerIdLabel, fetched.roomId, RoomFigureWidthPx);
        showCut(ui->RocketValueLabel, fetched.hotValue, RoomFigureWidthPx);
        showCut(ui->HeartValueLabel, fetched.fans, RoomFigureWidthPx);
    }
    for (QWidget *widget :
         {static_cast<QWidget *>(ui->RoomInformationPanel), static_cast<QWidget *>(ui->StreamingButton),
          static_cast<QWidget *>(ui->StreamingTimeIconLabel), static_cast<QWidget *>(ui->StreamingTimeLabel)}) {
        widget->setVisible(shown);
    }
    signedInPanel = shown;
    ShowAssistantButtons();
}

void VeskLiveMainWindow::OpenRoomPage()
{
    const QUrl page(roomPageUrl);
    if (IsRoomPageOnSite(page, siteHost)) {
        platform::OpenWebPage(page);
    }
}

void VeskLiveMainWindow::ShowAboutWindow()
{
    RunHostedDialog(this, new VeskLiveAboutWindow);
}

void VeskLiveMainWindow::closeEvent(QCloseEvent *event)
{
    if (Preferences::Instance().Values().EnableExitNotice && RunHostedDialog(this, new VeskLiveExitNoticeWindow) != 1) {
        event->ignore();
        return;
    }
    if (ConfigurationStore::Instance().EnableDirectExiting) {
        event->accept(); // the last window closes and the event loop ends
        return;
    }
    event->ignore();
    HideToTray();
}

void VeskLiveMainWindow::ToggleFromTray()
{
    tray->Toggle();
}

void VeskLiveMainWindow::BringToFront()
{
    platform::WriteDebugLine("another start on this UserData: the window comes to the front");
    tray->Show();
}

void VeskLiveMainWindow::HideToTray()
{
    if (!tray->Hide()) {
        // Says where the window went, also where the desktop keeps it in place.
        ShowStatusMessage(
            QStringLiteral("桌面没有系统托盘，窗口无法隐藏到通知区域，已改为最小化；要退出请用主菜单的“退出”"));
    }
}

QString VeskLiveMainWindow::StatisticsLine()
{
    const uint64_t now = MillisecondClock();
    if (!statusMessage.isEmpty() && now < statusMessageUntil) {
        return statusMessage;
    }
    statusMessage.clear();
    statusFolder.clear();
    const LiveSession *live = &studio->Live();
    if (live->SavingRecording()) {
        return QStringLiteral("正在保存录像…");
    }
    UsageFigures figures;
    const std::optional<BroadcastOutputs::StreamFigures> stream = live->StreamingFigures();
    if (stream && stream->reconnectAttempt > 0) {
        return QString::fromStdString(FormatReconnectingLine(stream->reconnectAttempt));
    }
    if (stream) {
        figures.bitrateKbps = bitrateSampler.Sample(stream->totalBytes, now);
        figures.droppedFrames = stream->droppedFrames;
        figures.droppedPercent = DroppedPercent(stream->droppedFrames, stream->totalFrames);
    }
    figures.framesPerSecond = obs_get_active_fps();
    figures.cpuPercent = cpuLoadSampler.Sample(platform::ReadCpuTimes());
    figures.memoryPercent = platform::ReadMemoryLoad().value_or(0);
    const QString line = QString::fromStdString(FormatStatisticsLine(figures));
    return stream && stream->bitrateLowered ? line + QStringLiteral("    ") + QString::fromUtf8(CongestedNotice) : line;
}

void VeskLiveMainWindow::ShowStatusMessage(const QString &message)
{
    ShowStatusLine(message, QString());
}

void VeskLiveMainWindow::FolderNotOpened(const QString &folder)
{
    ShowStatusMessage(QStringLiteral("无法打开文件夹 %1：没有可用的文件管理器").arg(folder));
}

void VeskLiveMainWindow::ShowStatusLine(const QString &message, const QString &folder)
{
    platform::WriteDebugLine("status: " + message.toStdString());
    // A new message replaces the current one even if its time is not up, and brings its own
    // folder, empty for plain messages. The label is set directly below so that the text does not
    // wait for the next tick; UpdateUsage then repeats it until statusMessageUntil.
    statusMessage = message;
    statusFolder = folder;
    statusMessageUntil = MillisecondClock() + StatusMessageMs;
    ui->StatusLabel->Show(message, !folder.isEmpty());
}

void VeskLiveMainWindow::ShowRecordingSaved(const QString &path, BroadcastOutputs::RecordingEnd end)
{
    if (end == BroadcastOutputs::RecordingEnd::Failed || path.isEmpty()) {
        return; // the failure has its own line
    }
    const QFileInfo file(path);
    const QString line =
        end == BroadcastOutputs::RecordingEnd::CutShort || end == BroadcastOutputs::RecordingEnd::TailMissing
            ? QStringLiteral("录像已保存：%1（最后一部分可能缺失：录制进程长时间没有写入），点击打开文件夹")
            : QStringLiteral("录像已保存：%1，点击打开文件夹");
    // The line names the file alone, while the click opens the folder that holds it.
    ShowStatusLine(line.arg(file.fileName()), file.absolutePath());
}

void VeskLiveMainWindow::ApplyEncoderSettings()
{
    studio->ApplyEncoderSettings();
}

void VeskLiveMainWindow::ClickedStreamingButton()
{
    LiveSession *live = &studio->Live();
    if (!live->OnAir()) {
        live->StartBroadcast();
        return;
    }
    if (stopNotice != nullptr) {
        // Already asking: a second press (the hotkey, say) brings the question back to the front.
        stopNotice->window()->raise();
        stopNotice->window()->activateWindow();
        return;
    }
    if (Preferences::Instance().Values().EnableStopStreamingNotice) {
        auto *notice = new VeskLiveStopStreamingNoticeWindow;
        stopNotice = notice;
        if (RunHostedDialog(this, notice) != 1) {
            return;
        }
    }
    if (live->OnAir()) { // the broadcast may have ended by itself while the question was open
        StopBroadcast();
    }
}

void VeskLiveMainWindow::StopBroadcast()
{
    studio->Live().StopBroadcast();
}

void VeskLiveMainWindow::ClickedRecordingButton()
{
    LiveSession *live = &studio->Live();
    if (live->Recording()) {
        live->StopRecording();
    } else {
        live->StartRecording();
    }
}

void VeskLiveMainWindow::ClickedHighlightButton()
{
    studio->Live().SaveHighlight();
}

void VeskLiveMainWindow::SelectRootScene(int index)
{
    ui->StreamingPresenter->Pick(nullptr); // the picked item is of the scene that goes
    studio->Scenes().Select(index);
    studioMode->Follow();
    RebuildSceneItemList();
}

void VeskLiveMainWindow::AddFullScreenSource()
{
    adding->AddFullScreenSource();
}

void VeskLiveMainWindow::AddScreenRegionSource(const CaptureRegion &region)
{
    adding->AddScreenRegionSource(region);
}

void VeskLiveMainWindow::PickScreenRegion()
{
    adding->PickScreenRegion();
}

void VeskLiveMainWindow::OpenSettings()
{
    // While the window is open a hotkey pressed is typed into its key fields, not acted on.
    hotkeys->Suspend();
    const bool confirmed = RunHostedDialog(this, new VeskLiveSettingsWindow) == 1;
    hotkeys->Register();
    // A confirmed change has taken effect in the studio (Preferences::Changed).
    if (confirmed) {
        studio->NoteSettingsSaved(!ConfigurationStore::Instance().LastSaveFailed);
    }
}

void VeskLiveMainWindow::ApplyWatermark()
{
    studio->ApplyWatermark();
}

void VeskLiveMainWindow::ItemsChanged()
{
    studio->ItemsChanged();
    RebuildSceneItemList();
}

void VeskLiveMainWindow::RebuildSceneItemList()
{
    // Rows are deleted later by the list, so a row may rebuild the list from its own click.
    ui->SceneItemListWidget->clear();
    obs_scene_t *scene = studio->Scenes().CurrentScene();
    if (scene == nullptr) {
        return;
    }
    // Bottom item first; each row goes to the top, so the topmost item ends up first. The watermark
    // stays out of the list.
    for (const ObsSceneItem &item : ItemsOf(scene)) {
        if (SceneModel::IsWatermark(obs_sceneitem_get_source(item.Get()))) {
            continue;
        }
        auto *entry = new QListWidgetItem;
        entry->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(obs_sceneitem_get_id(item.Get())));
        ui->SceneItemListWidget->insertItem(0, entry);
        VeskLiveSceneItemWindow::Actions actions;
        actions.openSettings = [this](obs_sceneitem_t *edited) {
            adding->EditSource(obs_sceneitem_get_source(edited));
        };
        actions.move = [this](obs_sceneitem_t *moved, bool up) {
            studio->History().Reorder(moved, up ? OBS_ORDER_MOVE_UP : OBS_ORDER_MOVE_DOWN);
        };
        actions.remove = [this](obs_sceneitem_t *removed) { studio->History().Remove(removed); };
        actions.setVisible = [this](obs_sceneitem_t *shown, bool visible) {
            studio->History().SetVisible(shown, visible);
        };
        actions.openMenu = [this](obs_sceneitem_t *item, QPoint position) { OpenItemMenu(item, position); };
        ui->SceneItemListWidget->setItemWidget(entry, new VeskLiveSceneItemWindow(item.Get(), std::move(actions)));
    }
    ShowPickedRow(ui->StreamingPresenter->SelectedItem());
}

void VeskLiveMainWindow::SetWebPages(const WebPages &pages)
{
    menus->SetWebPages(pages);
}

void VeskLiveMainWindow::ShowMainMenu()
{
    menus->ShowMainMenu();
}

void VeskLiveMainWindow::ShowMobileGameMenu()
{
    menus->ShowMobileGameMenu();
}

void VeskLiveMainWindow::SetUpAudioControls()
{
    audioControls = new AudioControlsPanel(ui->MicrophoneButton, ui->MicrophoneSlider, ui->VolumeButton,
                                           ui->VolumeSlider, studio->Scenes(), this);
    auto *recovery = new SoundServerRecovery(*audioControls, this);
    connect(recovery, &SoundServerRecovery::Message, this, &VeskLiveMainWindow::ShowStatusMessage);
}
