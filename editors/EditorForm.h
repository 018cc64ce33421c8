#pragma once

#include "media/VideoCaptureModes.h"

#include <functional>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QComboBox;
class QLabel;
class QWidget;
using obs_data_t = struct obs_data;
using obs_source_t = struct obs_source;

// What the editors share besides their forms.

// The host frame's OK: a fresh settings object gets only the editor's keys, the source takes them
// (even none), and the frame ends with 1.
void ApplyEditorSettings(QWidget *editor, obs_source_t *source, const std::function<void(obs_data_t *)> &write);

// Fills a combo box with the names of a window list and selects the first window whose value is the
// one the source's settings hold (the first window when none is).
void FillWindowList(QComboBox *box, const std::vector<DeviceEntry> &windows, obs_source_t *source);

// Connects Cancel: the host frame ends with 0 and nothing is written.
void ConnectCancel(QWidget *editor, QAbstractButton *cancelButton);

// A hidden line in the program's hint colour, put into the layout at the index: it says why "确定"
// did not go through.
QLabel *AddHintLine(QWidget *editor, QBoxLayout *layout, int index, const char *objectName);
