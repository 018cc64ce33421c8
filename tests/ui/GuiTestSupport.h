#pragma once

#include "PlatformSimulator.h"
#include "config/ConfigurationStore.h"
#include "media/MediaPipeline.h"
#include "preview/VeskLiveStreamingPresenterWindow.h"
#include "support/TemporaryFolder.h"
#include "uai/VeskUaiSession.h"
#include "ui/VeskLiveMainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <obs.h>

#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <string>

// The platform simulator on system-chosen ports and a session that talks to it.
struct SimulatedPlatform {
    explicit SimulatedPlatform(std::vector<std::string> tokens = {}, int autoConfirmSeconds = -1)
        : simulator([&] {
              PlatformSimulator::Options options;
              options.apiPort = 0;
              options.sitePort = 0;
              options.tokens = std::move(tokens);
              options.autoConfirmSeconds = autoConfirmSeconds;
              return options;
          }())
    {
        started = simulator.Start();
        session = new uai::VeskUaiSession(
            uai::Hosts{simulator.ApiOrigin(), simulator.SiteOrigin(), simulator.ApiOrigin(), simulator.SiteOrigin()});
    }
    ~SimulatedPlatform() { session->Release(); }

    // POST to one of the simulator's control pages.
    bool Control(const std::string &path, const std::string &body)
    {
        httplib::Client client(simulator.ApiOrigin());
        const auto reply = client.Post(path.c_str(), body, "application/json");
        return reply && reply->status == 200;
    }

    // The stream key of the first go-live the platform was told of; empty before one.
    std::string StreamKey() const
    {
        for (const nlohmann::json &entry : simulator.RequestLog()) {
            if (entry["path"] == "/api/v1/room/start_live") {
                return nlohmann::json::parse(entry["body"].get<std::string>()).value("stream_id", "");
            }
        }
        return {};
    }

    PlatformSimulator simulator;
    bool started = false;
    uai::VeskUaiSession *session = nullptr;
};

// Waits until the window has signed in with the stored token (checked once it shows).
inline bool WaitForSignIn(const VeskLiveMainWindow &window)
{
    return QTest::qWaitFor([&] { return window.SignedIn(); }, 20000);
}

// The main window signed in against the simulator (when a token is stored), shown and exposed.
inline std::unique_ptr<VeskLiveMainWindow> ShowMainWindow(SimulatedPlatform &platform)
{
    auto window =
        std::make_unique<VeskLiveMainWindow>(platform.session, QString::fromStdString(platform.simulator.SiteOrigin()));
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    if (!ConfigurationStore::Instance().Token.empty()) {
        EXPECT_TRUE(WaitForSignIn(*window));
    }
    return window;
}

// Answers the next modal dialog once it is shown: the handler gets the active modal widget. A
// handler that stopped on a fatal failure (an ASSERT) leaves the dialog open, so it is rejected
// here and the test goes on to report the failure instead of waiting forever. The watch lasts as
// long as the returned object: at the end of its scope it stops, and the test fails if no modal
// dialog was answered by then (a test whose checks live in the handler cannot pass without them),
// unless the answer was made Optional (a test that proves no dialog is shown).
class [[nodiscard]] ModalAnswer {
public:
    enum class Need { Required, Optional };

    ModalAnswer(const std::function<void(QWidget *)> &handler, const char *file, int line, Need need = Need::Required)
        : timer(std::make_unique<QTimer>()), file(file), line(line), need(need)
    {
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, handler] {
            if (QWidget *modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible()) {
                timer->stop();
                answered = true;
                const QPointer<QWidget> shown(modal);
                handler(modal);
                if (::testing::Test::HasFatalFailure() && shown != nullptr && shown->isVisible()) {
                    if (auto *dialog = qobject_cast<QDialog *>(shown.data())) {
                        dialog->reject();
                    } else {
                        shown->close();
                    }
                }
            }
        });
        timer->start(20);
    }
    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;
    ~ModalAnswer()
    {
        timer->stop();
        if (!answered && need == Need::Required) {
            ADD_FAILURE_AT(file, line) << "no modal dialog was shown while this answer waited for one";
        }
    }

    bool Answered() const { return answered; }

