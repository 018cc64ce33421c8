#include "ui/VeskLiveMainWindow.h"

#include "broadcast/BroadcastEngine.h"
#include "broadcast/BroadcastFormulas.h"
#include "broadcast/ClockText.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "editors/SourceEditors.h"
#include "platform/DebugOutput.h"
#include "platform/GlobalHotkey.h"
#include "platform/SystemLoad.h"
#include "platform/WebPage.h"
#include "preview/CaptureScreen.h"
#include "preview/VeskLiveSceneItemWindow.h"
#include "preview/VeskLiveStreamingPresenterWindow.h"
#include "scenes/ItemSizeWatch.h"
#include "scenes/SavedScenes.h"
#include "scenes/SceneDocument.h"
#include "scenes/SceneHistory.h"
#include "scenes/SourceSnapshot.h"
#include "ui/AudioControlsPanel.h"
#include "ui/ItemMenu.h"
#include "ui/MainWindowStyle.h"
#include "ui/RoomInfoFetcher.h"
#include "ui/StatusLine.h"
#include "ui/VeskLiveAboutWindow.h"
#include "ui/VeskLiveExitNoticeWindow.h"
#include "ui/VeskLiveModifyRoomNameWindow.h"
#include "ui/VeskLiveModifyRoomTypeWindow.h"
#include "ui/VeskLiveQrCodeLoginWindow.h"
#include "ui/VeskLiveSettingsWindow.h"
#include "ui/VeskLiveStopStreamingNoticeWindow.h"
#include "ui/WatermarkImage.h"
#include "ui_VeskLiveMainWindow.h"
#include "widgets/FramelessWindowAgent.h"
#include "widgets/HostedDialog.h"
#include "widgets/StyleBlocks.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

#include <obs.h>

#include <VeskUai/VeskUai.h>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>

namespace {

// The live session reads the stored settings and the program's clock.
LiveSession::Surroundings StoredSurroundings()
{
    return {[] {
                const ConfigurationStore &store = ConfigurationStore::Instance();
                return LiveSession::Settings{!store.Token.empty(), store.EnableAutomaticRecording, store.RecordingPath};
            },
            MillisecondClock};
}

// The most the room title may take in the panel.
constexpr int RoomTitleWidthPx = 480;
// How long a region pick in a Wayland session waits for the portal's first frame of the monitor
// (the streamer may first have to choose the monitor in the portal's dialog).
constexpr int PortalFrameWaitMs = 60000;

// A window or game capture through the desktop portal (a Wayland session): the portal, not an
// editor, chooses the window.
bool IsPortalWindowCapture(SourceKind kind)
{
    return UsesPortalCaptures() && (kind == SourceKind::Window || kind == SourceKind::Game);
}

} // namespace

