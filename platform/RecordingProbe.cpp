#include "platform/RecordingProbe.h"

#include <cctype>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

namespace platform {

namespace {

std::string ReadSmallFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The state letter of /proc/<pid>/stat: after the command name in parentheses, which may hold
// blanks and parentheses itself.
char ProcessState(const std::string &pid)
{
    const std::string stat = ReadSmallFile("/proc/" + pid + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

} // namespace

std::optional<uint64_t> FreeBytes(const std::string &folder)
{
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

bool PathExists(const std::string &path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

bool HelperProcessRunning(const std::string &programName, const std::string &firstArgument)
{
    DIR *proc = opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent *entry = readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) {
            continue;
        }
        const std::string pid = entry->d_name;
        const std::string commandLine = ReadSmallFile("/proc/" + pid + "/cmdline");
        const auto firstEnd = commandLine.find('\0');
        if (firstEnd == std::string::npos) {
            continue;
        }
        const std::string program = commandLine.substr(0, firstEnd);
        const auto slash = program.rfind('/');
        if (program.substr(slash == std::string::npos ? 0 : slash + 1) != programName) {
            continue;
        }
        const auto secondEnd = commandLine.find('\0', firstEnd + 1);
        if (commandLine.substr(firstEnd + 1, secondEnd - firstEnd - 1) == firstArgument && ProcessState(pid) != 'Z') {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

} // namespace platform
