#pragma once

#include <QRect>

#include <optional>

namespace platform {

// The primary monitor's rectangle in root-window pixels (RandR): the monitor marked primary, else
// the first one the server lists; nothing where the server lists no monitor.
std::optional<QRect> PrimaryMonitor();

} // namespace platform
