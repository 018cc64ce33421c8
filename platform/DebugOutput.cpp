#include "platform/DebugOutput.h"

#include "platform/AtomicFile.h"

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

} // namespace platform
