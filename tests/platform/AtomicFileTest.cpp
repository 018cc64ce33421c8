/*
 * Checks that a file is replaced as a whole, in one call or in two steps. WriteTemporaryFile puts
 * the new content beside the old, and the target changes only when CommitTemporaryFile is given
 * the returned path.
 */
#include "platform/AtomicFile.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(AtomicFile, ReplacesWholeWithModeAndLeavesNoTemporaryFile)
{
    TemporaryFolder folder;
    const std::string target = folder / "Credential";
    ASSERT_TRUE(platform::WriteFileAtomically(target, "old", 0600));
    ASSERT_TRUE(platform::WriteFileAtomically(target, "new content", 0600));
    EXPECT_EQ(platform::ReadWholeFile(target), "new content");

    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Counts the folder's entries: only the target may remain after two writes.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(AtomicFile, UncommittedTemporaryFileLeavesTheTargetUntouched)
{
    TemporaryFolder folder;
    const std::string target = folder / "Preference";
    ASSERT_TRUE(platform::WriteFileAtomically(target, "whole old document", 0644));
    const std::string temporary = platform::WriteTemporaryFile(target, "new", 0644);
    // An empty path would mean that the temporary file could not be written.
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(platform::ReadWholeFile(target), "whole old document");
    EXPECT_TRUE(platform::CommitTemporaryFile(temporary, target));
    EXPECT_EQ(platform::ReadWholeFile(target), "new");
}

TEST(AtomicFile, MissingFolderFailsAndMissingFileReadsEmpty)
{
    TemporaryFolder folder;
    // Missing parent folders are not created.
    EXPECT_FALSE(platform::WriteFileAtomically(folder / "no/such/file", "x", 0644));
    // A caller cannot tell an absent file from an empty one by this result.
    EXPECT_EQ(platform::ReadWholeFile(folder / "absent"), "");
}
