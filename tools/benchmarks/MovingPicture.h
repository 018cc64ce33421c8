#pragma once

#include <QApplication>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

// A picture for a full-screen capture to encode: a window above all others (show it full screen) in
// which a patterned box crosses at 30 fps. Only the box's old and new places are repainted, so the
// picture itself costs little.
class MovingPicture : public QWidget {
public:
    MovingPicture() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(&timer, &QTimer::timeout, this, [this] {
            const QRect before = Box();
            ++frame;
            update(before.united(Box()));
        });
        timer.start(1000 / 30);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(40, 44, 52));
        const QRect box = Box();
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, QColor::fromHsv(frame * 3 % 360, 200, 230));
        gradient.setColorAt(1, QColor::fromHsv((frame * 3 + 180) % 360, 200, 120));
        painter.fillRect(box, gradient);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 48));
        painter.drawText(box, Qt::AlignCenter, QString::number(frame));
    }

private:
    QRect Box() const
    {
        const int travelX = std::max(1, width() - BoxWidth), travelY = std::max(1, height() - BoxHeight);
        const int x = frame * 8 % (2 * travelX), y = frame * 5 % (2 * travelY);
        return {x < travelX ? x : 2 * travelX - x, y < travelY ? y : 2 * travelY - y, BoxWidth, BoxHeight};
    }

    static constexpr int BoxWidth = 480, BoxHeight = 270;
    QTimer timer;
    int frame = 0;
};

// The picture full screen in a process of its own (a benchmark's child), so that its drawing is
// not counted with what is measured; selectPlatform chooses X11 before the application is made.
inline int ShowMovingPicture(int argc, char **argv, void (*selectPlatform)())
{
    selectPlatform();
    QApplication application(argc, argv);
    MovingPicture picture;
    picture.showFullScreen();
    return QApplication::exec();
}
