#include "platform/X11Windows.h"

#include <gtest/gtest.h>

// A 4 × 3 grey frame and a 2 × 2 cursor: opaque white, half-transparent black (premultiplied),
// fully transparent, opaque red.
TEST(CursorImage, BlendsOverTheFrameAndClipsAtItsEdges)
{
    const uint32_t cursor[] = {0xFFFFFFFF, 0x80000000, 0x00000000, 0xFFFF0000};
    struct Case {
        int left, top;
        std::vector<std::pair<int, uint8_t>> expected; // pixel index -> blue byte
    };
    const Case cases[] = {
        {0, 0, {{0, 255}, {1, 100 * 127 / 255}, {4, 100}, {5, 0}, {2, 100}}},
        {3, 2, {{11, 255}, {10, 100}}}, // only the top-left cursor pixel is inside
        {-1, -1, {{0, 0}, {1, 100}}},   // only the bottom-right (red: blue byte 0)
        {4, 0, {{3, 100}}},             // wholly outside
    };
    for (const Case &entry : cases) {
        platform::WindowFrame frame;
        frame.width = 4;
        frame.height = 3;
        frame.pixels.assign(size_t{4} * 3 * 4, 100);
        platform::DrawCursorImage(frame, cursor, 2, 2, entry.left, entry.top);
        for (const auto &[pixel, blue] : entry.expected) {
            EXPECT_EQ(frame.pixels[static_cast<size_t>(pixel) * 4], blue)
                << entry.left << "," << entry.top << " #" << pixel;
        }
    }
}
