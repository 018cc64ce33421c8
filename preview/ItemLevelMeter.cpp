/*
 * Feeds one source's sound level into a small bar: a timer owned by the widget polls the level and
 * passes each reading to ShowLevel, so the readings end with the widget.
 */
#include "preview/ItemLevelMeter.h"

#include "platform/MonotonicClock.h"

#include <obs.h>

ItemLevelMeter::ItemLevelMeter(ObsSource source, QWidget *parent)
    : AudioLevelMeter(parent, {40, 4}), levels(std::move(source))
{
    setObjectName(QStringLiteral("ItemLevelMeter"));
    connect(&timer, &QTimer::timeout, this, [this] {
        const AudioLevelWatch::Reading reading = levels.Read();
        ShowLevel(reading.peakDb, reading.muted, static_cast<int64_t>(platform::MonotonicMilliseconds()));
    });
    timer.start(MeterIntervalMs());
}

bool ItemLevelMeter::HasSound(obs_source_t *source)
{
    // The null test comes first, so a missing source counts as silent.
    return source != nullptr && (obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) != 0;
}
