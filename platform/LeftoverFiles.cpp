/*
 * Deletes matching files of one folder and spares those registered as being written.
 * FileBeingWritten enters its path in a mutex-guarded set when constructed and takes it out when
 * destroyed; the walk asks that set before it removes a file.
 */
#include "platform/LeftoverFiles.h"

#include "platform/DebugOutput.h"

#include <filesystem>
#include <mutex>
#include <set>

namespace platform {

namespace {

std::mutex writingMutex;
// Paths compare as plain text: for the folder "/a" the walk looks up "/a/x", so a file registered
// as "/a/./x" is not found.
std::set<std::string> writingNow;

bool Writing(const std::string &path)
{
    std::lock_guard lock(writingMutex);
    return writingNow.count(path) != 0;
}

} // namespace

FileBeingWritten::FileBeingWritten(std::string path) : path(std::move(path))
{
    std::lock_guard lock(writingMutex);
    writingNow.insert(this->path);
}

FileBeingWritten::~FileBeingWritten()
{
    std::lock_guard lock(writingMutex);
    writingNow.erase(path);
}

int RemoveLeftoverFiles(const std::string &folder, const std::function<bool(const std::string &name)> &matches,
                        const std::string &what)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    // Failures on a single file go here and not into error, so they do not end the walk.
    std::error_code ignored;
    int removed = 0;
    // Stepped with an error code: a folder removed meanwhile ends the walk instead of throwing.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry &entry = *entries;
        if (!matches(entry.path().filename().string()) || !entry.is_regular_file(ignored) ||
            Writing(entry.path().string())) {
            continue;
        }
        if (fs::remove(entry.path(), ignored)) {
            WriteDebugLine("removed " + what + ": " + entry.path().string());
            ++removed;
        }
    }
    return removed;
}

} // namespace platform
