/*
 * Converts raw video frames to 32-bit QImages through a libobs scaler that is kept between calls.
 * Scale rebuilds it when the pixel format or either size differs from the remembered values, and
 * otherwise goes straight to the conversion.
 */
#include "media/FrameScaler.h"

#include <media-io/video-io.h>
#include <media-io/video-scaler.h>

void FrameScaler::Release::operator()(video_scaler *scaler) const
{
    video_scaler_destroy(scaler);
}

FrameScaler::FrameScaler() = default;
FrameScaler::~FrameScaler() = default;

bool FrameScaler::Scale(const video_data &frame, const video_output_info &format, QImage &to)
{
    if (to.isNull() || to.format() != QImage::Format_RGB32 || format.width == 0 || format.height == 0) {
        return false;
    }
    if (!scaler || fromFormat != format.format || fromWidth != format.width || fromHeight != format.height ||
        toSize != to.size()) {
        // Dropped before the new one is made: if creation fails, the pointer stays null and the
        // next call tries again instead of using a scaler for other sizes.
        scaler.reset();
        const video_scale_info from{format.format, format.width, format.height, format.range, format.colorspace};
        // Format_RGB32 is B, G, R, 255 in memory.
        const video_scale_info into{VIDEO_FORMAT_BGRA, static_cast<uint32_t>(to.width()),
                                    static_cast<uint32_t>(to.height()), VIDEO_RANGE_FULL, format.colorspace};
        video_scaler_t *made = nullptr;
        if (video_scaler_create(&made, &into, &from, VIDEO_SCALE_FAST_BILINEAR) != VIDEO_SCALER_SUCCESS) {
            return false;
        }
        scaler.reset(made);
        fromFormat = format.format;
        fromWidth = format.width;
        fromHeight = format.height;
        toSize = to.size();
    }
    // The scaler writes straight into the picture's own memory, with Qt's bytes per line as the
    // row step.
    uint8_t *output[] = {to.bits()};
    const uint32_t outputLinesize[] = {static_cast<uint32_t>(to.bytesPerLine())};
    // Only the plane pointers are copied, to get the const pointer array the scaler takes; the
    // pixels stay in the frame.
    const uint8_t *input[MAX_AV_PLANES];
    for (int plane = 0; plane < MAX_AV_PLANES; ++plane) {
        input[plane] = frame.data[plane];
    }
    return video_scaler_scale(scaler.get(), output, outputLinesize, input, frame.linesize);
}
