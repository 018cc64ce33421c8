#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Bytes that an unprivileged writer can still put into the file system holding the folder; none
// when the folder cannot be read (it was removed, say).
std::optional<uint64_t> FreeBytes(const std::string &folder);

bool PathExists(const std::string &path);

// Whether a process runs whose command line is the program (matched by its file name) followed by
// the argument, as libobs starts its muxer helper for one file. A process that has ended but is
// not yet reaped does not count.
bool HelperProcessRunning(const std::string &programName, const std::string &firstArgument);

} // namespace platform
