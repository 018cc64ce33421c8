#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One quality preset: canvas and output size, video bitrate, frame rate and watermark geometry.
struct StreamingConfiguration {
    const char *name;
    const char *resolutionLabel;
    uint32_t width;
    uint32_t height;
    uint32_t bitrate; // kbit/s
    uint32_t displayFps;
    uint32_t fpsNumerator;
    uint32_t fpsDenominator;
    uint32_t watermarkMargin;
    uint32_t watermarkWidth;
    uint32_t watermarkHeight;
};

constexpr std::array<StreamingConfiguration, 4> StreamingConfigurationTable{{
    {"蓝光", "1920x1080 (16:9) 1080p", 1920, 1080, 3000, 30, 30, 1, 48, 156, 48},
    {"超清", "1920x1080 (16:9) 1080p", 1920, 1080, 2000, 30, 30, 1, 48, 156, 48},
    {"高清", "1280x720 (16:9) 720p", 1280, 720, 1500, 30, 30, 1, 32, 104, 32},
    {"流畅", "1280x720 (16:9) 720p", 1280, 720, 800, 25, 25, 1, 32, 104, 32},
}};

constexpr int32_t DefaultStreamingConfigurationIndex = 1;

// The preset of a stored index; an index outside the table selects the default preset.
constexpr const StreamingConfiguration &StreamingConfigurationAt(int32_t index)
{
    const bool inTable = index >= 0 && index < static_cast<int32_t>(StreamingConfigurationTable.size());
    return StreamingConfigurationTable[static_cast<size_t>(inTable ? index : DefaultStreamingConfigurationIndex)];
}
