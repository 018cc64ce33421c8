#include "ui/VeskLiveMainWindow.h"

#include "broadcast/ClockText.h"
#include "config/ConfigurationStore.h"
#include "platform/WebPage.h"
#include "ui/FramelessWindowAgent.h"
#include "ui/HostedDialog.h"
#include "ui/MainWindowStyle.h"
#include "ui/RoomInfoFetcher.h"
#include "ui/StyleBlocks.h"
#include "ui/VeskLiveAboutWindow.h"
#include "ui/VeskLiveExitNoticeWindow.h"
#include "ui/VeskLiveQrCodeLoginWindow.h"
#include "ui_VeskLiveMainWindow.h"

#include <VeskUai/VeskUai.h>

#include <QCloseEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidgetAction>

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
    connect(ui->MinimizeButton, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(ui->MaximizeButton, &QPushButton::clicked, this, [this] { isMaximized() ? showNormal() : showMaximized(); });
    connect(ui->CloseButton, &QPushButton::clicked, this, &QWidget::close);

    SetUpTray();

    roomInfoFetcher = new RoomInfoFetcher(session, this);
    connect(roomInfoFetcher, &RoomInfoFetcher::Fetched, this, &VeskLiveMainWindow::ApplyRoomPanel);

    connect(&usageTimer, SIGNAL(timeout()), this, SLOT(UpdateUsage()));
    usageTimer.start(1000);

    connect(ui->RoomButton, &QPushButton::clicked, this, &VeskLiveMainWindow::OpenRoomPage);
    connect(ui->LoginButton, SIGNAL(clicked()), this, SLOT(ClickedLoginButton()));

    ui->SceneTabWidget->setCurrentIndex(0);
    CheckStoredLogin();
}

VeskLiveMainWindow::~VeskLiveMainWindow()
{
    usageTimer.stop();
    delete loginWindow.data(); // ends its login and waits for its worker
    delete trayIcon;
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
    if (!ConfigurationStore::Instance().Token.empty() || loginWindow != nullptr) {
        return;
    }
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

void VeskLiveMainWindow::SignOut()
{
    session->Logout();
    ConfigurationStore::Instance().Token.clear();
    ConfigurationStore::Save();
    SetSignedIn(false);
}

void VeskLiveMainWindow::UpdateUsage()
{
    RefreshRoomPanel();
    const uint64_t now = MillisecondClock();
    ui->StreamingTimeLabel->setText(QString::fromStdString(RunningClockText(streamingStartTime, now)));
    ui->RecordingTimeLabel->setText(QString::fromStdString(RunningClockText(recordingStartTime, now)));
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
        ui->RoomNameLabel->setText(fetched.roomName);
        ui->ModifyRoomTypeButton->setText(fetched.roomType);
        ui->RoomOwnerNameLabel->setText(fetched.nickname);
        ui->RoomOwnerIdLabel->setText(fetched.roomId);
        ui->RocketValueLabel->setText(fetched.hotValue);
        ui->HeartValueLabel->setText(fetched.fans);
    }
    for (QWidget *widget : {static_cast<QWidget *>(ui->RoomInformationPanel), static_cast<QWidget *>(ui->AssistantButtonVerticalLine),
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
    exitButton->setStyleSheet(StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/SimpleContextMenuButton")));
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
        showNormal();
        activateWindow();
        raise();
    } else {
        HideToTray();
    }
}

void VeskLiveMainWindow::HideToTray()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
    } else {
        showMinimized(); // no tray host to bring the window back from
    }
}
