#pragma once

#include "ui/VeskLiveQrCodeLoginWindowWorkerThread.h"

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class VeskLiveQrCodeLoginWindow;
}
struct IVeskUaiSession;

// The small frameless window that shows the login QR code and hands the new token on.
class VeskLiveQrCodeLoginWindow : public QDialog {
    Q_OBJECT

public:
    explicit VeskLiveQrCodeLoginWindow(IVeskUaiSession *session);
    // Ends the login and waits for the worker, which never outlives the window.
    ~VeskLiveQrCodeLoginWindow() override;

    // Deletes the window as soon as its worker has ended (at once when it already has).
    void DeleteWhenWorkerEnds();

signals:
    void LoginSucceededSignal(const QString &Token);

public slots:
    void ClickedCloseButton();
    void QrCodeUpdated(const QByteArray &QrCodeSvgContent);
    void LoginSucceeded(const QString &Token);
    // The login failed and is tried again after retryInMs: the code area says why, counting down.
    void Waiting(int retryInMs, bool unreachable);

    // Every way the window ends (close button, Esc, close(), a finished login) ends the login.
    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowCountdown();

    std::unique_ptr<Ui::VeskLiveQrCodeLoginWindow> ui;
    QTimer countdown;
    uint64_t retryAtMs = 0;
    bool unreachable = false;
    VeskLiveQrCodeLoginWindowWorkerThread worker;
};
