/*
 * Finds the program's own folder by resolving the kernel's link to the running executable.
 */
#include "platform/ExecutableFolder.h"

#include <unistd.h>
#include <vector>

namespace platform {

std::string ExecutableFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // readlink cuts a long path silently and adds no terminator. A result that fills the
        // buffer may be cut, so 4096 bytes become 8192 and it is read again.
        if (static_cast<size_t>(length) < buffer.size()) {
            std::string path(buffer.data(), static_cast<size_t>(length));
            const auto slash = path.rfind('/');
            if (slash == std::string::npos) {
                return {};
            }
            return slash == 0 ? std::string("/") : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform
