/*
 * Chooses the folder for the user's data and can create it. UserDataFolder only names a path and
 * creates nothing; its empty result for "no place found" is refused by MakePrivateFolder, so the
 * two can be chained without a test in between.
 */
#include "platform/UserDataFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string ConfigHome()
{
    const char *configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        return configHome;
    }
    const char *home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return std::string(home) + "/.config";
}

bool IsFolder(const std::string &path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

std::string UserDataFolder(const std::string &executableFolder)
{
    const bool installed = access((executableFolder + "/" + InstalledMarker).c_str(), F_OK) == 0;
    if (!executableFolder.empty() && !installed && access(executableFolder.c_str(), W_OK) == 0) {
        return executableFolder + "/UserData";
    }
    const std::string configHome = ConfigHome();
    return configHome.empty() ? std::string() : configHome + "/VeskLive";
}

bool MakePrivateFolder(const std::string &folder)
{
    if (folder.empty()) {
        return false;
    }
    // For "/a/b/c" this makes "/a" and "/a/b", leaving the full path to the call below. Missing
    // parents get mode 0700 too; existing ones keep theirs.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string parent = folder.substr(0, slash);
        if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    // EEXIST is also reported for a plain file of that name, so the kind is checked. stat follows
    // links, so a link to a folder counts.
    return IsFolder(folder);
}

} // namespace platform
