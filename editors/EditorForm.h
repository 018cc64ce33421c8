#pragma once

#include <QString>

#include <functional>

#include "broadcast/VideoCaptureModes.h"

#include <vector>

class QComboBox;
class QPushButton;
class QVBoxLayout;
class QWidget;
typedef struct obs_data obs_data_t;
typedef struct obs_source obs_source_t;

// The skeleton every source editor shares: "<Kind>AssetSelectLayout" with the editor's rows above
// a spacer, and the darker strip with "确定" (default) and "取消" below.
struct EditorForm {
    QVBoxLayout *rows = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
};

// The darker strip with "确定" (the default button) and "取消"; Cancel ends the editor's host
// frame with 0.
struct ButtonStrip {
    QWidget *widget = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
};
ButtonStrip BuildButtonStrip(QWidget *editor);

struct EditorMargins {
    int left, top, right;
    int bottom = -1; // -1 keeps the style's default
};

// Builds the skeleton on the editor; fill adds the editor's rows before the spacer. Cancel ends the
// host frame with 0.
EditorForm BuildEditorForm(QWidget *editor, const QString &kind, int spacing, EditorMargins margins,
                           const std::function<void(QVBoxLayout *)> &fill);

// The host frame's OK: a fresh settings object gets only the editor's keys, the source takes them
// (even none), and the frame ends with 1.
void ApplyEditorSettings(QWidget *editor, obs_source_t *source, const std::function<void(obs_data_t *)> &write);

// Fills a combo box with the names of a list property's items and selects the first item whose
// value is the stored one (the first item when none is).
void FillListBox(QComboBox *box, const std::vector<DeviceEntry> &items, const char *storedValue);

// Small sheets of single controls in the editors.
namespace EditorSheets {
QString RoundLineEdit();   // 30-pixel line edits
QString RoundButton12();   // 24-pixel buttons
QString RoundButton10();   // 20-pixel buttons
QString RoundComboBox();   // 30-pixel combo boxes
QString OkButton();
QString CancelButton();
} // namespace EditorSheets
