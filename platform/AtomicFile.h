#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Replacing a file so that a reader sees either the old or the new content, never a cut one:
// the bytes go to a temporary file beside the target, are flushed to disk, and the temporary file
// is then renamed over the target.

// Writes the bytes to a new temporary file in the target's folder with the given mode; returns its
// path, or empty text when it could not be written whole (nothing is left behind then).
std::string WriteTemporaryFile(const std::string &targetPath, std::string_view bytes, mode_t mode);

// Renames the temporary file over the target; removes the temporary file when that fails.
bool CommitTemporaryFile(const std::string &temporaryPath, const std::string &targetPath);

bool WriteFileAtomically(const std::string &targetPath, std::string_view bytes, mode_t mode);

// Removes the temporary files that saves of the target left when they were cut short (the program
// ended between writing and renaming them); returns how many it removed.
int RemoveLeftoverTemporaryFiles(const std::string &targetPath);

// Writes all the bytes, going on after short writes and interruptions; false on an error.
bool WriteAll(int fd, std::string_view bytes);

// Flushes a file that was written by other means to disk.
bool SyncFile(const std::string &path);

// Renames a file to a new name beside it that no file has yet ("<path>.unreadable", then
// "<path>.unreadable-2", ...); returns the new path, or empty text when it could not be moved.
std::string MoveAside(const std::string &path, const std::string &suffix);

// The program's own documents and the kernel's figures are far smaller: a file larger than this is
// no file of the program's.
constexpr size_t MaxReadFileBytes = size_t{64} * 1024 * 1024;

// Reads a whole file; empty text when it is missing or unreadable. Only a regular file is read, and
// only up to maxBytes: a FIFO, a device (a link to /dev/zero) or a larger file is refused with a
// debug line, never waited on or read without end.
std::string ReadWholeFile(const std::string &path, size_t maxBytes = MaxReadFileBytes);

} // namespace platform
