#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

// Bytes that an unprivileged writer can still put into the file system holding the folder; none
// when the folder cannot be read (it was removed, say).
std::optional<uint64_t> FreeBytes(const std::string &folder);

bool PathExists(const std::string &path);

// The size of a file in bytes; none when it cannot be read.
std::optional<uint64_t> FileSize(const std::string &path);

// The processes this process started and the ones they started in turn, from the kernel's lists
// of each thread's children (a process that ends meanwhile is simply not there).
std::vector<pid_t> DescendantProcesses();

// The process ids of a /proc/<pid>/task/<tid>/children text (blank-separated decimals).
std::vector<pid_t> ParseChildren(std::string_view text);

// Whether a /proc/<pid>/cmdline text names the program (by its file name) followed by the argument.
bool CommandLineIs(std::string_view commandLine, std::string_view programName, std::string_view firstArgument);

// The state letter of a /proc/<pid>/stat text: after the command name in parentheses, which may
// hold blanks and parentheses itself; '?' when the text is cut short.
char ProcessStateOf(std::string_view stat);

// The process among this process's descendants that runs the program followed by the argument, as
// libobs starts its muxer helper for one file; none when there is none. A process that has ended
// but is not yet reaped does not count. Only the program's own children are read, never the rest
// of the machine's processes. The kernel's lists of children can miss an entry while another
// child starts or ends, so the process found last time (knownPid) is looked at first.
std::optional<pid_t> FindHelperProcess(const std::string &programName, const std::string &firstArgument,
                                       pid_t knownPid = 0);

// Whether this process no longer holds the writing end of the pipe the helper reads its standard
// input from: everything meant for the helper has been handed over and the helper only has to end.
// False when the helper's input cannot be read (the helper is gone) or is no pipe.
bool HelperInputClosed(pid_t helper);

} // namespace platform
