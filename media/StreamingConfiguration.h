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

// The canvas held as a phone is held (竖屏) or as a screen stands.
enum class CanvasOrientation { Landscape, Portrait };

// The four qualities the streamer picks from (rows 0 to 3, the stored index), then their portrait
// twins in the same order (row i + 4 is row i stood upright): the same bitrate and rate on the
// canvas turned, and the same watermark, which is sized by the short side.
constexpr std::array<StreamingConfiguration, 8> StreamingConfigurationTable{{
    {"蓝光", "1920x1080 (16:9) 1080p", 1920, 1080, 3000, 30, 30, 1, 48, 156, 48},
    {"超清", "1920x1080 (16:9) 1080p", 1920, 1080, 2000, 30, 30, 1, 48, 156, 48},
    {"高清", "1280x720 (16:9) 720p", 1280, 720, 1500, 30, 30, 1, 32, 104, 32},
    {"流畅", "1280x720 (16:9) 720p", 1280, 720, 800, 25, 25, 1, 32, 104, 32},
    {"蓝光", "1080x1920 (9:16) 竖屏 1080p", 1080, 1920, 3000, 30, 30, 1, 48, 156, 48},
    {"超清", "1080x1920 (9:16) 竖屏 1080p", 1080, 1920, 2000, 30, 30, 1, 48, 156, 48},
    {"高清", "720x1280 (9:16) 竖屏 720p", 720, 1280, 1500, 30, 30, 1, 32, 104, 32},
    {"流畅", "720x1280 (9:16) 竖屏 720p", 720, 1280, 800, 25, 25, 1, 32, 104, 32},
}};

// The qualities (rows 0 to 3); the rows after them are their portrait twins.
constexpr int32_t QualityPresetCount = 4;
constexpr int32_t DefaultStreamingConfigurationIndex = 1;

// The preset of a stored quality index in an orientation; an index outside the qualities selects
// the default quality.
constexpr const StreamingConfiguration &
StreamingConfigurationAt(int32_t index, CanvasOrientation orientation = CanvasOrientation::Landscape)
{
    const bool quality = index >= 0 && index < QualityPresetCount;
    const int32_t row = (quality ? index : DefaultStreamingConfigurationIndex) +
                        (orientation == CanvasOrientation::Portrait ? QualityPresetCount : 0);
    return StreamingConfigurationTable[static_cast<size_t>(row)];
}

// A canvas taller than wide is portrait.
constexpr CanvasOrientation OrientationOf(uint32_t width, uint32_t height)
{
    return height > width ? CanvasOrientation::Portrait : CanvasOrientation::Landscape;
}
