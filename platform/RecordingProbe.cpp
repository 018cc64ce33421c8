/*
 * Answers questions about files and processes by asking the kernel, through stat calls and the
 * texts and links under /proc. FindHelperProcess ties the parsers together: DescendantProcesses
 * supplies the candidate pids, and the cmdline and stat texts of each go through CommandLineIs and
 * ProcessStateOf. A pid found that way can be handed to HelperInputClosed, which compares pipe
 * names. Nothing is remembered between calls, so an answer describes the moment of the read and
 * the caller has to keep the last pid itself.
 */
#include "platform/RecordingProbe.h"

#include "platform/AtomicFile.h"

#include <charconv>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

// More than any muxer chain; a bound so a process tree that forks without end cannot hold the watch.
constexpr size_t MostDescendants = 4096;

// The ids of the entries of a /proc folder (tasks of a process).
std::vector<std::string> NumericEntries(const std::string &folder)
{
    // A folder that cannot be opened gives an empty list, so a process that ended in the meantime
    // simply adds no children.
    std::vector<std::string> names;
    DIR *directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return names;
    }
    while (const dirent *entry = readdir(directory)) {
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(directory);
    return names;
}

// The children of every thread of a process ("self" or a pid).
void AppendChildren(const std::string &process, std::vector<pid_t> &into)
{
    const std::string tasks = "/proc/" + process + "/task";
    for (const std::string &task : NumericEntries(tasks)) {
        for (const pid_t child : ParseChildren(ReadWholeFile(tasks + "/" + task + "/children"))) {
            into.push_back(child);
        }
    }
}

} // namespace

std::optional<uint64_t> FreeBytes(const std::string &folder)
{
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // f_bavail counts blocks of f_frsize bytes, not of f_bsize. The cast comes first so that the
    // product is computed in 64 bits.
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

bool PathExists(const std::string &path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::optional<uint64_t> FileSize(const std::string &path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(info.st_size);
}

std::vector<pid_t> ParseChildren(std::string_view text)
{
    std::vector<pid_t> children;
    size_t at = 0;
    while (at < text.size()) {
        // from_chars does not skip blanks itself. For "12 34 " the last round skips the trailing
        // blank, parses an empty range, gets an error and leaves the loop with 12 and 34 kept.
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) {
            ++at;
        }
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), pid);
        if (error != std::errc() || pid <= 0) {
            break;
        }
        children.push_back(pid);
        at = static_cast<size_t>(end - text.data());
    }
    return children;
}

std::vector<pid_t> DescendantProcesses()
{
    std::vector<pid_t> descendants;
    AppendChildren("self", descendants);
    // The vector is both the result and the queue of a breadth-first walk. It grows inside the
    // loop, so it is walked by index; iterators would be invalidated. The bound is tested between
    // processes, so the children of the last one read may take the list past it.
    for (size_t next = 0; next < descendants.size() && descendants.size() < MostDescendants; ++next) {
        AppendChildren(std::to_string(descendants[next]), descendants);
    }
    return descendants;
}

bool CommandLineIs(std::string_view commandLine, std::string_view programName, std::string_view firstArgument)
{
    // The kernel ends each argument with a NUL. An empty text, as from a process that is gone, has
    // none and matches nothing.
    const size_t firstEnd = commandLine.find('\0');
    if (firstEnd == std::string_view::npos) {
        return false;
    }
    const std::string_view program = commandLine.substr(0, firstEnd);
    const size_t slash = program.rfind('/');
    if (program.substr(slash == std::string_view::npos ? 0 : slash + 1) != programName) {
        return false;
    }
    const size_t secondEnd = commandLine.find('\0', firstEnd + 1);
    // For "a/mux\0out.mkv\0" firstEnd is 5 and secondEnd 13, so the length is 13 - 5 - 1 = 7,
    // which is "out.mkv". Without a second NUL the rest of the text is compared.
    const size_t length = secondEnd == std::string_view::npos ? std::string_view::npos : secondEnd - firstEnd - 1;
    return commandLine.substr(firstEnd + 1, length) == firstArgument;
}

char ProcessStateOf(std::string_view stat)
{
    // The last parenthesis is the one that closes the name: in "7 (a) b) S 1" it is at 7, and the
    // state is two places on, at 9.
    const size_t close = stat.rfind(')');
    return close != std::string_view::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

std::optional<pid_t> FindHelperProcess(const std::string &programName, const std::string &firstArgument, pid_t knownPid)
{
    const auto runs = [&](pid_t pid) {
        const std::string process = "/proc/" + std::to_string(pid);
        return CommandLineIs(ReadWholeFile(process + "/cmdline"), programName, firstArgument) &&
               ProcessStateOf(ReadWholeFile(process + "/stat")) != 'Z';
    };
    // A known pid is checked again like any other, because the kernel may have given the number to
    // a different process since.
    if (knownPid > 0 && runs(knownPid)) {
        return knownPid;
    }
    for (const pid_t pid : DescendantProcesses()) {
        if (runs(pid)) {
            return pid;
        }
    }
    return std::nullopt;
}

bool HelperInputClosed(pid_t helper)
{
    const auto linkOf = [](const std::string &path) {
        // readlink writes no terminating NUL, so the string is built from the returned length.
        char target[128];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
    };
    const std::string input = linkOf("/proc/" + std::to_string(helper) + "/fd/0");
    if (input.rfind("pipe:", 0) != 0) {
        return false;
    }
    DIR *folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return false;
    }
    bool held = false;
    // Both ends of a pipe show the same "pipe:[inode]" link, so an equal link means this process
    // still has a descriptor on it.
    while (const dirent *entry = readdir(folder)) {
        if (entry->d_name[0] != '.' && linkOf(std::string("/proc/self/fd/") + entry->d_name) == input) {
            held = true;
            break;
        }
    }
    closedir(folder);
    return !held;
}

} // namespace platform
