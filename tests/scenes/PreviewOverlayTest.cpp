#include "scenes/PreviewOverlay.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// A box of 200 × 100 canvas pixels at (100, 50), flipped as asked, in a preview at half size
// whose picture starts at (10, 20).
OverlayState PickedBox(bool flippedX, bool flippedY)
{
    OverlayState state;
    state.fit = PreviewFit{0.5f, 10, 20, 640, 360};
    state.canvasWidth = 1280;
    state.canvasHeight = 720;
    BoxTransform box;
    box.m11 = flippedX ? -200 : 200;
    box.m22 = flippedY ? -100 : 100;
    box.tx = flippedX ? 300 : 100;
    box.ty = flippedY ? 150 : 50;
    state.picked = box;
    return state;
}

} // namespace

// The picked item's frame lies inside its box however it is flipped, two display pixels wide, with
// eight handles centred on its corners and edges.
TEST(PreviewOverlay, ThePickedFrameLiesInsideItsBoxWhateverTheFlip)
{
    // The box in display pixels: (60, 45) to (160, 95).
    for (const auto &[flippedX, flippedY] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << "flipped " << flippedX << flippedY);
        const std::vector<OverlayQuad> quads = DescribeOverlay(PickedBox(flippedX, flippedY));
        ASSERT_EQ(quads.size(), 4u + 8u);
        for (size_t edge = 0; edge < 4; ++edge) {
            float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
            for (const CanvasPoint &corner : quads[edge].corners) {
                EXPECT_GE(corner.x, 60 - 1e-3f);
                EXPECT_LE(corner.x, 160 + 1e-3f);
                EXPECT_GE(corner.y, 45 - 1e-3f);
                EXPECT_LE(corner.y, 95 + 1e-3f);
                left = std::min(left, corner.x);
                right = std::max(right, corner.x);
                top = std::min(top, corner.y);
                bottom = std::max(bottom, corner.y);
            }
            EXPECT_FLOAT_EQ(std::min(right - left, bottom - top), PickedFrameWidth);
            EXPECT_EQ(quads[edge].rgb, OverlayFrameRgb);
        }
        for (size_t handle = 4; handle < quads.size(); ++handle) {
            const CanvasPoint centre{(quads[handle].corners[0].x + quads[handle].corners[2].x) / 2,
                                     (quads[handle].corners[0].y + quads[handle].corners[2].y) / 2};
            EXPECT_TRUE(centre.x == 60 || centre.x == 110 || centre.x == 160) << centre.x;
            EXPECT_TRUE(centre.y == 45 || centre.y == 70 || centre.y == 95) << centre.y;
            EXPECT_FLOAT_EQ(quads[handle].corners[2].x - quads[handle].corners[0].x, OverlayHandleSize);
        }
    }
}

TEST(PreviewOverlay, HoverSqueezedItemsAndGuides)
{
    OverlayState state = PickedBox(false, false);
    state.hovered = state.picked;
    state.picked.reset();
    std::vector<OverlayQuad> quads = DescribeOverlay(state);
    ASSERT_EQ(quads.size(), 4u) << "a hovered item has a thin frame and no handles";
    for (const OverlayQuad &quad : quads) {
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (const CanvasPoint &corner : quad.corners) {
            left = std::min(left, corner.x);
            right = std::max(right, corner.x);
            top = std::min(top, corner.y);
            bottom = std::max(bottom, corner.y);
        }
        EXPECT_FLOAT_EQ(std::min(right - left, bottom - top), HoveredFrameWidth);
    }

    BoxTransform line;
    line.m11 = 200;
    line.m22 = 0; // squeezed to a line
    state.hovered = line;
    EXPECT_TRUE(DescribeOverlay(state).empty()) << "an item squeezed to a line gets no frame";

    state.hovered.reset();
    state.guideX = 101.5f; // 50.75 display pixels in: on the whole pixel 50
    state.guideY = 40.0f;
    quads = DescribeOverlay(state);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].rgb, OverlayGuideRgb);
    EXPECT_FLOAT_EQ(quads[0].corners[0].x, 60);
    EXPECT_FLOAT_EQ(quads[0].corners[1].x, 61);
    EXPECT_FLOAT_EQ(quads[0].corners[2].y, 20 + 360);
    EXPECT_FLOAT_EQ(quads[1].corners[0].y, 40);
    EXPECT_FLOAT_EQ(quads[1].corners[1].x, 10 + 640);
}

// The phone's guides: on a portrait canvas with them on, dashed lines across the whole picture
// below the player's top bar (10 %) and above its comments and controls (25 % from the bottom);
// none on a landscape canvas or with them off. A portrait canvas's edges are outlined beside the
// bars.
TEST(PreviewOverlay, PhoneGuidesCrossAPortraitPictureOnly)
{
    OverlayState state;
    state.fit = PreviewFit{0.5f, 100, 0, 360, 640}; // 720 × 1280 at half size, pillarboxed
    state.canvasWidth = 720;
    state.canvasHeight = 1280;
    state.phoneGuides = true;
    const auto ofColour = [](const std::vector<OverlayQuad> &all, uint32_t rgb) {
        std::vector<OverlayQuad> some;
        std::copy_if(all.begin(), all.end(), std::back_inserter(some),
                     [&](const OverlayQuad &quad) { return quad.rgb == rgb; });
        return some;
    };
    const std::vector<OverlayQuad> edges = ofColour(DescribeOverlay(state), OverlayCanvasEdgeRgb);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_FLOAT_EQ(edges[0].corners[0].x, 99);
    EXPECT_FLOAT_EQ(edges[1].corners[0].x, 460);
    const std::vector<OverlayQuad> quads = ofColour(DescribeOverlay(state), OverlayPhoneGuideRgb);
    ASSERT_FALSE(quads.empty());
    float left = 1e9f, right = -1e9f;
    std::vector<float> heights;
    for (const OverlayQuad &quad : quads) {
        left = std::min(left, quad.corners[0].x);
        right = std::max(right, quad.corners[2].x);
        if (std::find(heights.begin(), heights.end(), quad.corners[0].y) == heights.end()) {
            heights.push_back(quad.corners[0].y);
        }
    }
    EXPECT_FLOAT_EQ(left, 100);
    EXPECT_FLOAT_EQ(right, 460);
    EXPECT_EQ(heights, (std::vector<float>{63, 479})) << "one pixel above 64 (128 / 2) and 480 (960 / 2)";
    EXPECT_GT(quads.size(), 2 * 10u) << "dashed";

    state.phoneGuides = false;
    EXPECT_TRUE(ofColour(DescribeOverlay(state), OverlayPhoneGuideRgb).empty());
    state.phoneGuides = true;
    state.canvasWidth = 1280;
    state.canvasHeight = 720;
    EXPECT_TRUE(DescribeOverlay(state).empty()) << "a landscape canvas";
}
