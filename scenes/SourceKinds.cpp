/*
 * Ties each source kind to its name word and libobs id, and works the kind of an existing source
 * back out. One flag picks between an X11 table and a portal table, and it is read afresh on each
 * call, so ids, cursor key and recognition switch together. It has to be set before sources exist:
 * a screen or window capture made under one table is not recognised under the other.
 */
#include "scenes/SourceKinds.h"

#include "media/ObsHandles.h"
#include "sources/ApplicationAudioSource.h"
#include "sources/TextSource.h"
#include "sources/WindowCaptureSource.h"

#include <obs.h>

#include <string>

namespace {

bool portalCaptures = false;

// The kind table with the source kinds that capture screens and windows.
std::array<SourceKindInfo, SourceKindCount> KindTable(const char *screenCapture, const char *windowCapture)
{
    // Rows stand in the enum's order, because SourceKindInfoOf uses the kind's number as the
    // index. Ids may repeat (Video and NetworkStream, ScreenRegion and FullScreen, Window and
    // Game), so an id alone does not always give the kind.
    return {{
        {SourceKind::Camera, "摄像头", "v4l2_input"},
        {SourceKind::Image, "图像", "image_source"},
        {SourceKind::Video, "视频", "ffmpeg_source"},
        {SourceKind::Text, "文本", TextSourceId},
        {SourceKind::ScreenRegion, "截屏", screenCapture},
        {SourceKind::Window, "窗口", windowCapture},
        {SourceKind::FullScreen, "全屏", screenCapture},
        {SourceKind::NetworkStream, "网络视频源", "ffmpeg_source"},
        {SourceKind::Game, "游戏", windowCapture},
        {SourceKind::ApplicationAudio, "应用音频", ApplicationAudioSourceId},
    }};
}

} // namespace

void UsePortalCaptures(bool use)
{
    portalCaptures = use;
}

bool UsesPortalCaptures()
{
    return portalCaptures;
}

const std::array<SourceKindInfo, SourceKindCount> &SourceKindTable()
{
    // Both tables are static and built once, so a reference handed out stays valid even if the
    // flag changes later.
    static const std::array<SourceKindInfo, SourceKindCount> x11 = KindTable("xshm_input", WindowCaptureSourceId);
    // In a Wayland session the desktop portal shares a monitor or a window through PipeWire.
    static const std::array<SourceKindInfo, SourceKindCount> portal =
        KindTable(PortalMonitorCaptureId, PortalWindowCaptureId);
    return portalCaptures ? portal : x11;
}

const char *CaptureCursorKey()
{
    return portalCaptures ? SourceKeys::PortalCaptureCursor : SourceKeys::CaptureCursor;
}

const SourceKindInfo &SourceKindInfoOf(SourceKind kind)
{
    return SourceKindTable()[static_cast<size_t>(kind)];
}

std::optional<SourceKind> SourceKindOf(obs_source_t *source)
{
    if (source == nullptr) {
        return std::nullopt;
    }
    const char *id = obs_source_get_id(source);
    const ObsData settings(obs_source_get_settings(source));
    if (id == nullptr || obs_data_get_bool(settings.Get(), SourceKeys::IsWatermark)) {
        return std::nullopt;
    }
    const std::string kindId(id);
    // Kinds that share an id are settled before the table search, which stops at the first
    // matching row: an "ffmpeg_source" would come out as Video there even for a network stream.
    if (kindId == SourceKindInfoOf(SourceKind::Video).sourceId) {
        return obs_data_get_bool(settings.Get(), SourceKeys::IsLocalFile) ? SourceKind::Video
                                                                          : SourceKind::NetworkStream;
    }
    if (kindId == SourceKindInfoOf(SourceKind::Window).sourceId) {
        // Only the presence of an explicitly set value counts: any stored mode makes it a Game,
        // while a default value does not.
        return obs_data_has_user_value(settings.Get(), SourceKeys::CaptureMode) ? SourceKind::Game : SourceKind::Window;
    }
    if (kindId == SourceKindInfoOf(SourceKind::FullScreen).sourceId) {
        // The crop filter is found by name: a source called "A" is a ScreenRegion only if it has a
        // filter called "A Filter". The two names have to change together.
        const ObsSource crop = ObsSource::Adopt(
            obs_source_get_filter_by_name(source, (std::string(obs_source_get_name(source)) + " Filter").c_str()));
        return crop ? SourceKind::ScreenRegion : SourceKind::FullScreen;
    }
    for (const SourceKindInfo &info : SourceKindTable()) {
        if (kindId == info.sourceId) {
            return info.kind;
        }
    }
    return std::nullopt;
}
