#pragma once

#include "media/StreamingConfiguration.h"

#include <cstdint>

struct Point2 {
    float x = 0;
    float y = 0;
    bool operator==(const Point2 &) const = default;
};

// Where the watermark goes for a corner (0 top left, 1 top right, 2 bottom right, 3 bottom
// left); any other value puts it at (0, 0).
Point2 WatermarkPosition(const StreamingConfiguration &preset, uint8_t corner);
