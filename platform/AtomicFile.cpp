/*
 * Replaces, flushes, sets aside and reads files through POSIX calls, reporting failure by false or
 * empty text rather than exceptions of its own. A save runs WriteTemporaryFile, then
 * CommitTemporaryFile; WriteFileAtomically joins the two, and a caller using them separately owns
 * the temporary file in between. RemoveLeftoverTemporaryFiles recognises abandoned files purely by
 * the name pattern that WriteTemporaryFile gives them, so the two must change together.
 */
#include "platform/AtomicFile.h"

#include "platform/DebugOutput.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string FolderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // For "/settings" the slash is at 0 and the text before it is empty, so the root is named
    // outright.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

bool WriteAll(int fd, std::string_view bytes)
{
    const char *data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // After a short write of 4 bytes out of 10, the next call starts at the fifth byte with 6
        // left.
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

std::string WriteTemporaryFile(const std::string &targetPath, std::string_view bytes, mode_t mode)
{
    // The temporary file sits beside its target because rename cannot cross file systems.
    std::string pattern = targetPath + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        return {};
    }
    std::string temporaryPath(name.data());
    // mkstemp creates the file with mode 0600, so the wanted mode is set explicitly, which the
    // umask does not alter. The flush must come before the rename: otherwise a power cut could
    // leave the target's name on content that never reached the disk.
    const bool written = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
    // Kept out of the chain above so that the descriptor is closed even when a step there failed.
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        unlink(temporaryPath.c_str());
        return {};
    }
    return temporaryPath;
}

bool CommitTemporaryFile(const std::string &temporaryPath, const std::string &targetPath)
{
    if (rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
        unlink(temporaryPath.c_str());
        return false;
    }
    // Makes the rename itself durable.
    const int folder = open(FolderOf(targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

bool WriteFileAtomically(const std::string &targetPath, std::string_view bytes, mode_t mode)
{
    const std::string temporaryPath = WriteTemporaryFile(targetPath, bytes, mode);
    return !temporaryPath.empty() && CommitTemporaryFile(temporaryPath, targetPath);
}

// Must not run while a save of the same target is under way, as that save's temporary file matches
// too.
int RemoveLeftoverTemporaryFiles(const std::string &targetPath)
{
    const auto slash = targetPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : FolderOf(targetPath);
    // For "/a/settings.json" the prefix is "settings.json.": "settings.json.Ab12xY" matches, while
    // "settings.json.unreadable" has ten characters after the dot and stays.
    const std::string prefix = (slash == std::string::npos ? targetPath : targetPath.substr(slash + 1)) + ".";
    DIR *directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent *entry = readdir(directory)) {
        const std::string name = entry->d_name;
        // mkstemp's six random characters after the target's name and a dot.
        const bool temporaryName = name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
                                   std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                                               [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        if (temporaryName && unlink((folder + "/" + name).c_str()) == 0) {
            ++removed;
        }
    }
    closedir(directory);
    return removed;
}

bool SyncFile(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // fsync flushes the file's data whichever descriptor wrote it, so one opened for reading is
    // enough.
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

std::string MoveAside(const std::string &path, const std::string &suffix)
{
    // Number 1 adds no digits and later ones add "-2" up to "-999"; when all are taken the file
    // stays where it is.
    for (int number = 1; number < 1000; ++number) {
        std::string aside = path + "." + suffix + (number == 1 ? std::string() : "-" + std::to_string(number));
        // A hard link never replaces a file; the old name goes once the new one holds the file.
        if (link(path.c_str(), aside.c_str()) == 0) {
            unlink(path.c_str());
            return aside;
        }
        // Only a taken name is worth another number; any other error, such as a missing file,
        // would recur with each.
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

std::string ReadWholeFile(const std::string &path, size_t maxBytes)
{
    // Not blocking: opening a FIFO for reading would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return {};
    }
    struct stat status {};
    // Checks the opened descriptor rather than the path, so the file examined is the one read
    // below.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        WriteDebugLine("not read, as it is no regular file: " + path);
        return {};
    }
    std::string content;
    char buffer[16384];
    // Reads until read returns 0 instead of relying on the size from fstat, which is 0 for files
    // under /proc.
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Drops what was read so far: callers get the whole content or none, and cannot tell a
            // failure from an empty file.
            content.clear();
            break;
        }
        if (got == 0) {
            break;
        }
        // The content never exceeds maxBytes, so the subtraction cannot wrap. With a limit of
        // 20000, a first read of 16384 leaves 3616, and a second of 5000 is refused before it is
        // appended.
        if (static_cast<size_t>(got) > maxBytes - content.size()) {
            content.clear();
            WriteDebugLine("not read, as it is larger than " + std::to_string(maxBytes) + " bytes: " + path);
            break;
        }
        content.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return content;
}

} // namespace platform
