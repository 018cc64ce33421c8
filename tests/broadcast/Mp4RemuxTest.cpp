#include "broadcast/Mp4Remux.h"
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
