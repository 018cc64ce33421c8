#pragma once

#include <string>

namespace platform {

// The file an installed copy of the program carries, relative to its executable's folder. Its
// presence makes the program keep its data in the user's config folder even where the executable's
// folder happens to be writable (a package installed and run by root).
inline constexpr const char *InstalledMarker = "../share/vesklive/installed";

// Where the program keeps its UserData: beside the executable when that folder is writable and
// carries no install marker (a portable copy, the build folder); otherwise the user's config folder,
// "$XDG_CONFIG_HOME/VeskLive" or "~/.config/VeskLive". Empty when neither can be named.
std::string UserDataFolder(const std::string &executableFolder);

// Creates the folder (and missing parents) with mode 0700 for the folder itself; true when it exists
// afterwards.
bool MakePrivateFolder(const std::string &folder);

} // namespace platform
