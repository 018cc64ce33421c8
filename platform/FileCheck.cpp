/*
 * Sorts a path into one of the FileProblem values with a single stat call, and turns such a value
 * into words for the log.
 */
#include "platform/FileCheck.h"

#include <sys/stat.h>

namespace platform {

FileProblem CheckFile(const std::string &path, uint64_t maxBytes)
{
    struct stat status {};
    // A dangling link or a parent folder that may not be searched makes stat fail, so both count
    // as missing.
    if (path.empty() || stat(path.c_str(), &status) != 0) {
        return FileProblem::Missing;
    }
    if (!S_ISREG(status.st_mode)) {
        return FileProblem::NotRegular;
    }
    if (static_cast<uint64_t>(status.st_size) > maxBytes) {
        return FileProblem::TooLarge;
    }
    return FileProblem::None;
}

const char *FileProblemText(FileProblem problem)
{
    switch (problem) {
    case FileProblem::None:
        return "a regular file";
    case FileProblem::Missing:
        return "missing";
    case FileProblem::NotRegular:
        return "no regular file";
    case FileProblem::TooLarge:
        return "too large";
    }
    return "unknown";
}

} // namespace platform
