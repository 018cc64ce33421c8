#pragma once

#include <functional>
#include <string>

namespace platform {

// A file this process is writing now, for as long as the object lives: RemoveLeftoverFiles leaves
// it alone.
class FileBeingWritten {
public:
    explicit FileBeingWritten(std::string path);
    ~FileBeingWritten();
    FileBeingWritten(const FileBeingWritten &) = delete;
    FileBeingWritten &operator=(const FileBeingWritten &) = delete;

private:
    std::string path;
};

// Removes the regular files of the folder whose names match, that were left by an earlier end of
// the program (none that this process is writing now), each with a debug line that says what it
// was. A folder that cannot be read, or is removed meanwhile, ends the walk. How many were removed.
int RemoveLeftoverFiles(const std::string &folder, const std::function<bool(const std::string &name)> &matches,
                        const std::string &what);

} // namespace platform
