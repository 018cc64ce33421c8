/*
 * Writes diagnostics straight to the stderr descriptor, without stdio's buffering. Ordinary lines
 * are assembled in a string first, caught exceptions in a fixed buffer on the stack.
 */
#include "platform/DebugOutput.h"

#include "platform/AtomicFile.h"
#include "platform/Guarded.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace platform {

void WriteDebugLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    WriteAll(STDERR_FILENO, line);
}

void ReportCaughtException(const char *where, const char *what) noexcept
{
    // No allocation: the exception may have been a failed one.
    char line[512];
    // snprintf returns the length the full text would have had: at 600 the buffer holds 511
    // characters and a terminator, hence the limit below.
    const int length = std::snprintf(line, sizeof line, "an exception was stopped in %s: %s\n", where, what);
    if (length > 0) {
        [[maybe_unused]] const ssize_t written =
            write(STDERR_FILENO, line, std::min(static_cast<size_t>(length), sizeof line - 1));
    }
}

} // namespace platform
