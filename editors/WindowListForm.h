#pragma once

#include "broadcast/VideoCaptureModes.h"

#include <QString>

#include <vector>

class QComboBox;
class QPushButton;
class QWidget;
typedef struct obs_data obs_data_t;
typedef struct obs_source obs_source_t;

// The form the window and game editors share: one labelled combo box of windows above a notice.
struct WindowListFormNames {
    const char *kind;        // "Window", "Game"
    const char *prefix;      // "WindowSelection", "ProcessSelection"
    QString labelText;
    QString noticeText;
};

struct WindowListForm {
    QComboBox *box = nullptr;
    QPushButton *ok = nullptr;
};

// Builds the form on the editor and offers the windows; the one stored in the settings' window
// key is selected.
WindowListForm BuildWindowListForm(QWidget *editor, const WindowListFormNames &names,
                                   const std::vector<DeviceEntry> &windows, obs_source_t *source);
