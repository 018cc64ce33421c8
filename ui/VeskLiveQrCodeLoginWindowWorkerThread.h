#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>

struct IVeskUaiSession;

// Runs the blocking QR-code login of the session. Each code's URL becomes an SVG picture for the
// window; the token goes to the window when the login succeeds. Touches no widget.
class VeskLiveQrCodeLoginWindowWorkerThread : public QThread {
    Q_OBJECT

public:
    explicit VeskLiveQrCodeLoginWindowWorkerThread(IVeskUaiSession *session);

    // Gives up the login: no further code is accepted and a pause between polls ends at once.
    void Stop();

signals:
    void QrCodeUpdatedSignal(const QByteArray &QrCodeSvgContent);
    void LoginSucceededSignal(const QString &Token);

protected:
    void run() override;

private:
    static int32_t OnQrCode(const char *url, void *context);
    static int32_t ShowQrCode(const char *url, void *context);
    void Login();

    IVeskUaiSession *session;
    std::atomic<bool> stopFlag{false};
};
