#include "app/ProgramEnd.h"

#include "app/DeadDisplayStandIns.h"
#include "config/ConfigurationStore.h"
#include "platform/DebugOutput.h"
#include "ui/VeskLiveMainWindow.h"

#include <QApplication>

#include <VeskUai/VeskUai.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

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
    platform::WriteDebugLine("the display is gone: ending the program the orderly way");
    window->DisplayGone();
    FinishProgram(*window, armedSession);
    platform::WriteDebugLine("ended without the display");
    std::fflush(nullptr);
    // Nothing else runs: windows, libobs and Qt would all reach for the display that is gone.
    _exit(0);
}

} // namespace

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