VeskLiveMainWindow::VeskLiveMainWindow(IVeskUaiSession *session, const QString &siteHost)
    : QMainWindow(nullptr), session(session), siteHost(siteHost), ui(std::make_unique<Ui::VeskLiveMainWindow>())
{
    ui->setupUi(this);
    setStyleSheet(MainWindowStyleSheet());
    ui->RoomInformationPanel->setVisible(false);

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

    SetUpTray();
    SetUpMenus();

    microphoneHotkey = new platform::GlobalHotkey(this);
    streamingHotkey = new platform::GlobalHotkey(this);
    danmukuAssistantHotkey = new platform::GlobalHotkey(this);
    // The names and texts a desktop that binds the keys itself keeps and shows.
    microphoneHotkey->setObjectName("microphone");
    microphoneHotkey->setDescription("打开/关闭麦克风");
    streamingHotkey->setObjectName("streaming");
    streamingHotkey->setDescription("打开/结束直播");
    danmukuAssistantHotkey->setObjectName("danmuku-assistant");
    danmukuAssistantHotkey->setDescription("打开/关闭弹幕助手");
    connect(microphoneHotkey, &platform::GlobalHotkey::activated, ui->MicrophoneButton, &QPushButton::click);
    connect(streamingHotkey, &platform::GlobalHotkey::activated, ui->StreamingButton, &QPushButton::click);
    connect(danmukuAssistantHotkey, &platform::GlobalHotkey::activated, ui->DanmukuAssistantButton,
            &QToolButton::click);
    RegisterHotkeys();

    live = new LiveSession(session, new BroadcastEngine, StoredSurroundings(), this);
    ApplyEncoderSettings();
    connect(live, &LiveSession::StateChanged, this, [this] {
        ui->StreamingButton->setText(live->OnAir() ? QStringLiteral("关闭直播") : QStringLiteral("开始直播"));
    });
    connect(live, &LiveSession::RecordingChanged, this, [this](bool recording) {
        ui->RecordingButton->setText(recording ? QStringLiteral("停止") : QStringLiteral("录制"));
    });
    // A new recording waits until the stopped one is saved.
    connect(live, &LiveSession::RecordingSaving, this, [this] { ui->RecordingButton->setEnabled(false); });
    connect(live, &LiveSession::RecordingFinished, this,
            [this](const QString &path, BroadcastOutputs::RecordingEnd end) {
                ui->RecordingButton->setEnabled(!live->SavingRecording());
                ShowRecordingSaved(path, end);
            });
    // The status line takes the bar's free room; its text is cut to it.
    ui->horizontalLayout_6->setStretchFactor(ui->StatusLabel, 1);
    connect(ui->StatusLabel, &StatusLine::Clicked, this, [this] {
        if (!statusFolder.isEmpty()) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(statusFolder));
        }
    });
    connect(live, &LiveSession::Message, this, &VeskLiveMainWindow::ShowStatusMessage);

    roomInfoFetcher = new RoomInfoFetcher(session, this);
    connect(roomInfoFetcher, &RoomInfoFetcher::Fetched, this, &VeskLiveMainWindow::ApplyRoomPanel);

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

    scenes = std::make_unique<SceneModel>();
    RestoreScenes();
    ApplyWatermark();
    SetUpArranging();
    RebuildSceneItemList(); // the rows of restored items
    connect(ui->SceneTabWidget, &QTabWidget::currentChanged, this, &VeskLiveMainWindow::SelectRootScene);
    ui->SceneTabWidget->setCurrentIndex(0);

    SetUpAudioControls();
    connect(ui->FullScreenAssetButton, &QToolButton::clicked, this, &VeskLiveMainWindow::AddFullScreenSource);
    connect(ui->ScreenCaptureAssetButton, &QToolButton::clicked, this, &VeskLiveMainWindow::PickScreenRegion);
    const std::pair<QToolButton *, SourceKind> editedKinds[] = {
        {ui->CameraAssetButton, SourceKind::Camera}, {ui->ImageAssetButton, SourceKind::Image},
        {ui->VideoAssetButton, SourceKind::Video},   {ui->TextAssetButton, SourceKind::Text},
        {ui->WindowAssetButton, SourceKind::Window}, {ui->StreamAssetButton, SourceKind::NetworkStream},
        {ui->GameAssetButton, SourceKind::Game},
    };
    for (const auto &[button, kind] : editedKinds) {
        connect(button, &QToolButton::clicked, this, [this, kind = kind] { AddSource(kind); });
    }

    PlaceOnScreen();
    CheckStoredLogin();
}

void VeskLiveMainWindow::FitPanelsTo(int availableHeight)
{
    // The scene list and the asset buttons scroll; neither goes below a few rows.
    constexpr int SceneListFloor = 150, AssetAreaFloor = 110;
    const int shortfall = minimumSizeHint().height() - availableHeight;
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
    // The window's least size follows at once, not at the next layout pass.
    for (QWidget *panel : {ui->AssetPanel, ui->LeftPanel, ui->Workspace, ui->ContentWidget}) {
        if (panel->layout() != nullptr) {
            panel->layout()->activate();
        }
    }
    layout()->activate();
}

void VeskLiveMainWindow::PlaceOnScreen()
{
    if (const QScreen *onScreen = screen()) {
        FitPanelsTo(onScreen->availableGeometry().height());
    }
    const std::string &stored = ConfigurationStore::Instance().MainWindowGeometry;
    // Qt brings a window whose screen has gone back onto one that is there.
    if (!stored.empty() && restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(stored)))) {
        return;
    }
    const QScreen *onScreen = screen();
    if (onScreen == nullptr) {
        return;
    }
    // The default size where it fits; a smaller screen (or a larger scale) gets the window at the
    // size of its free area, centred.
    const QRect available = onScreen->availableGeometry();
    const QSize size = this->size().boundedTo(available.size()).expandedTo(minimumSizeHint());
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    setGeometry(placed);
}

