/*
 * Builds and tunes the one video and one audio encoder that the outputs share, along with separate
 * x264 encoders for another mix. The usual path is SetChoice and ApplySettings first, then Choose
 * right before an output starts; Choose goes through MakeVideo when another encoder is needed.
 * videoId names the encoder held in video, and presetBitrateKbps is the reference that later
 * bitrate checks compare with. An active video encoder is not swapped, so a new choice waits until
 * it is idle.
 */
#include "broadcast/EncoderSet.h"

#include "media/ThreadChoice.h"
#include "platform/DebugOutput.h"
#include "platform/RenderNode.h"

#include <obs.h>

#include <vector>

namespace {

constexpr int KeyframeIntervalSeconds = 2;
// libobs's VAAPI encoder takes FFmpeg's profile numbers: High.
constexpr int VaapiHighProfile = 100;

// x264's frame threads for the canvas of this moment (media/ThreadChoice.h says why).
void SetX264Threads(obs_data_t *settings)
{
    // Without a running libobs video there is no canvas size to go by, and x264opts stays unset.
    if (obs_video_info canvas{}; obs_get_video_info(&canvas)) {
        obs_data_set_string(settings, "x264opts",
                            X264ThreadOptions(canvas.output_width, canvas.output_height, UsableProcessors()).c_str());
    }
}

} // namespace

// Starts with x264, so hardware is first tried in Choose, not here.
EncoderSet::EncoderSet(HardwareEncoding hardware, obs_service_t *service) : hardware(hardware), service(service)
{
    MakeVideo(X264EncoderId);
    audio = ObsEncoder::Adopt(obs_audio_encoder_create("ffmpeg_aac", "VeskLive.AudioEncoder", nullptr, 0, nullptr));
    if (audio) {
        obs_encoder_set_audio(audio.Get(), obs_get_audio());
    }
    // The call inside MakeVideo came before audio existed and did nothing; this one has both
    // encoders.
    ApplyServiceLimits();
}

// Only records the choice; the next Choose acts on it. Clearing fallbackSaid lets the same
// fallback line be returned once more.
void EncoderSet::SetChoice(VideoEncoderChoice chosen)
{
    choice = chosen;
    fallbackSaid.clear();
}

std::optional<QString> EncoderSet::Choose()
{
    std::optional<QString> line;
    if (!video || !obs_encoder_active(video.Get())) {
        for (const std::string &id : VideoEncodersToTry(choice, hardware)) {
            // An encoder that already matches is kept as it is. With a list of VAAPI then x264
            // while x264 is held, a failed VAAPI sets hardware.failed, and x264 then matches
            // without being made again.
            if (id == videoId || MakeVideo(id)) {
                break;
            }
            if (id == VaapiEncoderId) {
                hardware.failed = true;
            }
        }
        if (videoId == X264EncoderId && FallbackIsNews(choice, hardware)) {
            const QString text = hardware.failed
                                     ? QStringLiteral("硬件编码器出错，已改用软件编码（x264）")
                                     : QStringLiteral("没有可用的硬件编码器（VAAPI），已改用软件编码（x264）");
            if (text != fallbackSaid) {
                fallbackSaid = text;
                line = text;
            }
        }
    }
    // A video reset (a new preset) replaces libobs's video; idle encoders follow it.
    if (video && !obs_encoder_active(video.Get())) {
        obs_encoder_set_video(video.Get(), obs_get_video());
    }
    if (audio && !obs_encoder_active(audio.Get())) {
        obs_encoder_set_audio(audio.Get(), obs_get_audio());
    }
    return line;
}

// When it returns false, line is left untouched. Choose swaps only an idle encoder, so the outputs
// using the hardware one must have stopped before this call.
bool EncoderSet::GiveUpHardware(const QString &why, std::optional<QString> *line)
{
    if (videoId != VaapiEncoderId) {
        return false;
    }
    platform::WriteDebugLine("the hardware encoder failed: " + why.toStdString());
    hardware.failed = true;
    *line = Choose();
    return true;
}

