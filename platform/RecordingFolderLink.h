#pragma once

#include <string>
#include <string_view>

namespace platform {

// libobs starts its muxer helper through a shell with the file's path in double quotes, where "$",
// a backquote, a backslash and a double quote would change the command. A recording folder whose
// name holds one of them is reached through a link with a plain name in a private folder (made for
// one recording in $TMPDIR, else /tmp, and removed with this object), so the shell only ever sees
// plain text and no folder name can run anything. Other folders are used as they are.
class RecordingFolderLink {
public:
    explicit RecordingFolderLink(std::string folder);
    ~RecordingFolderLink();
    RecordingFolderLink(const RecordingFolderLink &) = delete;
    RecordingFolderLink &operator=(const RecordingFolderLink &) = delete;

    // The folder to hand to libobs: the link, or the folder itself; empty when no link could be made.
    const std::string &Path() const { return path; }

private:
    std::string privateFolder; // holds the link; empty when the folder is used as it is
    std::string path;
};

// Whether the shell would change the text between double quotes.
bool ShellChangesQuotedText(std::string_view text);

} // namespace platform
