/*
 * Checks how many threads the software rasteriser and x264 get for a canvas size and processor
 * count, and whether a rasteriser already running has too few for a new canvas. The first test
 * passes the processor count in, so its table holds on any machine. The second depends on the real
 * processor count and on LP_NUM_THREADS, which it changes and then puts back.
 */
#include "media/ThreadChoice.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST(ThreadChoice, RasteriserAndEncoderThreadsFollowTheCanvasAndNeverExceedTheMachine)
{
    struct Case {
        unsigned processors;
        unsigned rasterizerAt720p, rasterizerAt1080p, x264At720p, x264At1080p;
    };
    // Rasteriser counts stop at 3 for 720p and 6 for 1080p, so 15 and 64 processors give the same
    // row. With two processors the rasteriser gets 2, while x264 gets 3.
    for (const Case &entry :
         {Case{1, 1, 1, 1, 1}, Case{2, 2, 2, 3, 3}, Case{4, 3, 4, 3, 4}, Case{15, 3, 6, 3, 4}, Case{64, 3, 6, 3, 4}}) {
        SCOPED_TRACE(entry.processors);
        EXPECT_EQ(RasterizerThreads(1280, 720, entry.processors), entry.rasterizerAt720p);
        EXPECT_EQ(RasterizerThreads(1920, 1080, entry.processors), entry.rasterizerAt1080p);
        EXPECT_EQ(X264Threads(1280, 720, entry.processors), entry.x264At720p);
        EXPECT_EQ(X264Threads(1920, 1080, entry.processors), entry.x264At1080p);
    }
    EXPECT_EQ(X264ThreadOptions(1920, 1080, 15), "threads=4");
    EXPECT_GE(UsableProcessors(), 1u);
}

// The threads in force are the environment's, as llvmpipe read it when the graphics started; what
// cannot be read says nothing.
TEST(ThreadChoice, ARasteriserStartedForASmallerCanvasIsToldFromTheEnvironment)
{
    const char *before = std::getenv("LP_NUM_THREADS");
    // Copied because setenv may invalidate the pointer from getenv; afterwards that pointer is
    // only compared with null.
    const std::string kept = before != nullptr ? before : "";
    struct Case {
        const char *inForce; // nullptr: unset
        bool fewerAt720p, fewerAt1080p;
    };
    const unsigned processors = UsableProcessors();
    // With 4 processors 1080p wants 4 threads, so "3" is too few, while 720p wants 3 and is
    // content.
    for (const Case &entry : {Case{nullptr, false, false}, Case{"1", processors > 1, processors > 1},
                              Case{"3", false, processors > 3}, Case{"0", true, true}, Case{"64", false, false},
                              Case{"", false, false}, Case{"two", false, false}, Case{"2x", false, false}}) {
        SCOPED_TRACE(entry.inForce != nullptr ? entry.inForce : "unset");
        if (entry.inForce == nullptr) {
            unsetenv("LP_NUM_THREADS");
        } else {
            setenv("LP_NUM_THREADS", entry.inForce, 1);
        }
        EXPECT_EQ(RasterizerThreadsFewerThanWanted(1920, 1080), entry.fewerAt1080p);
        EXPECT_EQ(RasterizerThreadsFewerThanWanted(1280, 720), entry.fewerAt720p);
    }
    if (before != nullptr) {
        setenv("LP_NUM_THREADS", kept.c_str(), 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
}
