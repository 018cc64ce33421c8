/*
 * Checks where the program keeps its user data and how that folder is made. The first test walks
 * one lookup through its fallbacks by changing the environment and the disk between calls, so its
 * steps depend on the ones before. The second looks at the permissions and failures of the folder
 * creation.
 */
#include "platform/UserDataFolder.h"
#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

// Sets environment variables for one test and puts the old values back.
class Environment {
public:
    void Set(const char *name, const std::string &value)
    {
        const char *old = std::getenv(name);
        // The old value is copied into a string because the pointer from getenv may go stale once
        // setenv or unsetenv runs.
        saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        // An empty value removes the variable, so a test cannot set one to the empty string here.
        if (value.empty()) {
            unsetenv(name);
        } else {
            setenv(name, value.c_str(), 1);
        }
    }
    ~Environment()
    {
        // Newest first: a name set twice has two entries, and the oldest, holding the value from
        // before the test, must be written last.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second) {
                setenv(it->first, it->second->c_str(), 1);
            } else {
                unsetenv(it->first);
            }
        }
    }

private:
    // Only the name's pointer is kept, so it must outlive this object, as string literals do.
    std::vector<std::pair<const char *, std::optional<std::string>>> saved;
};

} // namespace

TEST(UserDataFolder, BesideAWritableProgramUnlessTheInstallMarkerIsThere)
{
    TemporaryFolder folder;
    const std::string bin = folder / "bin";
    std::filesystem::create_directories(bin);
    Environment environment;
    environment.Set("XDG_CONFIG_HOME", folder / "config");
    environment.Set("HOME", folder / "home");

    EXPECT_EQ(platform::UserDataFolder(bin), bin + "/UserData");

    std::filesystem::create_directories(folder / "share/vesklive");
    std::ofstream(folder / "share/vesklive/installed") << "";
    EXPECT_EQ(platform::UserDataFolder(bin), folder / "config/VeskLive");

    // XDG_CONFIG_HOME must be absolute to count; otherwise ~/.config
    environment.Set("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(platform::UserDataFolder(bin), folder / "home/.config/VeskLive");
    environment.Set("XDG_CONFIG_HOME", "");
    EXPECT_EQ(platform::UserDataFolder(bin), folder / "home/.config/VeskLive");
    environment.Set("HOME", "");
    EXPECT_EQ(platform::UserDataFolder(bin), "");
}

TEST(UserDataFolder, PrivateFolderIsCreatedWithItsParentsAndMode0700)
{
    TemporaryFolder folder;
    const std::string target = folder / "home/.config/VeskLive";
    ASSERT_TRUE(platform::MakePrivateFolder(target));
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(platform::MakePrivateFolder(target)); // already there

    std::ofstream(folder / "file") << "";
    EXPECT_FALSE(platform::MakePrivateFolder(folder / "file"));
    EXPECT_FALSE(platform::MakePrivateFolder(""));
}
