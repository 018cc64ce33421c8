#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A picture larger than this is no picture a show uses (a 8K PNG is well under 200 MB).
constexpr uint64_t MaxPictureFileBytes = uint64_t{256} * 1024 * 1024;

enum class FileProblem {
    None,
    Missing,    // nothing there, or it cannot be looked at
    NotRegular, // a FIFO, a device, a folder, a socket (a link is followed)
    TooLarge,
};

// Whether a file the streamer chose or a document names can be handed to a reader that would
// block on a FIFO or read a device without end: it must be a regular file within maxBytes. Looks
// at the file only (stat), never opens it.
FileProblem CheckFile(const std::string &path, uint64_t maxBytes = UINT64_MAX);

// The problem in words for a line of the program's log.
const char *FileProblemText(FileProblem problem);

} // namespace platform
