#pragma once

#include <string>

namespace platform {

// The user's Videos folder (XDG videos directory, else $HOME/Videos) as UTF-8; empty when unknown.
std::string VideosFolder();

} // namespace platform