void EncoderSet::ApplySettings(uint32_t videoBitrateKbps)
{
    // Kept even if no encoder exists, because MakeVideo takes its bitrate from here.
    presetBitrateKbps = videoBitrateKbps;
    if (const ObsData settings(obs_data_create()); settings && video) {
        obs_data_set_int(settings.Get(), "bitrate", videoBitrateKbps);
        if (videoId == X264EncoderId && !obs_encoder_active(video.Get())) {
            SetX264Threads(settings.Get()); // the canvas may have changed; taken at the next start
        }
        // An output that joins the running encoder (a broadcast that connects after the automatic
        // recording has started it) waits for the next keyframe: x264's own interval of 250 frames
        // left the first ten seconds of every such broadcast empty.
        obs_data_set_int(settings.Get(), "keyint_sec", KeyframeIntervalSeconds);
        obs_encoder_update(video.Get(), settings.Get());
    }
    if (const ObsData settings(obs_data_create()); settings && audio) {
        obs_data_set_int(settings.Get(), "bitrate", AudioBitrateKbps);
        obs_encoder_update(audio.Get(), settings.Get());
    }
    ApplyServiceLimits();
}

// Compares the encoder's present setting with the preset: 4000 against a preset of 6000 gives
// true, 6000 gives false. Before a preset is set there is nothing to compare with, hence false.
bool EncoderSet::BitrateLowered() const
{
    if (!video || presetBitrateKbps == 0) {
        return false;
    }
    const ObsData settings(obs_encoder_get_settings(video.Get()));
    return settings && obs_data_get_int(settings.Get(), "bitrate") < static_cast<long long>(presetBitrateKbps);
}

// Updates the bitrate key alone, and only when it is below the preset.
void EncoderSet::RestoreBitrate()
{
    if (video && presetBitrateKbps > 0 && BitrateLowered()) {
        if (const ObsData settings(obs_data_create()); settings) {
            obs_data_set_int(settings.Get(), "bitrate", presetBitrateKbps);
            obs_encoder_update(video.Get(), settings.Get());
        }
    }
}

// The heap handles are deliberately never deleted, so destroying this set no longer releases
// encoders that an output may still be using.
void EncoderSet::LeaveToProcessEnd()
{
    new ObsEncoder(std::move(video));
    new ObsEncoder(std::move(audio));
}

// The members change only after creation has succeeded, so a failure leaves the former encoder and
// its id in place. Assigning video drops the former handle; callers must make sure it is idle.
bool EncoderSet::MakeVideo(const std::string &id)
{
    const ObsData settings(obs_data_create());
    obs_data_set_int(settings.Get(), "bitrate", presetBitrateKbps > 0 ? presetBitrateKbps : 2000);
    obs_data_set_int(settings.Get(), "keyint_sec", KeyframeIntervalSeconds);
    if (id == X264EncoderId) {
        SetX264Threads(settings.Get());
    }
    if (id == VaapiEncoderId) {
        // As x264 here: constant bitrate, the High profile.
        obs_data_set_string(settings.Get(), "vaapi_device", platform::RenderNode().c_str());
        obs_data_set_string(settings.Get(), "rate_control", "CBR");
        obs_data_set_int(settings.Get(), "profile", VaapiHighProfile);
    }
    ObsEncoder made =
        ObsEncoder::Adopt(obs_video_encoder_create(id.c_str(), "VeskLive.VideoEncoder", settings.Get(), nullptr));
    if (!made) {
        return false;
    }
    video = std::move(made);
    videoId = id;
    obs_encoder_set_video(video.Get(), obs_get_video());
    ApplyServiceLimits();
    platform::WriteDebugLine("video encoder: " + id);
    return true;
}

// Touches none of the set's state: the caller owns the result, and neither the service limits nor
// later ApplySettings calls reach it.
ObsEncoder EncoderSet::MakeX264For(video_t *mix, uint32_t bitrateKbps)
{
    const ObsData settings(obs_data_create());
    obs_data_set_int(settings.Get(), "bitrate", bitrateKbps > 0 ? bitrateKbps : 2000);
    obs_data_set_int(settings.Get(), "keyint_sec", KeyframeIntervalSeconds);
    SetX264Threads(settings.Get()); // the mix has the canvas's pixels, turned
    ObsEncoder made = ObsEncoder::Adopt(
        obs_video_encoder_create(X264EncoderId, "VeskLive.SecondVideoEncoder", settings.Get(), nullptr));
    if (made) {
        obs_encoder_set_video(made.Get(), mix);
    }
    return made;
}

void EncoderSet::ApplyServiceLimits()
{
    // Needs the service and both encoders, otherwise it does nothing. libobs hands out each
    // encoder's own settings object, so limits the service writes there land in the encoder.
    if (service != nullptr && video && audio) {
        const ObsData videoSettings(obs_encoder_get_settings(video.Get()));
        const ObsData audioSettings(obs_encoder_get_settings(audio.Get()));
        obs_service_apply_encoder_settings(service, videoSettings.Get(), audioSettings.Get());
    }
}
