#include "broadcast/HighlightClipFile.h"
#include "broadcast/Mp4Remux.h"
#include "platform/LeftoverFiles.h"
#include "support/Mp4Boxes.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Two seconds of a test picture, written as the recording's muxer writes it: fragmented MP4.
std::string FragmentedRecording(const TemporaryFolder &folder)
{
    const std::string path = folder / "recording.mp4";
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=320x240:rate=30 "
                                "-c:v libx264 -preset ultrafast -g 30 "
                                "-movflags frag_keyframe+empty_moov+default_base_moof -frag_duration 1000000 '" +
                                path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

// Two seconds of a test picture and a tone, as a clip: H.264 and AAC.
bool WriteClip(const std::string &path)
{
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=320x240:rate=30 "
                                "-f lavfi -i sine=duration=2 -c:v libx264 -preset ultrafast -c:a aac '" +
                                path + "'";
    return std::system(command.c_str()) == 0;
}

std::string Contents(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool Contains(const std::vector<std::string> &boxes, const std::string &name)
{
    return std::find(boxes.begin(), boxes.end(), name) != boxes.end();
}

} // namespace

// After a stop the recording becomes an ordinary MP4 under its own name; a rewrite cancelled at the
// program's end leaves the fragmented recording exactly as it was (it plays) and nothing beside it.
TEST(Mp4Remux, ARewriteMakesAnOrdinaryMp4AndACancelledOneLeavesTheRecordingAsItWas)
{
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "rewritten");
        const TemporaryFolder folder;
        const std::string path = FragmentedRecording(folder);
        ASSERT_FALSE(path.empty()) << "ffmpeg could not write the recording";
        ASSERT_TRUE(Contains(TopLevelBoxes(path), "moof"));
        const std::string before = Contents(path);

        const std::atomic_bool cancel{cancelled};
        EXPECT_EQ(RemuxToPlainMp4(path, cancel), !cancelled);
        const std::vector<std::string> boxes = TopLevelBoxes(path);
        if (cancelled) {
            EXPECT_TRUE(Contents(path) == before) << "the recording is never touched";
        } else {
            EXPECT_TRUE(Contains(boxes, "moov"));
            EXPECT_FALSE(Contains(boxes, "moof")) << "one index, no fragments";
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".remuxing"));
    }
}

// A clip is named only once it plays and never over another file; a copy cut off is removed. What
// an earlier end of the program left half-written is removed at the next start, except a copy
// being written now, and nothing else in the folder is touched.
TEST(HighlightClipFile, AClipIsNamedOnlyWhenItPlaysAndLeftoversAreRemoved)
{
    namespace fs = std::filesystem;
    const TemporaryFolder folder;
    const std::string clip = folder / "维斯克视频_2027_ 1_ 3_ 2_ 5_高光.mp4";
    const std::string copy = folder / ".维斯克视频_2027_ 1_ 3_ 2_ 5_高光.mp4";
    ASSERT_TRUE(WriteClip(copy)) << "ffmpeg could not write the clip";
    EXPECT_TRUE(ClipPlays(copy));
    EXPECT_EQ(SettleHighlight(copy, clip), std::nullopt);
    EXPECT_TRUE(ClipPlays(clip));
    EXPECT_FALSE(fs::exists(copy));

    ASSERT_TRUE(WriteClip(copy));
    const std::string whole = Contents(clip);
    EXPECT_NE(SettleHighlight(copy, clip), std::nullopt) << "the name is taken";
    EXPECT_TRUE(Contents(clip) == whole);
    EXPECT_FALSE(fs::exists(copy));

    ASSERT_TRUE(WriteClip(copy));
    fs::resize_file(copy, fs::file_size(copy) / 2);
    const std::string cutName = folder / "维斯克视频_2027_ 1_ 3_ 2_ 5_高光 (2).mp4";
    EXPECT_EQ(SettleHighlight(copy, cutName), std::optional<std::string>("文件没有写完整"));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(cutName));

    const std::vector<std::string> left = {".维斯克视频_2027_ 1_ 3_ 2_ 6_高光.mp4",
                                           ".维斯克视频_2027_ 1_ 3_ 2_ 6_高光 (3).mp4"};
    const std::vector<std::string> kept = {"维斯克视频_2027_ 1_ 3_ 2_ 5_高光.mp4", "维斯克视频_2027_ 1_ 3_ 2_ 6.mp4",
                                           ".维斯克视频_2027_ 1_ 3_ 2_ 6.mp4", ".hidden_高光.mp4",
                                           ".维斯克视频_2027_ 1_ 3_ 2_ 7_高光.mp4"};
    for (const std::string &name : left) {
        std::ofstream(folder / name) << "cut off";
    }
    for (const std::string &name : kept) {
        if (!fs::exists(folder / name)) {
            std::ofstream(folder / name) << "kept";
        }
    }
    const platform::FileBeingWritten writingNow(folder / kept.back());
    EXPECT_EQ(RemoveHighlightLeftovers(folder.Path()), 2);
    for (const std::string &name : left) {
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    }
    for (const std::string &name : kept) {
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    }
    EXPECT_EQ(RemoveHighlightLeftovers(folder / "gone"), 0);
}
