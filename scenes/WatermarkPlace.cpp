/*
 * Turns a corner number into the watermark's top-left point, in the preset's pixels.
 */
#include "scenes/WatermarkPlace.h"

Point2 WatermarkPosition(const StreamingConfiguration &preset, uint8_t corner)
{
    const float m = static_cast<float>(preset.watermarkMargin);
    // Cast before subtracting, so an oversized watermark gives a negative position; 1920 − 200 −
    // 20 gives 1700.
    const float right = static_cast<float>(preset.width) - static_cast<float>(preset.watermarkWidth) - m;
    const float bottom = static_cast<float>(preset.height) - static_cast<float>(preset.watermarkHeight) - m;
    switch (corner) {
    case 0:
        return {m, m};
    case 1:
        return {right, m};
    case 2:
        return {right, bottom};
    case 3:
        return {m, bottom};
    default:
        return {0, 0};
    }
}