private:
    std::unique_ptr<QTimer> timer;
    const char *file;
    int line;
    Need need;
    bool answered = false;
};

// The failure names the line that asked (GCC's and clang's built-ins, as std::source_location is not
// in the clang that runs clang-tidy here).
inline ModalAnswer WhenModalShown(const std::function<void(QWidget *)> &handler, const char *file = __builtin_FILE(),
                                  int line = __builtin_LINE())
{
    return ModalAnswer(handler, file, line);
}

// The same for a dialog that must not be shown: the handler records it and closes it, and nothing
// fails when none came.
inline ModalAnswer IfModalShown(const std::function<void(QWidget *)> &handler, const char *file = __builtin_FILE(),
                                int line = __builtin_LINE())
{
    return ModalAnswer(handler, file, line, ModalAnswer::Need::Optional);
}

// Clicks the push button of that name inside a window.
inline void Click(QWidget *window, const char *button)
{
    QTest::mouseClick(window->findChild<QPushButton *>(button), Qt::LeftButton);
}

template <typename T> T *FindTopLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<T *>(widget); found != nullptr && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

// The names shown by the rows of the scene item list, top row first.
inline std::vector<std::string> RowNames(QListWidget *list)
{
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(list->count()));
    for (int row = 0; row < list->count(); ++row) {
        names.push_back(
            list->itemWidget(list->item(row))->findChild<QLabel *>("DescriptionLabel")->text().toStdString());
    }
    return names;
}

// Waits until the preview has drawn a few more frames: what it shows then includes every change
// made before the call.
inline bool WaitForPreviewFrames(const VeskLiveStreamingPresenterWindow *preview, uint64_t frames = 3)
{
    const uint64_t target = preview->FramesDrawn() + frames;
    return QTest::qWaitFor([&] { return preview->FramesDrawn() >= target; }, 5000);
}

// Waits until libobs has rendered that many more frames of the programme: a change made before the
// call that should not show has had those frames to show.
inline bool WaitForProgrammeFrames(uint32_t frames)
{
    const uint32_t target = obs_get_total_frames() + frames;
    return QTest::qWaitFor([&] { return obs_get_total_frames() >= target; }, 10000);
}

// Runs the layout passes that are due, and the moves and resizes they make: a size checked after it
// is the size the window keeps.
inline void SettleLayout(QWidget &window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (window.layout() != nullptr) {
        window.layout()->activate();
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The start of a signed-in program for the GUI tests: the simulator knows the token, UserData lies in
// a temporary folder with the token stored, and the window opens as the program opens it.
class SignedInTest : public ::testing::Test {
protected:
    explicit SignedInTest(std::string token) : platform({token}), token(std::move(token)) {}

    // Loads the configuration from the temporary folder with the token and the 1280x720 preset
    // ("高清", the canvas libobs is reset to); the test changes the rest before opening the window.
    ConfigurationStore &Configure()
    {
        ConfigurationStore::Load({folder.Path(), folder / "keys", folder / "Videos"});
        ConfigurationStore &store = ConfigurationStore::Instance();
        store.Token = token;
        store.StreamingConfigurationIndex = 2;
        EXPECT_EQ(ResetVideo(1280, 720, 30, 1), OBS_VIDEO_SUCCESS);
        return store;
    }

    // The main window, shown and active (its shortcuts act only then).
    std::unique_ptr<VeskLiveMainWindow> OpenWindow()
    {
        auto window = std::make_unique<VeskLiveMainWindow>(platform.session,
                                                           QString::fromStdString(platform.simulator.SiteOrigin()));
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }

    TemporaryFolder folder;
    SimulatedPlatform platform;
    std::string token;
};
