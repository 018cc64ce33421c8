// A Wayland client for the capture tests: a full-screen window whose left half has one colour and
// right half another, redrawn 30 times a second (the portal sends frames only when the screen
// changes), with a small square in the bottom-left corner that blinks so every frame differs; with
// "still", a screen where nothing moves: drawn once, and again only when SIGUSR1 asks.
//   VeskColourClient #RRGGBB #RRGGBB [still]
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>

namespace {

std::atomic_bool redrawAsked{false};

void AskRedraw(int)
{
    redrawAsked = true;
}

class ColourWindow : public QWidget {
public:
    ColourWindow(QColor left, QColor right, bool still) : left(left), right(right)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, still] {
            if (still && !redrawAsked.exchange(false)) {
                return;
            }
            blink = !blink;
            update();
        });
        timer->start(33);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(0, 0, width() / 2, height(), left);
        painter.fillRect(width() / 2, 0, width() - width() / 2, height(), right);
        painter.fillRect(0, height() - 8, 8, 8, blink ? Qt::black : Qt::white);
    }

private:
    QColor left;
    QColor right;
    bool blink = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("VeskColourClient"));
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3 || arguments.size() > 4 || (arguments.size() == 4 && arguments[3] != "still")) {
        return 2;
    }
    std::signal(SIGUSR1, AskRedraw);
    ColourWindow window{QColor(arguments[1]), QColor(arguments[2]), arguments.size() == 4};
    window.showFullScreen();
    return QApplication::exec();
}
