/*
 * Works out the watermark's top left point for a corner numbered clockwise from 0 at the top left,
 * keeping the margin from the canvas edges and, upright, from the covered bands at top and bottom.
 */
#include "scenes/WatermarkPlace.h"

#include "scenes/PhoneGuides.h"

#include <cmath>

Point2 WatermarkPosition(const StreamingConfiguration &preset, uint8_t corner)
{
    const float m = static_cast<float>(preset.watermarkMargin);
    const auto height = static_cast<float>(preset.height);
    // Upright, the corners are those of the part a phone's player leaves uncovered.
    const bool portrait = OrientationOf(preset.width, preset.height) == CanvasOrientation::Portrait;
    const float coveredTop = portrait ? std::round(height * static_cast<float>(PhoneTopCoverShare)) : 0;
    const float coveredBottom = portrait ? std::round(height * static_cast<float>(PhoneBottomCoverShare)) : 0;
    const float top = coveredTop + m;
    // The mark's own width comes off too: canvas 1080, mark 200 and margin 20 give 860.
    const float right = static_cast<float>(preset.width) - static_cast<float>(preset.watermarkWidth) - m;
    const float bottom = height - coveredBottom - static_cast<float>(preset.watermarkHeight) - m;
    switch (corner) {
    case 0:
        return {m, top};
    case 1:
        return {right, top};
    case 2:
        return {right, bottom};
    case 3:
        return {m, bottom};
    // Any other number gives the canvas origin, without margin or covered band.
    default:
        return {0, 0};
    }
}
