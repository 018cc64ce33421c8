/*
 * Checks that files are replaced whole and that reading refuses whatever is not a regular file of
 * bounded size. Writing goes through a temporary file which a separate commit step puts in the
 * target's place, so a reader sees the old or the new text. A failed read gives an empty string,
 * so a caller cannot tell a refused file from an empty one by the result alone.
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
    // The mask drops the file type bits, which st_mode carries beside the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Counts the folder's entries: one means that only the target is left after two writes.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(AtomicFile, UncommittedTemporaryFileLeavesTheTargetUntouched)
{
    TemporaryFolder folder;
    const std::string target = folder / "Preference";
    ASSERT_TRUE(platform::WriteFileAtomically(target, "whole old document", 0644));
    // Returns the temporary file's path, or an empty string on failure; the target changes only
    // when that path is committed.
    const std::string temporary = platform::WriteTemporaryFile(target, "new", 0644);
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(platform::ReadWholeFile(target), "whole old document");
    EXPECT_TRUE(platform::CommitTemporaryFile(temporary, target));
    EXPECT_EQ(platform::ReadWholeFile(target), "new");
}

TEST(AtomicFile, MissingFolderFailsAndMissingFileReadsEmpty)
{
    TemporaryFolder folder;
    EXPECT_FALSE(platform::WriteFileAtomically(folder / "no/such/file", "x", 0644));
    EXPECT_EQ(platform::ReadWholeFile(folder / "absent"), "");
}

// What a desktop may leave where a document should be is refused at once, never waited on or read
// without end: a FIFO, a device, a file larger than the limit. The kernel's figures still read.
TEST(AtomicFile, OnlyARegularFileWithinTheLimitIsRead)
{
    TemporaryFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(platform::ReadWholeFile(fifo), "") << "no writer is waited for";
    EXPECT_EQ(platform::ReadWholeFile("/dev/zero"), "");
    const std::string zeroLink = folder / "link";
    std::filesystem::create_symlink("/dev/zero", zeroLink);
    // A link is judged by what it points to, so it cannot bring a device in under an ordinary
    // name.
    EXPECT_EQ(platform::ReadWholeFile(zeroLink), "");

    const std::string sparse = folder / "sparse";
    ASSERT_TRUE(platform::WriteFileAtomically(sparse, "x", 0600));
    std::filesystem::resize_file(sparse, 1025); // a hole: no disk is taken
    // An oversized file gives nothing at all, not its first 1024 bytes, so a cut-off document is
    // never taken for a whole one.
    EXPECT_EQ(platform::ReadWholeFile(sparse, 1024), "") << "one byte over the limit";
    EXPECT_EQ(platform::ReadWholeFile(sparse, 1025).size(), 1025u) << "up to the limit";

    EXPECT_NE(platform::ReadWholeFile("/proc/self/stat"), "") << "its size reads 0, its text is there";
}
