/*
 * Shows the login code that a worker thread fetches and hands the token on once the login
 * succeeds. The worker emits from its own thread, so its signals are queued to this window and the
 * slots may touch widgets. One label carries the picture, the retry countdown or the final
 * refusal, each replacing the last. However the window ends, the worker is told to stop; the
 * destructor also waits for it.
 */
#include "ui/VeskLiveQrCodeLoginWindow.h"

#include "platform/DebugOutput.h"
#include "platform/MonotonicClock.h"
#include "ui_VeskLiveQrCodeLoginWindow.h"
#include "widgets/FramelessWindowAgent.h"

#include <QCloseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QSvgRenderer>

#include <algorithm>

namespace {

const char *const WindowStyle = R"(QWidget#VeskLiveQrCodeLoginWindow {
    image: url(:/VeskLive/QrCodeLoginWindow/Background);
}
QPushButton#CloseButton {
    icon: url(:/VeskLive/QrCodeLoginWindow/CloseButton/Normal);
    background-position: center center;
    background-repeat: no-repeat;
    border-style: outset;
}
QPushButton#CloseButton:hover {
    icon: url(:/VeskLive/QrCodeLoginWindow/CloseButton/Hover);
}
QPushButton#CloseButton:pressed {
    icon: url(:/VeskLive/QrCodeLoginWindow/CloseButton/Normal);
}
QLabel {
    font-family: "Microsoft YaHei";
}
QLabel#ScanQrCodeTitleLabel {
    font-size: 16px;
    color: #3C3C3C;
}
QLabel#QrCodePresenterLabel {
    font-size: 13px;
    color: #3C3C3C;
}
QLabel#ScanQrCodeSubtitleLabel {
    font-size: 12px;
    color: #C6C6C6;
}
)";

} // namespace

VeskLiveQrCodeLoginWindow::VeskLiveQrCodeLoginWindow(IVeskUaiSession *session)
    : QDialog(nullptr), ui(std::make_unique<Ui::VeskLiveQrCodeLoginWindow>()), worker(session)
{
    ui->setupUi(this);
    setStyleSheet(QString::fromUtf8(WindowStyle));

    auto *agent = new FramelessWindowAgent(this);
    agent->setup(this);
    agent->setTitleBar(this);
    agent->setSystemButton(FramelessWindowAgent::SystemButton::Close, ui->CloseButton);

    connect(ui->CloseButton, &QPushButton::clicked, this, &VeskLiveQrCodeLoginWindow::ClickedCloseButton);
    connect(&worker, &VeskLiveQrCodeLoginWindowWorkerThread::QrCodeUpdatedSignal, this,
            &VeskLiveQrCodeLoginWindow::QrCodeUpdated);
    connect(&worker, &VeskLiveQrCodeLoginWindowWorkerThread::LoginSucceededSignal, this,
            &VeskLiveQrCodeLoginWindow::LoginSucceeded);
    connect(&worker, &VeskLiveQrCodeLoginWindowWorkerThread::WaitingSignal, this, &VeskLiveQrCodeLoginWindow::Waiting);
    // No retry follows this signal, so the message stays. The countdown is stopped because its
    // next tick would overwrite the text.
    connect(&worker, &VeskLiveQrCodeLoginWindowWorkerThread::UnusableCodeSignal, this, [this] {
        countdown.stop();
        platform::WriteDebugLine("login: no QR code: the platform's address is too long for one");
        ui->QrCodePresenterLabel->setPixmap(QPixmap());
        ui->QrCodePresenterLabel->setText(QStringLiteral("二维码无法显示：平台给出的地址过长\n请关闭窗口后重新登录"));
    });
    ui->QrCodePresenterLabel->setTextFormat(Qt::PlainText);
    ui->QrCodePresenterLabel->setAlignment(Qt::AlignCenter);
    ui->QrCodePresenterLabel->setWordWrap(true);
    connect(&countdown, &QTimer::timeout, this, &VeskLiveQrCodeLoginWindow::ShowCountdown);
    // Started after the connections are made: a signal emitted earlier would reach no slot.
    worker.start();
}

VeskLiveQrCodeLoginWindow::~VeskLiveQrCodeLoginWindow()
{
    // Stop asks the login to end and wait() lets run() return; destroying a QThread that is still
    // running aborts the program.
    worker.Stop();
    worker.wait();
}

void VeskLiveQrCodeLoginWindow::DeleteWhenWorkerEnds()
{
    // Connected before the check, so a worker that ends between the two is not missed. If both
    // paths fire, the second deleteLater does no harm.
    connect(&worker, &QThread::finished, this, &QObject::deleteLater, Qt::UniqueConnection);
    if (worker.isFinished() || !worker.isRunning()) {
        deleteLater();
    }
}

void VeskLiveQrCodeLoginWindow::ClickedCloseButton()
{
    close();
}

void VeskLiveQrCodeLoginWindow::Waiting(int retryInMs, bool platformUnreachable)
{
    unreachable = platformUnreachable;
    platform::WriteDebugLine(std::string("login: no QR code: ") +
                             (unreachable ? "the platform could not be reached" : "the platform refused it") +
                             "; trying again in " + std::to_string(retryInMs) + " ms");
    // A negative delay counts as zero; cast to unsigned it would become a huge wait.
    retryAtMs = platform::MonotonicMilliseconds() + static_cast<uint64_t>(std::max(retryInMs, 0));
    ShowCountdown();
    countdown.start(250);
}

void VeskLiveQrCodeLoginWindow::ShowCountdown()
{
    const uint64_t now = platform::MonotonicMilliseconds();
    // Rounds up: 2400 ms left gives (2400 + 999) / 1000 = 3, and the last millisecond still shows
    // 1. The comparison keeps the unsigned difference from wrapping after the deadline.
    const uint64_t seconds = now < retryAtMs ? (retryAtMs - now + 999) / 1000 : 0;
    const QString why = unreachable ? QStringLiteral("无法连接平台") : QStringLiteral("二维码获取失败");
    ui->QrCodePresenterLabel->setText(seconds > 0 ? QStringLiteral("%1\n%2 秒后重试").arg(why).arg(seconds)
                                                  : QStringLiteral("%1\n正在重试…").arg(why));
    // The retry text then stays until the worker reports a code or another failure.
    if (seconds == 0) {
        countdown.stop();
    }
}

void VeskLiveQrCodeLoginWindow::QrCodeUpdated(const QByteArray &QrCodeSvgContent)
{
    countdown.stop();
    platform::WriteDebugLine("login: QR code shown");
    QSvgRenderer renderer(QrCodeSvgContent);
    QPixmap picture(ui->QrCodePresenterLabel->size());
    // A new pixmap holds undefined pixels, so it is cleared before the picture is drawn over it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(picture.size())));
    painter.end();
    ui->QrCodePresenterLabel->setPixmap(picture);
}

void VeskLiveQrCodeLoginWindow::LoginSucceeded(const QString &Token)
{
    emit LoginSucceededSignal(Token);
    close();
}

void VeskLiveQrCodeLoginWindow::paintEvent(QPaintEvent *)
{
    // Draws the style sheet's background picture for this dialog subclass.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void VeskLiveQrCodeLoginWindow::done(int result)
{
    // Esc arrives here without a close event. Stop acts only once, so it does not matter that
    // closeEvent calls it too.
    worker.Stop();
    QDialog::done(result);
}

void VeskLiveQrCodeLoginWindow::closeEvent(QCloseEvent *event)
{
    worker.Stop();
    QDialog::closeEvent(event);
}
