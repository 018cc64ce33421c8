#pragma once

#include <string>

namespace platform {

// The first DRM render node (/dev/dri/renderD128 …) a hardware encoder can open; empty when the
// machine has none.
std::string RenderNode();

} // namespace platform
