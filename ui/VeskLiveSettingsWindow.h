#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class VeskLiveSettingsWindow;
}

// The stored preferences in seven pages. Shows the stored values when built; "确定" writes every
// preference back, applies the quality preset and the audio devices at once, saves and ends the
// host frame with 1; "取消" ends it with 0 and changes nothing. The main window then re-registers
// the hotkeys, updates the encoder bitrates and rebuilds the watermark.
class VeskLiveSettingsWindow : public QWidget {
    Q_OBJECT

public:
    VeskLiveSettingsWindow();
    ~VeskLiveSettingsWindow() override;

private:
    void FillFromStore();
    void ShowQuality(int index);
    void ChangeRecordingFolder();
    void OpenRecordingFolder();
    void PickVideoInformationColor();
    void Confirm();

    std::unique_ptr<Ui::VeskLiveSettingsWindow> ui;
};
