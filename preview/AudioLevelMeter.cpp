/*
 * Draws a sound level as a horizontal bar in green, yellow and red, with a tick for the held peak
 * and a mark at the right end for clipping. ShowLevel feeds each reading into hold and asks for a
 * repaint only when the picture would differ; paintEvent then draws from hold and the muted flag
 * alone. MeterIntervalMs gives the time between readings.
 */
#include "preview/AudioLevelMeter.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

const QColor Track(255, 255, 255, 20);
const QColor Green(0x3D, 0xC4, 0x6B);
const QColor Yellow(0xFF, 0xD8, 0x00);
const QColor Red(0xF0, 0x4B, 0x4B);
const QColor MutedTrack(255, 255, 255, 10);

QString DbText(float db)
{
    return std::isinf(db) || db < MeterFloorDb ? QStringLiteral("-∞") : QString::number(db, 'f', 1);
}

} // namespace

// The display's pace: one reading per frame of the screen, at most 60 a second.
int MeterIntervalMs()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double rate = screen != nullptr && screen->refreshRate() > 1.0 ? screen->refreshRate() : 60.0;
    // A 60 Hz screen gives 17 ms and a 30 Hz one 33 ms; 144 Hz would give 7 ms and is raised to
    // 16.
    return std::max(16, static_cast<int>(std::lround(1000.0 / rate)));
}

AudioLevelMeter::AudioLevelMeter(QWidget *parent, QSize size) : QWidget(parent), size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

void AudioLevelMeter::ShowLevel(float peakDb, bool mutedNow, int64_t nowMs)
{
    // Taken before Update, which changes hold. While muted, silence is fed in, so hold keeps
    // following the clock.
    const float levelBefore = hold.Level();
    const float peakBefore = hold.HeldPeak();
    const bool clippedBefore = hold.Clipped();
    hold.Update(mutedNow ? SilenceDb : peakDb, nowMs);
    // Compares positions on the scale, not decibels, so readings that land on the same spot cost
    // no repaint or new tooltip.
    const bool changed = mutedNow != muted || MeterFraction(levelBefore) != MeterFraction(hold.Level()) ||
                         MeterFraction(peakBefore) != MeterFraction(hold.HeldPeak()) || clippedBefore != hold.Clipped();
    muted = mutedNow;
    if (changed) {
        setToolTip(muted ? QStringLiteral("已静音")
                         : QStringLiteral("电平 %1 dBFS，峰值 %2 dBFS%3")
                               .arg(DbText(hold.Level()), DbText(hold.HeldPeak()),
                                    hold.Clipped() ? QStringLiteral("，削波") : QString()));
        update();
    }
}

void AudioLevelMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF area = rect();
    painter.fillRect(area, muted ? MutedTrack : Track);
    if (muted) {
        return;
    }
    // The zones up to the level, each in its colour.
    const double width = area.width();
    const double level = MeterFraction(hold.Level()) * width;
    const double yellowStart = MeterFraction(MeterYellowDb) * width;
    const double redStart = MeterFraction(MeterRedDb) * width;
    // Fills the part of a zone that the level reaches. If yellow starts at 120 and red at 180, a
    // level of 150 paints green 0 to 120, yellow 120 to 150 and no red.
    const auto zone = [&](double from, double to, const QColor &colour) {
        if (level > from) {
            painter.fillRect(QRectF(from, 0, std::min(level, to) - from, area.height()), colour);
        }
    };
    zone(0, yellowStart, Green);
    zone(yellowStart, redStart, Yellow);
    zone(redStart, width, Red);
    // The held peak: a tick in its zone's colour.
    const float peak = hold.HeldPeak();
    if (MeterFraction(peak) > 0) {
        // Keeps the two-pixel tick inside the widget: at full scale on a width of 200 it starts at
        // 198.
        const double x = std::min(MeterFraction(peak) * width, width - 2.0);
        // Below the yellow zone the tick is white, not green.
        const QColor &colour = peak >= MeterRedDb ? Red : peak >= MeterYellowDb ? Yellow : QColor(Qt::white);
        painter.fillRect(QRectF(x, 0, 2, area.height()), colour);
    }
    // Drawn last, so it covers a tick at the right end.
    if (hold.Clipped()) {
        painter.fillRect(QRectF(width - 4, 0, 4, area.height()), Red);
    }
}
