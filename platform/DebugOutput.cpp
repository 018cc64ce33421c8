#include "platform/DebugOutput.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace platform {

void WriteDebugLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    const char *data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t written = write(STDERR_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

} // namespace platform
