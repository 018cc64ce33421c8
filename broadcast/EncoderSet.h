#pragma once

#include "broadcast/VideoEncoderChoice.h"
#include "media/ObsHandles.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The broadcast's and the recording's encoders, shared by both outputs: one video encoder (x264,
// or the hardware's where the streamer's choice and the machine allow it, x264 for good once the
// hardware has failed in this session) and one AAC encoder. The RTMP service, when given, keeps
// their settings within what it allows. A running encoder is never replaced: outputs that start
// later join it.
class EncoderSet {
public:
    static constexpr uint32_t AudioBitrateKbps = 192;

    EncoderSet(HardwareEncoding hardware, obs_service_t *service);
    EncoderSet(const EncoderSet &) = delete;
    EncoderSet &operator=(const EncoderSet &) = delete;

    obs_encoder_t *Video() const { return video.Get(); }
    obs_encoder_t *Audio() const { return audio.Get(); }
    // "obs_x264" or "ffmpeg_vaapi".
    const std::string &VideoId() const { return videoId; }

    // The streamer's choice for the next start; its fallback's line is said once after it is set.
    void SetChoice(VideoEncoderChoice choice);
    // Before an output starts: the encoder the choice asks for, unless the running one goes on;
    // idle encoders follow libobs's video (a preset change replaces it). The line to show when it
    // fell back to x264 and has not said so since the choice was set.
    std::optional<QString> Choose();
    // The hardware encoder did not open or failed while encoding: x264 from now on, with the line
    // to show (once). False when x264 was in use already.
    bool GiveUpHardware(const QString &why, std::optional<QString> *line);

    // The preset's video bitrate; x264's threads follow the canvas at its next start.
    void ApplySettings(uint32_t videoBitrateKbps);
    // Dynamic bitrate lowers the video's bitrate from a connection's thread.
    bool BitrateLowered() const;
    // A new connection starts at the preset's bitrate again.
    void RestoreBitrate();

    // An x264 encoder of its own for another mix (横竖同播's second picture), with the same
    // keyframes and threads; empty when libobs could not make it.
    static ObsEncoder MakeX264For(video_t *mix, uint32_t bitrateKbps);

    // The process ends while an output still uses the encoders: they are left to its end.
    void LeaveToProcessEnd();

private:
    bool MakeVideo(const std::string &id);
    void ApplyServiceLimits();

    HardwareEncoding hardware;
    obs_service_t *service; // not owned
    VideoEncoderChoice choice = VideoEncoderChoice::Automatic;
    ObsEncoder video;
    ObsEncoder audio;
    std::string videoId;
    uint32_t presetBitrateKbps = 0;
    QString fallbackSaid;
};
