#pragma once

#include <string_view>

namespace platform {

// Writes the text and a line break to stderr in one write, so lines from several threads do not mix.
void WriteDebugLine(std::string_view text);

} // namespace platform
