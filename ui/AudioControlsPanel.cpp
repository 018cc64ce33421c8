#include "ui/AudioControlsPanel.h"

#include "config/ConfigurationStore.h"
#include "config/Preferences.h"
#include "media/MediaPipeline.h"
#include "platform/MonotonicClock.h"
#include "preview/AudioLevelMeter.h"
#include "scenes/AudioControls.h"
#include "scenes/AudioLevelWatch.h"
#include "scenes/AudioScales.h"
#include "scenes/VoiceFilters.h"
#include "studio/StoredSound.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// Puts the meter under the slider, in the slider's place in its row.
AudioLevelMeter *MeterUnder(QSlider *slider)
{
    // The slider must already be in its row's layout when this runs, otherwise no row is found and
    // the column is placed nowhere.
    auto *meter = new AudioLevelMeter;
    QWidget *parent = slider->parentWidget();
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    if (parent != nullptr && parent->layout() != nullptr) {
        // The search also returns nested layouts, and indexOf gives -1 for those that don't hold
        // the slider directly, so only its own row is changed.
        for (QBoxLayout *row : parent->findChildren<QBoxLayout *>()) {
            const int index = row->indexOf(slider);
            if (index >= 0) {
                // The column goes in while the index is still right; the slider slides to index +
                // 1 and is then taken out. removeWidget only takes it out of the layout, so the
                // widget lives on and can join the column below.
                row->insertLayout(index, column);
                row->removeWidget(slider);
                break;
            }
        }
    }
    column->addWidget(slider);
    column->addWidget(meter);
    return meter;
}

QString VolumeTip(int position)
{
    // A position that stands for silence gives an infinite dB value, which gets its own text
    // instead of a formatted number.
    const float db = FaderDb(position);
    return std::isinf(db) ? QStringLiteral("音量：-∞ dB（无声）")
                          : QStringLiteral("音量：%1 dB").arg(QString::number(db, 'f', 1));
}

int StoredPosition(int32_t stored)
{
    // A stored value outside the fader's range is pulled to the nearer end: -5 becomes 0, and
    // FaderSteps + 20 becomes FaderSteps.
    return std::clamp<int>(stored, 0, FaderSteps);
}

} // namespace

// The scenes are kept by reference and must outlive the panel. The buttons must be checkable, as
// setChecked does nothing on others.
AudioControlsPanel::AudioControlsPanel(QPushButton *microphoneButton, QSlider *microphoneSlider,
                                       QPushButton *programmeButton, QSlider *programmeSlider, const SceneModel &scenes,
                                       QObject *parent)
    : QObject(parent), microphoneButton(microphoneButton), microphoneSlider(microphoneSlider),
      programmeButton(programmeButton), programmeSlider(programmeSlider), scenes(scenes),
      microphoneMeter(MeterUnder(microphoneSlider)), programmeMeter(MeterUnder(programmeSlider)),
      microphoneLevels(std::make_unique<AudioLevelWatch>(MicrophoneChannel)),
      desktopLevels(std::make_unique<AudioLevelWatch>(DesktopAudioChannel))
{
    microphoneMeter->setObjectName(QStringLiteral("MicrophoneLevelMeter"));
    programmeMeter->setObjectName(QStringLiteral("VolumeLevelMeter"));
    const ConfigurationStore &store = ConfigurationStore::Instance();
    // The range comes before the values, because a slider cuts setValue to the range it has at
    // that moment.
    for (QSlider *slider : {microphoneSlider, programmeSlider}) {
        slider->setRange(0, FaderSteps);
        slider->setPageStep(10);
    }
    microphoneSlider->setValue(StoredPosition(store.MicrophoneVolume));
    programmeSlider->setValue(StoredPosition(store.ProgrammeVolume));
    // A checked button is a sounding source.
    microphoneButton->setChecked(!store.MicrophoneMuted);
    programmeButton->setChecked(!store.ProgrammeMuted);
    // Called by hand, since valueChanged isn't connected yet and setting the values above
    // refreshed no tooltip.
    ShowVolumeTips();

    // The connections come after the restored values, so restoring doesn't write the preferences
    // back. The panel is the context object, so they end with it.
    connect(microphoneSlider, &QSlider::valueChanged, this, [this](int position) {
        ConfigurationStore::Instance().MicrophoneVolume = position;
        SetMicrophoneVolume(FaderMultiplier(position));
        ShowVolumeTips();
    });
    connect(microphoneButton, &QPushButton::toggled, this, [](bool sounding) {
        ConfigurationStore::Instance().MicrophoneMuted = !sounding;
        SetMicrophoneMuted(!sounding);
    });
    connect(programmeSlider, &QSlider::valueChanged, this, [this](int position) {
        ConfigurationStore::Instance().ProgrammeVolume = position;
        // Reads the position back from the store, hence the write above it.
        ApplyProgramme();
        ShowVolumeTips();
    });
    connect(programmeButton, &QPushButton::toggled, this, [this](bool sounding) {
        ConfigurationStore::Instance().ProgrammeMuted = !sounding;
        ApplyProgramme();
    });
    ApplyPreferences();

    meterTimer.setTimerType(Qt::PreciseTimer);
    // Started last, when the meters and watches that ShowLevels uses exist.
    connect(&meterTimer, &QTimer::timeout, this, &AudioControlsPanel::ShowLevels);
    meterTimer.start(MeterIntervalMs());
}

// Defined here, where AudioLevelWatch is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
AudioControlsPanel::~AudioControlsPanel() = default;

void AudioControlsPanel::ApplyPreferences()
{
    ApplyStoredSound(scenes);
}

void AudioControlsPanel::ReleaseCaptures()
{
    SetDesktopAudioDevice(std::string());
    SetMicrophoneDevice(std::string());
    // The meters follow the empty channels and let their sources go.
    microphoneLevels->Read();
    desktopLevels->Read();
}

void AudioControlsPanel::RestoreCaptures()
{
    const PreferenceValues preferences = Preferences::Instance().Values();
    SetDesktopAudioDevice(preferences.AudioOutputDevice);
    SetMicrophoneDevice(preferences.AudioInputDevice);
    ApplyPreferences();
}

void AudioControlsPanel::ApplyProgramme()
{
    ApplyStoredProgrammeSound(scenes);
}

void AudioControlsPanel::ShowLevels()
{
    const auto now = static_cast<int64_t>(platform::MonotonicMilliseconds()); // holds never jump with the wall clock
    const AudioLevelWatch::Reading microphone = microphoneLevels->Read();
    microphoneMeter->ShowLevel(microphone.peakDb, microphone.muted || !microphone.attached, now);
    const AudioLevelWatch::Reading desktop = desktopLevels->Read();
    programmeMeter->ShowLevel(desktop.peakDb, desktop.muted || !desktop.attached, now);
}

// Refreshes both tips whichever slider moved.
void AudioControlsPanel::ShowVolumeTips()
{
    microphoneSlider->setToolTip(VolumeTip(microphoneSlider->value()));
    programmeSlider->setToolTip(VolumeTip(programmeSlider->value()));
}
