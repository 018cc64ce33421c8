#include "ui/VeskLiveQrCodeLoginWindowWorkerThread.h"

#include "platform/Guarded.h"
#include "studio/StoredLoginDecision.h"
#include "ui/QrCodeSvg.h"

#include <VeskUai/VeskUai.h>

VeskLiveQrCodeLoginWindowWorkerThread::VeskLiveQrCodeLoginWindowWorkerThread(IVeskUaiSession *session)
    : QThread(nullptr), session(session)
{
}

void VeskLiveQrCodeLoginWindowWorkerThread::Stop()
{
    // Once only: a later cancel would end the login of a newer window.
    {
        std::lock_guard lock(stopMutex);
        if (stopFlag.exchange(true)) {
            return;
        }
    }
    stopped.notify_all();
    IVeskUaiLoginControl *control = nullptr;
    if (SUCCEEDED(session->QueryInterface(IID_IVeskUaiLoginControl, reinterpret_cast<void **>(&control)))) {
        control->CancelQrCodeLogin();
        control->Release();
    }
}

int32_t VeskLiveQrCodeLoginWindowWorkerThread::OnQrCode(const char *url, void *context)
{
    // Called by the account library: nothing thrown may cross back into it (0 ends the login).
    return platform::Guarded("the QR code's picture", [&] { return ShowQrCode(url, context); });
}

int32_t VeskLiveQrCodeLoginWindowWorkerThread::ShowQrCode(const char *url, void *context)
{
    auto *worker = static_cast<VeskLiveQrCodeLoginWindowWorkerThread *>(context);
    if (worker->stopFlag) {
        return 0;
    }
    const std::optional<std::string> svg = QrCodeSvg(url != nullptr ? url : "");
    if (!svg) {
        emit worker->UnusableCodeSignal();
        return 0; // no QR code can hold this address: the login ends as failed
    }
    emit worker->QrCodeUpdatedSignal(QByteArray(svg->data(), static_cast<qsizetype>(svg->size())));
    return 1;
}

void VeskLiveQrCodeLoginWindowWorkerThread::run()
{
    platform::Guarded("the QR code login", [this] {
        for (int failedAttempts = 1; !Login(); ++failedAttempts) {
            if (!WaitBeforeRetry(PlatformRetryDelayMs(failedAttempts))) {
                return;
            }
        }
    });
}

bool VeskLiveQrCodeLoginWindowWorkerThread::WaitBeforeRetry(int waitMs)
{
    // The outcome of this thread's last request.
    emit WaitingSignal(waitMs, LastTransportOutcome(session) != VeskUaiTransportAnswered);
    std::unique_lock lock(stopMutex);
    return !stopped.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return stopFlag.load(); });
}

bool VeskLiveQrCodeLoginWindowWorkerThread::Login()
{
    const HRESULT result = session->LoginByQrCode(&VeskLiveQrCodeLoginWindowWorkerThread::OnQrCode, this);
    if (stopFlag || result == E_ABORT) {
        return true; // given up (a code no QR code can hold gives up too)
    }
    if (FAILED(result)) {
        return false;
    }
    char *token = nullptr;
    if (FAILED(session->GetToken(&token))) {
        return false;
    }
    const QString text = QString::fromUtf8(token);
    session->FreeMemory(token);
    if (!stopFlag) {
        emit LoginSucceededSignal(text);
    }
    return true;
}
