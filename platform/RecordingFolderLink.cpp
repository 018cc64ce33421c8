/*
 * Chooses the path for a recording folder: the folder itself when double quotes keep its text
 * unchanged, else a symlink inside a fresh mkdtemp folder. privateFolder stays set only when that
 * link was made, and the destructor goes by it.
 */
#include "platform/RecordingFolderLink.h"

#include "platform/DebugOutput.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace platform {

bool ShellChangesQuotedText(std::string_view text)
{
    return text.find_first_of("\"$`\\") != std::string_view::npos;
}

RecordingFolderLink::RecordingFolderLink(std::string folder)
{
    if (!ShellChangesQuotedText(folder)) {
        path = std::move(folder);
        return;
    }
    // mkdtemp's letters and digits: plain text for the shell. Made with mode 0700, in the user's
    // temporary folder when its name is plain text too.
    const char *temporary = std::getenv("TMPDIR");
    const std::string parent = temporary != nullptr && temporary[0] == '/' && !ShellChangesQuotedText(temporary)
                                   ? std::string(temporary)
                                   : std::string("/tmp");
    std::string pattern = parent + "/vesklive-recording-XXXXXX";
    // mkdtemp writes the chosen letters over the X's, so it gets a writable copy with a
    // terminating null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        WriteDebugLine("no private folder for the recording's link could be made");
        return;
    }
    privateFolder = name.data();
    const std::string link = privateFolder + "/folder";
    if (symlink(folder.c_str(), link.c_str()) != 0) {
        WriteDebugLine("the recording folder's link could not be made");
        rmdir(privateFolder.c_str());
        // Empty again, so the destructor has nothing to remove; path is still empty too, which
        // tells the caller of the failure.
        privateFolder.clear();
        return;
    }
    path = link;
}

RecordingFolderLink::~RecordingFolderLink()
{
    if (!privateFolder.empty()) {
        // The link goes first because rmdir takes only an empty folder. unlink removes the link
        // itself, not the recording folder behind it.
        unlink((privateFolder + "/folder").c_str());
        rmdir(privateFolder.c_str());
    }
}

} // namespace platform
