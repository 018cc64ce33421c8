#pragma once

#include <QTimer>

class QCheckBox;
class QKeySequenceEdit;
class QLabel;
#include <QWidget>

#include <array>
#include <memory>

namespace Ui {
class VeskLiveSettingsWindow;
}
class QRadioButton;

class SoundModeSection;
struct PreferenceValues;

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
    // The second column: 场景 1 … 3 and 切换.
    static constexpr size_t SideHotkeyCount = 4;
    static constexpr size_t HotkeyCount = 5 + SideHotkeyCount;

    void FillFromStore();
    // 高光回放's switch and length, with what its buffer may hold at each preset.
    void ShowHighlightReplay(const PreferenceValues &preferences);
    // The corner buttons in the order of their codes 0 to 3.
    std::array<QRadioButton *, 4> WatermarkCorners() const;
    // Every key field, in the order their actions are checked against each other.
    std::array<QKeySequenceEdit *, HotkeyCount> HotkeyFields() const;
    void ShowQuality(int index);
    // What the chosen encoder means, in the codec line.
    void ShowEncoderChoice(int index);
    void ChangeRecordingFolder();
    void OpenRecordingFolder();
    void PickVideoInformationColor();
    void Confirm();
    // The preset cannot change while an output runs; a broadcast started meanwhile (by hotkey)
    // locks the box, and a choice it made is put back with a line that says so.
    void FollowOutputs();
    // Each key field's combination can be grabbed (a key the keyboard has, not held by another
    // program) and is not another action's; otherwise a line under the field says why. The caller
    // has released its own hotkeys while the window is open.
    bool CheckHotkeys();
    // Shows why the chosen recording folder cannot be used; false then.
    bool CheckRecordingFolder();

    std::unique_ptr<Ui::VeskLiveSettingsWindow> ui;
    QTimer outputWatch;
    std::array<QLabel *, HotkeyCount> hotkeyHints{};
    std::array<QKeySequenceEdit *, SideHotkeyCount> sideHotkeyEdits{};
    QLabel *recordingFolderHint = nullptr;
    SoundModeSection *soundMode = nullptr;
    // 横竖同播, under the quality.
    QCheckBox *dualOrientation = nullptr;
};
