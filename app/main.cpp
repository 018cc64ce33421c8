// VeskLive: start-up in a fixed order, the event loop, and a clean teardown.
#include "app/GuardedApplication.h"
#include "app/GuiStallWatch.h"
#include "app/MediaStartup.h"
#include "app/ProgramEnd.h"
#include "app/QtTranslation.h"
#include "app/RenderingReport.h"
#include "app/TestHooks.h"
#include "config/ConfigurationStore.h"
#include "config/Preferences.h"
#include "media/MediaPipeline.h"
#include "media/ObsRuntime.h"
#include "platform/DebugOutput.h"
#include "platform/DisplaySession.h"
#include "platform/MemoryTrim.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/Utf8Locale.h"
#include "preview/ObsDisplayWidget.h"
#include "studio/ChosenPreset.h"
#include "ui/VeskLiveMainWindow.h"
#include "widgets/PlainText.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QTranslator>

#include <VeskUai/VeskUai.h>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

IVeskUaiSession *processSession = nullptr;

constexpr bool DevelopmentEnvironment = VESK_DEVELOPMENT_ENVIRONMENT;
// A program that is still starting answers once its window is there.
constexpr int HandOverTimeoutMs = 20000;

QString SiteHost()
{
    return QString::fromUtf8(DevelopmentEnvironment ? VESK_DEV_SITE_HOST : VESK_SITE_HOST);
}

int ReportSessionFailure(int &argc, char **argv)
{
    const char *text = "用户账户基础设施接口创建失败";
    platform::WriteDebugLine(std::string("维斯克直播伴侣: ") + text);
    if (platform::CanOpenDisplay()) {
        GuardedApplication application(argc, argv);
        QMessageBox::critical(nullptr, QStringLiteral("维斯克直播伴侣"), QString::fromUtf8(text));
    }
    return -1;
}

int ReportVideoFailure()
{
    const char *text = "无法启动视频：没有可用的 OpenGL 图形驱动。请安装或更新显卡驱动后再启动维斯克直播伴侣。";
    platform::WriteDebugLine(std::string("维斯克直播伴侣: ") + text);
    QMessageBox::critical(nullptr, QStringLiteral("维斯克直播伴侣"), QString::fromUtf8(text));
    ShutdownObs();
    return 1;
}

// A second start on the same UserData: the running program shows its window, and this one ends
// before it touches a file.
int HandOverToRunningProgram(const platform::SingleInstance &instance, const std::string &folder)
{
    if (instance.HandOver(HandOverTimeoutMs)) {
        platform::WriteDebugLine("维斯克直播伴侣 is already running on " + folder +
                                 "; its window was brought to the front");
        return 0;
    }
    platform::WriteDebugLine("维斯克直播伴侣 is already running on " + folder + " and did not answer; this start ends");
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    platform::UseUtf8Characters();
    platform::LimitHeapArenas();
    platform::IgnoreBrokenPipes();
    if (FAILED(VeskUaiCreateSession(&processSession))) {
        return ReportSessionFailure(argc, argv);
    }
    if (DevelopmentEnvironment) {
        processSession->EnableDevelopmentEnvironment();
    }

    const ConfigurationPaths paths = ConfigurationStore::DefaultPaths();
    const std::string userDataFolder = ConfigurationStore::UserDataFolderOf(paths);
    platform::SingleInstance instance(userDataFolder);
    if (!instance.First()) {
        return HandOverToRunningProgram(instance, userDataFolder);
    }
    ConfigurationStore::Load(paths);
    const ConfigurationStore &store = ConfigurationStore::Instance();

    platform::SelectDisplayPlatform();
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    QApplication::setAttribute(Qt::AA_NativeWindows, false);
    GuardedApplication application(argc, argv);
    // Wayland compositors find the desktop entry (name, icon) by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.vesklive.VeskLive"));
    ShowEveryLabelAsPlainText();
    // Logging out of the desktop or Ctrl+C ends the program as "退出" does.
    platform::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &platform::TerminationSignals::Requested, [](int signalNumber) {
        platform::TerminationSignals::BeginOrderlyEnd();
        platform::WriteDebugLine("signal " + std::to_string(signalNumber) + ": ending the program");
        QCoreApplication::exit(0);
    });

    // Other failures here are not fatal: the window's libobs objects then simply are not created.
    // Without video nothing can be composed, shown or sent, so the program says why and ends.
    const PreferenceValues preferences = Preferences::Instance().Values();
    StartMediaPipeline(store.UserDataFolder + "/PluginConfig", preferences.StreamingConfigurationIndex,
                       preferences.AudioOutputDevice, preferences.AudioInputDevice, ChosenOrientation(preferences));

    auto translator = std::make_unique<QTranslator>();
    if (!LoadQtTranslation(*translator)) {
        platform::WriteDebugLine("Qt's Chinese translation could not be loaded");
    }
    QCoreApplication::installTranslator(translator.get());
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"));
    if (!VideoRunning()) {
        return ReportVideoFailure();
    }

    auto mainWindow = std::make_unique<VeskLiveMainWindow>(processSession, SiteHost());
    mainWindow->SetWebPages({QUrl(QStringLiteral(VESK_HELP_URL)), QUrl(QStringLiteral(VESK_FEEDBACK_URL)),
                             QUrl(QStringLiteral(VESK_QUICKGUIDE_URL)), QUrl(QStringLiteral(VESK_IOS_GUIDE_URL)),
                             QUrl(QStringLiteral(VESK_ANDROID_GUIDE_URL))});
    mainWindow->show();
    QObject::connect(&instance, &platform::SingleInstance::Knocked, mainWindow.get(),
                     &VeskLiveMainWindow::BringToFront);
    instance.Listen();
    const platform::MemoryTrim memoryTrim;
    std::unique_ptr<GuiStallWatch> stallWatch;
    if (qEnvironmentVariableIsSet("VESK_WATCH_GUI_STALLS")) {
        stallWatch = std::make_unique<GuiStallWatch>(qEnvironmentVariableIntValue("VESK_WATCH_GUI_STALLS"));
    }
    std::unique_ptr<RenderingReport> renderingReport;
    if (qEnvironmentVariableIsSet("VESK_REPORT_RENDERING")) {
        renderingReport = std::make_unique<RenderingReport>(qEnvironmentVariableIntValue("VESK_REPORT_RENDERING"),
                                                            &ObsDisplayWidget::FramesDrawnByAll);
    }
    terminationSignals.SetStuckEnd([window = mainWindow.get()] { return EndWithGuiStuck(*window, processSession); },
                                   StuckEndGraceMs);
    if (DevelopmentEnvironment) {
        InstallTestHooks();
    }
    ArmEndOnDisplayLoss(mainWindow.get(), processSession);
    const int result = application.exec();
    renderingReport.reset();
    DisarmEndOnDisplayLoss();

    // A recording can take a while to be written to its end; the window does not stand frozen meanwhile.
    mainWindow->RememberGeometry();
    mainWindow->hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The settings are kept at every exit: the window's place is among them.
    const bool finished = FinishProgram(*mainWindow, processSession);
    // Everything that holds libobs objects goes before libobs, and libobs before the application.
    mainWindow.reset();
    QCoreApplication::removeTranslator(translator.get());
    translator.reset();
    if (!finished) {
        // libobs cannot shut down under an output that is still connecting; the process ends
        // around it. Recordings and the platform have been dealt with above.
        platform::WriteDebugLine("exiting without shutting libobs down: an output is still ending");
        std::fflush(nullptr);
        _exit(result);
    }
    ShutdownObs();
    return result;
}