void VeskLiveMainWindow::RememberGeometry()
{
    ConfigurationStore::Instance().MainWindowGeometry = saveGeometry().toBase64().toStdString();
}

VeskLiveMainWindow::~VeskLiveMainWindow()
{
    usageTimer.stop();
    delete loginWindow.data(); // ends its login and waits for its worker
    delete trayIcon;
    savedScenes->SaveIfChanged();
    // The preview's display and the outputs and encoders before the scenes they show.
    ui->StreamingPresenter->DestroyDisplay();
    delete live;
    history.reset();
    scenes.reset();
}

void VeskLiveMainWindow::RestoreScenes()
{
    savedScenes = std::make_unique<SavedScenes>(*scenes, ConfigurationStore::Instance().UserDataFolder + "/Scenes");
    if (savedScenes->Restore() == SavedScenes::Restored::KeptAside) {
        const QString keptAs =
            QString::fromStdString(std::filesystem::path(savedScenes->KeptAsidePath()).filename().string());
        ShowStatusMessage(QStringLiteral("场景文件无法读取，已另存为 %1，场景从空开始").arg(keptAs));
    }
    // Changes are written at most once a second, and at exit.
    connect(&scenesSaveTimer, &QTimer::timeout, this, [this] { savedScenes->SaveIfChanged(); });
    scenesSaveTimer.start(1000);
}

void VeskLiveMainWindow::SetUpArranging()
{
    history = std::make_unique<SceneHistory>(*scenes);
    VeskLiveStreamingPresenterWindow *preview = ui->StreamingPresenter;
    history->SetAboutToRemove([preview](obs_sceneitem_t *item) { preview->Unselect(item); });
    preview->SetHistory(history.get());
    // Whatever adds, removes, reorders, shows or hides an item goes through the history.
    history->SetItemsChanged([this] { RebuildSceneItemList(); });
    connect(preview, &VeskLiveStreamingPresenterWindow::MenuRequested, this,
            [this](obs_sceneitem_t *item, QPoint position) { OpenItemMenu(item, position); });
    // One picked item: the preview's pick shows on its row, a row's pick in the preview.
    connect(preview, &VeskLiveStreamingPresenterWindow::PickChanged, this, &VeskLiveMainWindow::ShowPickedRow);
    connect(ui->SceneItemListWidget, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *row) {
        MarkPickedRow();
        obs_scene_t *scene = scenes->CurrentScene();
        if (row != nullptr && scene != nullptr) {
            ui->StreamingPresenter->Pick(obs_scene_find_sceneitem_by_id(scene, row->data(Qt::UserRole).toLongLong()));
        }
    });
    const auto shortcut = [this](const QKeySequence &keys, bool redo) {
        auto *action = new QShortcut(keys, this);
        connect(action, &QShortcut::activated, this, [this, redo] { redo ? history->Redo() : history->Undo(); });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), false);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), true);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true);
}

void VeskLiveMainWindow::OpenItemMenu(obs_sceneitem_t *item, QPoint globalPosition)
{
    ui->StreamingPresenter->Pick(item);
    ShowItemMenu(this, globalPosition, ObsSceneItem::Share(item), *history);
}

void VeskLiveMainWindow::ShowPickedRow(obs_sceneitem_t *item)
{
    QListWidget *rows = ui->SceneItemListWidget;
    const QSignalBlocker blocker(rows);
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
            entry->SetPicked(row == rows->currentRow());
        }
    }
}

void VeskLiveMainWindow::AddedItem(const ObsSceneItem &item)
{
    if (!item) {
        return;
    }
    history->Added(item.Get());
    FitWhenSizedLarger(this, item.Clone());
}

void VeskLiveMainWindow::CheckStoredLogin()
{
    ConfigurationStore &store = ConfigurationStore::Instance();
    const std::string token = store.Token;
    if (!token.empty() && SUCCEEDED(session->LoginByToken(token.c_str()))) {
        SetSignedIn(true);
        return;
    }
    store.Token.clear(); // in memory only; the documents keep it until the next save
    SetSignedIn(false);
    // Opens the login window by itself once the main window is up.
    QTimer::singleShot(500, ui->LoginButton, &QPushButton::click);
}

