#pragma once

#include "platform/SoundApplications.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class VeskLiveApplicationAudioSelectWindow;
}
using obs_source_t = struct obs_source;

// Chooses the application whose sound an application sound source plays, among those the sound
// server plays now (listed off the GUI thread), with their icons; the one chosen before stays
// offered while it is not playing.
class VeskLiveApplicationAudioSelectWindow : public QWidget {
public:
    explicit VeskLiveApplicationAudioSelectWindow(obs_source_t *source);
    ~VeskLiveApplicationAudioSelectWindow() override;

private:
    void ShowApplications(const std::vector<platform::SoundApplication> &playing);

    std::unique_ptr<Ui::VeskLiveApplicationAudioSelectWindow> ui;
    obs_source_t *source;
    std::string chosen;
};
