#pragma once

#include <QString>

// The main window's one style sheet: its own rules followed by the shared control blocks.
QString MainWindowStyleSheet();
