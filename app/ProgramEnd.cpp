#include "app/ProgramEnd.h"

#include "app/DeadDisplayStandIns.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "media/ObsHandles.h"
#include "platform/DebugOutput.h"
#include "platform/TerminationSignals.h"
#include "ui/VeskLiveMainWindow.h"

#include <QApplication>

#include <obs.h>

#include <VeskUai/VeskUai.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<VeskLiveMainWindow *> armedWindow{nullptr};
std::atomic<bool> ending{false};
IVeskUaiSession *armedSession = nullptr;
pthread_t guiThread;
bool handlerRegistered = false;

void EndOnDisplayLoss()
{
    if (!pthread_equal(pthread_self(), guiThread)) {
        if (armedWindow.load() == nullptr && !ending.load()) {
            return; // not armed: the ordinary exit goes on
        }
        // Qt's Wayland platform ends the process from its event thread too: the end runs on the GUI
        // thread, and this thread waits for it to end the process.
        if (!ending.load()) {
            QMetaObject::invokeMethod(qApp, &EndOnDisplayLoss, Qt::QueuedConnection);
        }
        for (;;) {
            pause();
        }
    }
    VeskLiveMainWindow *window = armedWindow.exchange(nullptr);
    if (window == nullptr) {
        return;
    }
    ending.store(true);
    platform::TerminationSignals::BeginOrderlyEnd();
    platform::WriteDebugLine("the display is gone: ending the program the orderly way");
    window->DisplayGone();
    FinishProgram(*window, armedSession);
    platform::WriteDebugLine("ended without the display");
    std::fflush(nullptr);
    // Nothing else runs: windows, libobs and Qt would all reach for the display that is gone.
    _exit(0);
}

} // namespace

int EndWithGuiStuck(VeskLiveMainWindow &window, IVeskUaiSession *session)
{
    constexpr auto OutputsWait = std::chrono::seconds(5);
    constexpr auto PlatformWait = std::chrono::seconds(3);
    const bool onAir = window.Live().CurrentState() != LiveSession::State::OffAir;
    // libobs's outputs may be stopped from any thread; the muxer closes what it has written.
    std::vector<ObsOutput> outputs;
    obs_enum_outputs(
        [](void *param, obs_output_t *output) {
            if (ObsOutput held = ObsOutput::Share(output)) {
                static_cast<std::vector<ObsOutput> *>(param)->push_back(std::move(held));
            }
            return true;
        },
        &outputs);
    for (const ObsOutput &output : outputs) {
        obs_output_stop(output.Get());
    }
    const auto deadline = std::chrono::steady_clock::now() + OutputsWait;
    const auto anyActive = [&] {
        return std::any_of(outputs.begin(), outputs.end(),
                           [](const ObsOutput &output) { return obs_output_active(output.Get()); });
    };
    while (anyActive() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    platform::WriteDebugLine(anyActive() ? "stuck end: an output was still active" : "stuck end: the outputs stopped");
    outputs.clear();
    if (onAir && session != nullptr) {
        // A platform that does not answer is not waited for: the thread ends with the process.
        auto told = std::async(std::launch::async, [session] { return session->CloseLive(); });
        const bool answered = told.wait_for(PlatformWait) == std::future_status::ready;
        platform::WriteDebugLine(answered ? "stuck end: the platform was told the broadcast ended"
                                          : "stuck end: the platform did not answer CloseLive in time");
        if (!answered) {
            platform::ExitNow(StuckEndExitCode); // a future's destructor would wait for the request
        }
    }
    return StuckEndExitCode;
}

bool FinishProgram(VeskLiveMainWindow &window, IVeskUaiSession *session)
{
    const bool finished = window.FinishBroadcast(ExitWaitMs, RecordingExitWaitMs);
    // Nothing that is torn down from here on waits on the network.
    IVeskUaiLoginControl *control = nullptr;
    if (session != nullptr &&
        SUCCEEDED(session->QueryInterface(IID_IVeskUaiLoginControl, reinterpret_cast<void **>(&control)))) {
        control->CancelAllRequests();
        control->Release();
    }
    ConfigurationStore::Save();
    return finished;
}

void ArmEndOnDisplayLoss(VeskLiveMainWindow *window, IVeskUaiSession *session)
{
    guiThread = pthread_self();
    armedSession = session;
    armedWindow.store(window);
    if (!handlerRegistered) {
        // Registered last, so it runs first: before any static object of the process is destroyed.
        handlerRegistered = std::atexit(EndOnDisplayLoss) == 0;
    }
    SetDisplayLossEnd(EndOnDisplayLoss);
}

void DisarmEndOnDisplayLoss()
{
    armedWindow.store(nullptr);
    SetDisplayLossEnd(nullptr);
}
