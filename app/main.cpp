// VeskLive: start-up in a fixed order, the event loop, and a clean teardown.
#include "app/MediaStartup.h"
#include "broadcast/ObsRuntime.h"
#include "config/ConfigurationStore.h"
#include "platform/DebugOutput.h"
#include "platform/X11Display.h"
#include "ui/VeskLiveMainWindow.h"

#include <VeskUai/VeskUai.h>

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QTranslator>

#include <memory>

namespace {

IVeskUaiSession *processSession = nullptr;

constexpr bool DevelopmentEnvironment = VESK_DEVELOPMENT_ENVIRONMENT;

QString SiteHost()
{
    return QString::fromUtf8(DevelopmentEnvironment ? VESK_DEV_SITE_HOST : VESK_SITE_HOST);
}

int ReportSessionFailure(int &argc, char **argv)
{
    const char *text = "用户账户基础设施接口创建失败";
    platform::WriteDebugLine(std::string("维斯克直播伴侣: ") + text);
    if (CanOpenX11Display()) {
        QApplication application(argc, argv);
        QMessageBox::critical(nullptr, QStringLiteral("维斯克直播伴侣"), QString::fromUtf8(text));
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (FAILED(VeskUaiCreateSession(&processSession))) {
        return ReportSessionFailure(argc, argv);
    }
    if (DevelopmentEnvironment) {
        processSession->EnableDevelopmentEnvironment();
    }

    ConfigurationStore::Load();
    const ConfigurationStore &store = ConfigurationStore::Instance();

    SelectX11Platform();
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    QApplication::setAttribute(Qt::AA_NativeWindows, false);
    QApplication application(argc, argv);

    // Failures here are not fatal: the window's libobs objects then simply are not created.
    StartMediaPipeline(store.ProgramFolder + "/UserData/PluginConfig", store.StreamingConfigurationIndex,
                       store.AudioOutputDevice, store.AudioInputDevice);

    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/VeskLive/Qt/LanguagePack/zh-Hans"), QString(), QString(), QString())) {
        platform::WriteDebugLine("Qt's Chinese translation could not be loaded");
    }
    QCoreApplication::installTranslator(translator.get());
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"));

    auto mainWindow = std::make_unique<VeskLiveMainWindow>(processSession, SiteHost());
    mainWindow->SetWebPages({QUrl(QStringLiteral(VESK_HELP_URL)), QUrl(QStringLiteral(VESK_FEEDBACK_URL)),
                             QUrl(QStringLiteral(VESK_QUICKGUIDE_URL)), QUrl(QStringLiteral(VESK_IOS_GUIDE_URL)),
                             QUrl(QStringLiteral(VESK_ANDROID_GUIDE_URL))});
    mainWindow->show();
    const int result = application.exec();

    // Everything that holds libobs objects goes before libobs, and libobs before the application.
    mainWindow.reset();
    QCoreApplication::removeTranslator(translator.get());
    translator.reset();
    ShutdownObs();
    return result;
}