void VeskLiveMainWindow::SetSignedIn(bool signedIn)
{
    ui->RoomButton->setVisible(signedIn);
    ui->LoginButton->setVisible(!signedIn);
}

void VeskLiveMainWindow::ClickedLoginButton()
{
    if (!ConfigurationStore::Instance().Token.empty()) {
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
    SetSignedIn(true);
    ConfigurationStore::Instance().Token = Token.toStdString();
    ConfigurationStore::Save();
}

bool VeskLiveMainWindow::FinishBroadcast(int timeoutMs, int recordingTimeoutMs)
{
    return live->Finish(timeoutMs, recordingTimeoutMs);
}

void VeskLiveMainWindow::DisplayGone()
{
    ui->StreamingPresenter->StopDrawingForGood();
}

void VeskLiveMainWindow::SignOut()
{
    live->SignOut(); // the platform hears of the end before the sign-out
    ConfigurationStore::Instance().Token.clear();
    ConfigurationStore::Save();
    SetSignedIn(false);
}

void VeskLiveMainWindow::UpdateUsage()
{
    const QString line = StatisticsLine();
    ui->StatusLabel->Show(line, !statusFolder.isEmpty() && line == statusMessage);
    RefreshRoomPanel();
    const uint64_t now = MillisecondClock();
    ui->StreamingTimeLabel->setText(QString::fromStdString(RunningClockText(live->StreamingStartTime(), now)));
    ui->RecordingTimeLabel->setText(QString::fromStdString(RunningClockText(live->RecordingStartTime(), now)));
}

void VeskLiveMainWindow::RefreshRoomPanel()
{
    if (ConfigurationStore::Instance().Token.empty()) {
        ApplyRoomPanel(RoomPanelState{});
        return;
    }
    roomInfoFetcher->Request(); // the answer arrives in ApplyRoomPanel
}

void VeskLiveMainWindow::ApplyRoomPanel(const RoomPanelState &fetched)
{
    // An answer that arrives after sign-out shows nothing.
    const bool shown = fetched.shown && !ConfigurationStore::Instance().Token.empty();
    if (shown) {
        roomPageUrl = fetched.roomUrl;
        // A long title is cut with "…" (all of it in the tooltip), so it never widens the window.
        ui->RoomNameLabel->setText(
            ui->RoomNameLabel->fontMetrics().elidedText(fetched.roomName, Qt::ElideRight, RoomTitleWidthPx));
        ui->RoomNameLabel->setToolTip(fetched.roomName);
        ui->ModifyRoomTypeButton->setText(fetched.roomType);
        ui->RoomOwnerNameLabel->setText(fetched.nickname);
        ui->RoomOwnerIdLabel->setText(fetched.roomId);
        ui->RocketValueLabel->setText(fetched.hotValue);
        ui->HeartValueLabel->setText(fetched.fans);
    }
    for (QWidget *widget :
         {static_cast<QWidget *>(ui->RoomInformationPanel), static_cast<QWidget *>(ui->AssistantButtonVerticalLine),
          static_cast<QWidget *>(ui->DanmukuAssistantButton), static_cast<QWidget *>(ui->RoomAssistantButton),
          static_cast<QWidget *>(ui->StreamingButton), static_cast<QWidget *>(ui->StreamingTimeIconLabel),
          static_cast<QWidget *>(ui->StreamingTimeLabel)}) {
        widget->setVisible(shown);
    }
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
    if (ConfigurationStore::Instance().EnableExitNotice && RunHostedDialog(this, new VeskLiveExitNoticeWindow) != 1) {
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

void VeskLiveMainWindow::SetUpTray()
{
    trayIcon = new QSystemTrayIcon;
    trayMenu = new QMenu(this);
    trayMenu->setStyleSheet(StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/SimpleContextMenu")));
    auto *exitButton = new QPushButton(QStringLiteral("退出"));
    exitButton->setObjectName(QStringLiteral("TrayExitButton"));
    exitButton->setFixedSize(90, 30);
    exitButton->setStyleSheet(
        StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/SimpleContextMenuButton")));
    auto *exitAction = new QWidgetAction(trayMenu);
    exitAction->setDefaultWidget(exitButton);
    trayMenu->addAction(exitAction);
    // exit(), not quit(): Qt 6's quit() first asks every window to close, which would show the exit
    // notice; "退出" ends the program at once.
    connect(exitButton, &QPushButton::clicked, qApp, [] { QCoreApplication::exit(0); });

    trayIcon->setContextMenu(trayMenu);
    trayIcon->setToolTip(QGuiApplication::applicationDisplayName());
    trayIcon->setIcon(QIcon(QStringLiteral(":/VeskLive/Logo")));
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger ||
            reason == QSystemTrayIcon::MiddleClick) {
            ToggleFromTray();
        }
    });
    trayIcon->show();
}

void VeskLiveMainWindow::ToggleFromTray()
{
    if (isHidden() || isMinimized()) {
        // Back as it was: a maximised window stays maximised.
        if (restoreMaximised || isMaximized()) {
            showMaximized();
        } else {
            showNormal();
        }
        activateWindow();
        raise();
    } else {
        HideToTray();
    }
}

void VeskLiveMainWindow::HideToTray()
{
    restoreMaximised = isMaximized();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
    } else {
        showMinimized(); // no tray host to bring the window back from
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
    return QString::fromStdString(FormatStatisticsLine(figures));
}

void VeskLiveMainWindow::ShowStatusMessage(const QString &message)
{
    ShowStatusLine(message, QString());
}

void VeskLiveMainWindow::ShowStatusLine(const QString &message, const QString &folder)
{
    platform::WriteDebugLine("status: " + message.toStdString());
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
        end == BroadcastOutputs::RecordingEnd::CutShort
            ? QStringLiteral("录像已保存：%1（最后一部分可能缺失：录制进程长时间没有写入），点击打开文件夹")
            : QStringLiteral("录像已保存：%1，点击打开文件夹");
    ShowStatusLine(line.arg(file.fileName()), file.absolutePath());
}

void VeskLiveMainWindow::ApplyEncoderSettings()
{
    live->ApplyEncoderSettings(
        StreamingConfigurationAt(ConfigurationStore::Instance().StreamingConfigurationIndex).bitrate);
}

void VeskLiveMainWindow::ClickedStreamingButton()
{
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
    if (ConfigurationStore::Instance().EnableStopStreamingNotice) {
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
    live->StopBroadcast();
}

void VeskLiveMainWindow::ClickedRecordingButton()
{
    if (live->Recording()) {
        live->StopRecording();
    } else {
        live->StartRecording();
    }
}

void VeskLiveMainWindow::SelectRootScene(int index)
{
    ui->StreamingPresenter->Pick(nullptr); // the picked item is of the scene that goes
    scenes->Select(index);
    RebuildSceneItemList();
}

void VeskLiveMainWindow::AddSource(SourceKind kind)
{
    if (IsPortalWindowCapture(kind)) {
        AddPortalWindowCapture(kind);
        return;
    }
    AddEditedSource(kind, [kind](obs_source_t *source) { return MakeSourceEditor(kind, source); });
}

ObsSource VeskLiveMainWindow::CreateNamedSource(SourceKind kind)
{
    const std::string name = scenes->MakeSourceName(kind);
    // Window and game captures show the pointer as the streamer chose in the settings.
    const ObsData initial(obs_data_create());
    if (kind == SourceKind::Window || kind == SourceKind::Game) {
        obs_data_set_bool(initial.Get(), CaptureCursorKey(), ConfigurationStore::Instance().ShowMouseCursor);
    }
    // Without an editor to set it, the mode tells a portal game capture from a window capture.
    if (kind == SourceKind::Game && IsPortalWindowCapture(kind)) {
        obs_data_set_int(initial.Get(), SourceKeys::CaptureMode, 0);
    }
    return ObsSource::Adopt(obs_source_create(SourceKindInfoOf(kind).sourceId, name.c_str(), initial.Get(), nullptr));
}

void VeskLiveMainWindow::AddPortalWindowCapture(SourceKind kind)
{
    // No program can list another's windows on Wayland: the desktop portal asks the streamer which
    // window to share, and keeps the choice in the capture's restore token.
    if (const ObsSource source = CreateNamedSource(kind)) {
        AddedItem(scenes->AddToCurrentScene(source.Get()));
    }
}

void VeskLiveMainWindow::EditSource(obs_source_t *source)
{
    const std::optional<SourceKind> kind = SourceKindOf(source);
    // A capture through the desktop portal has no editor: the portal chose what it shares.
    if (!kind || IsPortalWindowCapture(*kind)) {
        return;
    }
    // The item may go away while the editor runs; its source stays until the editor is done.
    const ObsSource held = ObsSource::Share(source);
    if (QWidget *editor = MakeSourceEditor(*kind, held.Get())) {
        RunHostedDialog(this, editor); // the result does not matter: OK has updated the source
    }
}

void VeskLiveMainWindow::AddEditedSource(SourceKind kind, const std::function<QWidget *(obs_source_t *)> &makeEditor)
{
    const ObsSource source = CreateNamedSource(kind);
    if (source && RunHostedDialog(this, makeEditor(source.Get())) == 1) {
        const ObsSceneItem item = scenes->AddToCurrentScene(source.Get());
        AddedItem(item);
        const ObsData settings(obs_source_get_settings(source.Get()));
        const bool horizontally = obs_data_get_bool(settings.Get(), SourceKeys::FlipHorizontally);
        const bool vertically = obs_data_get_bool(settings.Get(), SourceKeys::FlipVertically);
        if (kind == SourceKind::Camera && item && (horizontally || vertically)) {
            MirrorWhenSized(this, item.Clone(), horizontally, vertically);
        }
    }
}

void VeskLiveMainWindow::OpenSettings()
{
    // While the window is open a hotkey pressed is typed into its key fields, not acted on.
    for (platform::GlobalHotkey *hotkey : {microphoneHotkey, streamingHotkey, danmukuAssistantHotkey}) {
        hotkey->setRegistered(false);
    }
    obs_video_info before{};
    obs_get_video_info(&before);
    const bool confirmed = RunHostedDialog(this, new VeskLiveSettingsWindow) == 1;
    RegisterHotkeys();
    if (confirmed) {
        // A preset of another size keeps the layout relative to the picture.
        if (obs_video_info after{};
            obs_get_video_info(&after) && before.base_width > 0 && before.base_height > 0 &&
            (after.base_width != before.base_width || after.base_height != before.base_height)) {
            const double ratioX = static_cast<double>(after.base_width) / before.base_width;
            const double ratioY = static_cast<double>(after.base_height) / before.base_height;
            ScaleScenes(*scenes, ratioX, ratioY);
            history->ScalePlaces(ratioX, ratioY);
            savedScenes->SaveIfChanged();
        }
        ApplyEncoderSettings();
        ApplyWatermark();
        // A device chosen anew is a new source: it takes the volume, mute and filters again.
        audioControls->ApplyPreferences();
    }
}

void VeskLiveMainWindow::AddFullScreenSource()
{
    AddedItem(scenes->AddFullScreenSource(ConfigurationStore::Instance().ShowMouseCursor));
    RebuildSceneItemList();
}

void VeskLiveMainWindow::PickScreenRegion()
{
    if (!UsesPortalCaptures()) {
        OpenRegionOverlay({}, {});
        return;
    }
    // In a Wayland session the overlay shows the first frame of a monitor capture through the
    // desktop portal, which asks for the monitor once; the region is then cut from that capture.
    ObsSource capture =
        scenes->CreateScreenCapture(SourceKind::ScreenRegion, ConfigurationStore::Instance().ShowMouseCursor);
    if (!capture) {
        return;
    }
    auto *poll = new QTimer(this);
    QElapsedTimer waited;
    waited.start();
    connect(poll, &QTimer::timeout, this, [this, poll, waited, capture = std::move(capture)] {
        const QImage frame = SourceSnapshot(capture.Get());
        if (HasPicture(frame)) {
            poll->stop();
            poll->deleteLater();
            OpenRegionOverlay(frame, capture);
        } else if (waited.elapsed() > PortalFrameWaitMs) {
            poll->stop();
            poll->deleteLater();
            ShowStatusMessage(QStringLiteral("无法获取屏幕画面：桌面门户没有共享屏幕"));
        }
    });
    poll->start(100);
}

void VeskLiveMainWindow::OpenRegionOverlay(const QImage &monitorPicture, const ObsSource &capture)
{
    // The overlay holds a full-screen screenshot: it goes away as soon as it closes.
    auto *overlay = new CaptureScreen(monitorPicture);
    overlay->setAttribute(Qt::WA_DeleteOnClose);
    connect(overlay, &CaptureScreen::signalCompleteCapture, this,
            [this, capture = capture.Clone()](QRect rect, const QPixmap &) {
                const CaptureRegion region{rect.x(), rect.y(), rect.width(), rect.height()};
                if (capture) {
                    AddedItem(scenes->AddRegionOfCapture(capture.Get(), region));
                } else {
                    AddScreenRegionSource(region);
                }
            });
    overlay->show();
}

void VeskLiveMainWindow::AddScreenRegionSource(const CaptureRegion &region)
{
    AddedItem(scenes->AddScreenRegionSource(region, ConfigurationStore::Instance().ShowMouseCursor));
}

void VeskLiveMainWindow::ApplyWatermark()
{
    scenes->RemoveWatermark();
    const ConfigurationStore &store = ConfigurationStore::Instance();
    if (!store.EnableWatermark) {
        return;
    }
    const StreamingConfiguration &preset = StreamingConfigurationAt(store.StreamingConfigurationIndex);
    const std::string path = NewAssetStoragePath();
    if (!RenderWatermarkPng(path, static_cast<int>(preset.watermarkWidth), static_cast<int>(preset.watermarkHeight))) {
        return;
    }
    scenes->PlaceWatermark(path, preset, store.WatermarkPosition);
}

void VeskLiveMainWindow::RebuildSceneItemList()
{
    // Rows are deleted later by the list, so a row may rebuild the list from its own click.
    ui->SceneItemListWidget->clear();
    obs_scene_t *scene = scenes->CurrentScene();
    if (scene == nullptr) {
        return;
    }
    // Bottom item first; each row goes to the top, so the topmost item ends up first. The watermark
    // stays on top of the picture and out of the list.
    for (const ObsSceneItem &item : ItemsOf(scene)) {
        if (SceneModel::IsWatermark(obs_sceneitem_get_source(item.Get()))) {
            obs_sceneitem_set_order(item.Get(), OBS_ORDER_MOVE_TOP);
            continue;
        }
        auto *entry = new QListWidgetItem;
        entry->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(obs_sceneitem_get_id(item.Get())));
        ui->SceneItemListWidget->insertItem(0, entry);
        VeskLiveSceneItemWindow::Actions actions;
        actions.openSettings = [this](obs_sceneitem_t *edited) { EditSource(obs_sceneitem_get_source(edited)); };
        actions.move = [this](obs_sceneitem_t *moved, bool up) {
            history->Reorder(moved, up ? OBS_ORDER_MOVE_UP : OBS_ORDER_MOVE_DOWN);
        };
        actions.remove = [this](obs_sceneitem_t *removed) { history->Remove(removed); };
        actions.setVisible = [this](obs_sceneitem_t *shown, bool visible) { history->SetVisible(shown, visible); };
        actions.openMenu = [this](obs_sceneitem_t *item, QPoint position) { OpenItemMenu(item, position); };
        ui->SceneItemListWidget->setItemWidget(entry, new VeskLiveSceneItemWindow(item.Get(), std::move(actions)));
    }
    ShowPickedRow(ui->StreamingPresenter->SelectedItem());
    // Items that came (added, restored, brought back by undo) play at the programme's volume.
    if (audioControls != nullptr) {
        audioControls->ApplyProgramme();
    }
}

void VeskLiveMainWindow::RegisterHotkeys()
{
    const ConfigurationStore &store = ConfigurationStore::Instance();
    const auto sequence = [](const std::string &text) {
        return QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText);
    };
    // Switched off, none takes a key from other programs; nor does one whose button does nothing.
    const auto wanted = [&](const std::string &text, const QWidget *button) {
        return store.EnableHotkeys && button->isEnabled() ? sequence(text) : QKeySequence();
    };
    microphoneHotkey->setShortcut(wanted(store.MicrophoneHotkey, ui->MicrophoneButton), true);
    streamingHotkey->setShortcut(wanted(store.StreamingHotkey, ui->StreamingButton), true);
    danmukuAssistantHotkey->setShortcut(wanted(store.DanmukuAssistantHotkey, ui->DanmukuAssistantButton), true);
}

void VeskLiveMainWindow::OpenPage(const QUrl &page)
{
    platform::OpenWebPage(page); // only http and https addresses open; a failure is ignored
}

void VeskLiveMainWindow::SetUpMenus()
{
    mainMenu = new QMenu(this);
    mainMenu->setObjectName(QStringLiteral("MainMenu"));
    mainMenu->setStyleSheet(QStringLiteral("border: none;background: #2E3133;"));
    const QString toolButtonSheet =
        StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/MainWindowMenuToolButton"));
    const std::pair<const char *, const char *> entries[] = {
        {"设置", "SettingsMenuButton"}, {"帮助", "HelpMenuButton"}, {"反馈", "FeedbackMenuButton"},
        {"注销", "LogoutMenuButton"},   {"退出", "ExitMenuButton"}, {"向导", "QuickguideMenuButton"},
        {"关于", "AboutMenuButton"},
    };
    for (const auto &[text, icon] : entries) {
        auto *button = new QToolButton;
        button->setObjectName(QLatin1String(icon));
        button->setText(QString::fromUtf8(text));
        button->setFixedSize(130, 30);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setStyleSheet(toolButtonSheet);
        button->setIcon(QIcon(QStringLiteral(":/VeskLive/MainWindow/ContextMenu/%1/Normal").arg(QLatin1String(icon))));
        auto *action = new QWidgetAction(mainMenu);
        action->setDefaultWidget(button);
        mainMenu->addAction(action);
        const QString name = QLatin1String(icon);
        connect(button, &QToolButton::clicked, this, [this, name] {
            mainMenu->hide();
            if (name == QLatin1String("HelpMenuButton")) {
                OpenPage(webPages.help);
            } else if (name == QLatin1String("FeedbackMenuButton")) {
                OpenPage(webPages.feedback);
            } else if (name == QLatin1String("LogoutMenuButton")) {
                SignOut();
            } else if (name == QLatin1String("ExitMenuButton")) {
                QCoreApplication::exit(0); // at once, without the exit notice
            } else if (name == QLatin1String("QuickguideMenuButton")) {
                OpenPage(webPages.quickguide);
            } else if (name == QLatin1String("AboutMenuButton")) {
                ShowAboutWindow();
            } else if (name == QLatin1String("SettingsMenuButton")) {
                ui->LiveSettingsButton->click();
            }
        });
    }
    connect(ui->MenuButton, &QPushButton::clicked, this, &VeskLiveMainWindow::ShowMainMenu);

    mobileGameMenu = new QMenu(this);
    mobileGameMenu->setObjectName(QStringLiteral("MobileGameMenu"));
    mobileGameMenu->setStyleSheet(
        StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/SimpleContextMenu")));
    const QString buttonSheet =
        StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/SimpleContextMenuButton"));
    for (const auto &[text, ios] : {std::pair<const char *, bool>{"iOS直播", true}, {"Android直播", false}}) {
        auto *button = new QPushButton(QString::fromUtf8(text));
        button->setFixedSize(90, 30);
        button->setStyleSheet(buttonSheet);
        auto *action = new QWidgetAction(mobileGameMenu);
        action->setDefaultWidget(button);
        mobileGameMenu->addAction(action);
        connect(button, &QPushButton::clicked, this, [this, ios = ios] {
            mobileGameMenu->hide();
            OpenPage(ios ? webPages.iosGuide : webPages.androidGuide);
        });
    }
    connect(ui->MobileGameAssetButton, &QToolButton::clicked, this, &VeskLiveMainWindow::ShowMobileGameMenu);
}

void VeskLiveMainWindow::ShowMainMenu()
{
    const QRect frame = geometry();
    mainMenu->move(frame.x() + frame.width() - 195, frame.y() + 50);
    mainMenu->show();
}

void VeskLiveMainWindow::ShowMobileGameMenu()
{
    const int width = ui->MobileGameAssetButton->width();
    mobileGameMenu->move(ui->MobileGameAssetButton->mapToGlobal(QPoint(-((92 - width) / 2), -62)));
    mobileGameMenu->show();
}

void VeskLiveMainWindow::SetUpAudioControls()
{
    audioControls = new AudioControlsPanel(ui->MicrophoneButton, ui->MicrophoneSlider, ui->VolumeButton,
                                           ui->VolumeSlider, *scenes, this);
}
