#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>

namespace platform {

// The top-most viewable top-level window at a point of the root window (native pixels), skipping
// the given window and the frame that holds it; its rectangle in root coordinates (with a window
// manager, the frame with its decorations).
std::optional<QRect> TopLevelWindowAt(QPoint nativePosition, uintptr_t skippedWindow);

} // namespace platform
