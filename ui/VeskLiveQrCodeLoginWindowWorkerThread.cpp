#include "ui/VeskLiveQrCodeLoginWindowWorkerThread.h"

#include "platform/Guarded.h"
#include "ui/QrCodeSvg.h"

#include <VeskUai/VeskUai.h>

VeskLiveQrCodeLoginWindowWorkerThread::VeskLiveQrCodeLoginWindowWorkerThread(IVeskUaiSession *session)
    : QThread(nullptr), session(session)
{
}

void VeskLiveQrCodeLoginWindowWorkerThread::Stop()
{
    // Once only: a later cancel would end the login of a newer window.
    if (stopFlag.exchange(true)) {
        return;
    }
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
        return 0; // no QR code can hold this address: the login ends as failed
    }
    emit worker->QrCodeUpdatedSignal(QByteArray(svg->data(), static_cast<qsizetype>(svg->size())));
    return 1;
}

void VeskLiveQrCodeLoginWindowWorkerThread::run()
{
    platform::Guarded("the QR code login", [this] { Login(); });
}

void VeskLiveQrCodeLoginWindowWorkerThread::Login()
{
    if (FAILED(session->LoginByQrCode(&VeskLiveQrCodeLoginWindowWorkerThread::OnQrCode, this))) {
        return;
    }
    char *token = nullptr;
    if (FAILED(session->GetToken(&token))) {
        return;
    }
    const QString text = QString::fromUtf8(token);
    session->FreeMemory(token);
    if (!stopFlag) {
        emit LoginSucceededSignal(text);
    }
}
