#include "media/ThreadChoice.h"

#include <gtest/gtest.h>

TEST(ThreadChoice, RasteriserAndEncoderThreadsFollowTheCanvasAndNeverExceedTheMachine)
{
    struct Case {
        unsigned processors;
        unsigned rasterizer, x264At720p, x264At1080p;
    };
    for (const Case &entry :
         {Case{1, 1, 1, 1}, Case{2, 2, 3, 3}, Case{4, 4, 3, 4}, Case{15, 6, 3, 4}, Case{64, 6, 3, 4}}) {
        SCOPED_TRACE(entry.processors);
        EXPECT_EQ(RasterizerThreads(entry.processors), entry.rasterizer);
        EXPECT_EQ(X264Threads(1280, 720, entry.processors), entry.x264At720p);
        EXPECT_EQ(X264Threads(1920, 1080, entry.processors), entry.x264At1080p);
    }
    EXPECT_EQ(X264ThreadOptions(1920, 1080, 15), "threads=4");
    EXPECT_GE(UsableProcessors(), 1u);
}
