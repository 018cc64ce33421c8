#pragma once

#include <string>

namespace platform {

// Folder of the running executable, without a trailing "/"; empty when it cannot be read.
std::string ExecutableFolder();

} // namespace platform
