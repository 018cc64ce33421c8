#pragma once

#include "broadcast/BroadcastOutputs.h"
#include "broadcast/UsageStatistics.h"
#include "scenes/SceneModel.h"
#include "studio/RoomPanel.h"
#include "studio/Studio.h"
#include "ui/HealthLightView.h"
#include "ui/WebPages.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class VeskLiveMainWindow;
}
class AudioControlsPanel;
class LiveSession;
class SourceAdding;
class FramelessWindowAgent;
class MainMenus;
class MainWindowHotkeys;
class WindowTray;
class QLabel;
class QPushButton;
class CanvasOrientationView;
class StudioModeView;
class VeskLiveQrCodeLoginWindow;
struct IVeskUaiSession;

// The program's one top-level window: title bar, scenes and sources, room panel, preview,
// broadcast controls and status bar. It shows what its Studio (the scenes, the live session, the
// sign-in) announces, calls it for what the streamer does, and opens every dialog centred over
// itself.
class VeskLiveMainWindow : public QMainWindow {
    Q_OBJECT

public:
    // siteHost: origin of the platform's site host; the room page opens only there.
    VeskLiveMainWindow(IVeskUaiSession *session, const QString &siteHost);
    ~VeskLiveMainWindow() override;

    void SignOut();
    // Runs the settings window; a confirmed change reaches the hotkeys, encoders and watermark.
    void OpenSettings();
    void ShowAboutWindow();

    // Ends a running broadcast and a recording that it started, and tells the platform.
    void StopBroadcast();
    // The orderly end at exit (LiveSession::Finish): false when an output or a platform call still
    // runs after timeoutMs, or a recording is still being saved after recordingTimeoutMs.
    bool FinishBroadcast(int timeoutMs, int recordingTimeoutMs);
    // Notes the window's place, size and maximised state in the preferences, for the next start.
    void RememberGeometry();
    // The display is gone: nothing of the window may reach for it any more.
    void DisplayGone();
    void SelectRootScene(int index);
    // Adding sources (the asset buttons do it through the window's SourceAdding).
    void AddFullScreenSource();
    void AddScreenRegionSource(const CaptureRegion &region);
    // Opens the screen-region overlay; its rectangle becomes a region capture.
    void PickScreenRegion();
    // (Re)lays the watermark over the three scenes from the stored settings.
    void ApplyWatermark();
    void ApplyEncoderSettings();
    // Items came or went (through the history, or restored): the studio keeps the watermark on top
    // and the programme's volume on them, and the rows follow.
    void ItemsChanged();

    void SetWebPages(const WebPages &pages);
    // Registers the three global hotkeys from the stored sequences.
    void ShowMainMenu();
    // What a click on the notification-area icon does: hides the window, or brings it back as it was.
    void ToggleFromTray();
    // Another start on the same UserData: the window comes to the front, from the tray if need be.
    void BringToFront();
    void ShowMobileGameMenu();

    // The platform has signed the streamer in (the stored login is checked after the window shows).
    bool SignedIn() const { return studio->SignedIn(); }

    SceneModel &Scenes() { return studio->Scenes(); }
    LiveSession &Live() { return studio->Live(); }

public slots:
    void UpdateUsage();
    void ClickedLoginButton();
    void LoginSucceeded(const QString &Token);
    void ClickedStreamingButton();
    void ClickedRecordingButton();
    void ClickedHighlightButton();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Shows a message in the status line for a few seconds instead of the statistics.
    void ShowStatusMessage(const QString &message);
    // A folder the status line offered could not be opened: the line says so.
    void FolderNotOpened(const QString &folder);
    // The picked row's text in the accent colour, the others plain.
    void MarkPickedRow();
    // Where the window was at the last exit, or the default size within the screen's free area.
    void PlaceOnScreen();
    // The window's size within the given free area, at least its least size.
    QSize SizeWithin(QSize available) const;
    // On a screen lower than the window's designed least height, the scene list and the asset
    // buttons give up rows (they scroll); on one narrower than its least width, the assistant
    // buttons make way: the whole window fits.
    void FitPanelsTo(QSize available);
    void ActivateLayouts();
    // The assistant buttons show while signed in, unless the screen is too narrow for them.
    void ShowAssistantButtons();
    // A message for a while; a click on it opens the folder, when there is one.
    void ShowStatusLine(const QString &message, const QString &folder);
    // Where a stopped recording went.
    void ShowRecordingSaved(const QString &path, BroadcastOutputs::RecordingEnd end);
    QString StatisticsLine();
    // Undo and redo, the item menu and the one picked item of the preview and the rows.
    void SetUpArranging();
    void OpenItemMenu(obs_sceneitem_t *item, QPoint globalPosition);
    void ShowPickedRow(obs_sceneitem_t *item);
    // A new item: recorded for undo, and fitted into the canvas when it turns out larger.
    void AddedItem(const ObsSceneItem &item);
    // What the window shows of the sign-in: the login or the room button, or neither while checking.
    void ShowSignIn(Studio::SignIn state);
    // A line where the room panel goes (empty: none).
    void ShowPlatformState(const QString &line);
    void ApplyRoomPanel(const RoomPanelState &state);
    void OpenRoomPage();
    void SetUpAudioControls();
    // The rows of the scene on screen, topmost first.
    void RebuildSceneItemList();
    // Hides the window to the notification area, or minimises it where no tray host exists.
    void HideToTray();

    QString roomPageUrl;
    QTimer usageTimer;
    Studio *studio = nullptr;
    QString shownRoomName; // for the log: the title the panel shows
    BitrateSampler bitrateSampler;
    CpuLoadSampler cpuLoadSampler;
    RecentDropSampler recentDrops;
    HealthLightView *healthLight = nullptr;
    QLabel *secondShapeLabel = nullptr;
    bool congestionShown = false;
    int designedLeastWidth = 0; // with every button shown
    bool narrow = false;        // the screen is narrower than that
    bool signedInPanel = false; // the room panel and its buttons are shown
    static constexpr uint64_t StatusMessageMs = 8000;
    QString statusMessage;
    QString statusFolder; // what a click on the status line opens while the message shows
    uint64_t statusMessageUntil = 0;

    IVeskUaiSession *session;
    QUrl siteHost;
    std::unique_ptr<Ui::VeskLiveMainWindow> ui;
    FramelessWindowAgent *agent = nullptr;
    WindowTray *tray = nullptr;
    MainMenus *menus = nullptr;
    SourceAdding *adding = nullptr;
    AudioControlsPanel *audioControls = nullptr;
    MainWindowHotkeys *hotkeys = nullptr;
    QPushButton *highlightButton = nullptr; // 高光, beside 录制
    CanvasOrientationView *canvasOrientation = nullptr;
    StudioModeView *studioMode = nullptr;
    QPointer<VeskLiveQrCodeLoginWindow> loginWindow;
    QLabel *platformStateLabel = nullptr;
    // The open "关播提示", while it is asked.
    QPointer<QWidget> stopNotice;
};
