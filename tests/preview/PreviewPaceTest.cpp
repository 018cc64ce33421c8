/*
 * Checks which frames a preview pace lets through, using made-up nanosecond timestamps instead of
 * a clock. The pace remembers earlier calls, so the order of the calls and rising timestamps
 * matter.
 */
#include "preview/PreviewPace.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t Second = 1000000000ull;

// Frames taken from a second of a programme at `fps`, from `start` on.
int TakenOver(PreviewPace &pace, double fps, uint64_t start = Second, bool everyFrame = false)
{
    int taken = 0;
    for (int frame = 0; frame < static_cast<int>(fps); ++frame) {
        // Timestamps are spread evenly: at 25 fps they lie 40 ms apart.
        taken += pace.Take(start + static_cast<uint64_t>(frame * (Second / fps)), everyFrame) ? 1 : 0;
    }
    return taken;
}

} // namespace

TEST(PreviewPace, TakesTwelveFramesASecondWhateverTheProgrammesRate)
{
    for (const double fps : {24.0, 25.0, 30.0, 50.0, 60.0}) {
        PreviewPace pace(Second / 12);
        TakenOver(pace, fps); // the first second settles the step
        EXPECT_NEAR(TakenOver(pace, fps, 2 * Second), 12, 1) << fps << " fps";
    }
    PreviewPace slow(Second / 12);
    // Frames 100 ms apart exceed the step of about 83 ms, so none is dropped.
    EXPECT_EQ(TakenOver(slow, 10), 10) << "a programme slower than the preview: every frame";
}

TEST(PreviewPace, EveryFrameWhileAskedAndAtOnceAfterARestartedVideo)
{
    PreviewPace pace(Second / 12);
    EXPECT_EQ(TakenOver(pace, 30, Second, true), 30);
    EXPECT_LT(TakenOver(pace, 30, 2 * Second), 15) << "its own rate again";
    EXPECT_TRUE(pace.Take(Second / 2, false)) << "a timestamp from before: the video started again";
    // Just 33 ms after the frame taken, less than the step: the restart lets one frame through,
    // then pacing resumes.
    EXPECT_FALSE(pace.Take(Second / 2 + Second / 30, false));
}
