#pragma once

#include <QImage>

#include <memory>

struct video_data;
struct video_output_info;
struct video_scaler;

// Scales the programme's frames (as libobs hands them over, in its output format) to pictures Qt
// can paint, with the C library of libobs's own conversions (fast bilinear: about a millisecond
// for 960x540 here). One thread at a time.
class FrameScaler {
public:
    FrameScaler();
    ~FrameScaler();
    FrameScaler(const FrameScaler &) = delete;
    FrameScaler &operator=(const FrameScaler &) = delete;

    // Scales a frame to the size of `to` (QImage::Format_RGB32); false when it cannot (an empty
    // picture, a format the scaler does not know), leaving `to` as it was.
    bool Scale(const video_data &frame, const video_output_info &format, QImage &to);

private:
    struct Release {
        void operator()(video_scaler *scaler) const;
    };
    std::unique_ptr<video_scaler, Release> scaler;
    // What the scaler was made for.
    int fromFormat = -1;
    uint32_t fromWidth = 0;
    uint32_t fromHeight = 0;
    QSize toSize;
};
