#pragma once

#include "media/ObsHandles.h"
#include "platform/Guarded.h"

#include <obs-module.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// One picture of a source: rows of width × 4 bytes in the given format.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    gs_color_format format = GS_BGRA;
    bool premultiplied = false; // colours already multiplied by alpha
    std::vector<uint8_t> pixels;
};

// What a source of our own shows: pictures made on any thread, drawn by libobs's graphics thread.
// The newest picture becomes the texture the next time the source is drawn; an empty one shows
// nothing.
class SourcePicture {
public:
    void Set(Picture picture);
    uint32_t Width() const { return width; }
    uint32_t Height() const { return height; }
    // Inside the source's video_render, with the effect libobs hands it.
    void Draw(gs_effect_t *effect);

private:
    std::mutex mutex;
    Picture pending;
    bool changed = false;
    std::atomic<uint32_t> width{0};
    std::atomic<uint32_t> height{0};
    GsTexture texture;          // graphics thread only
    bool premultiplied = false; // of the texture; graphics thread only
};

// The callbacks every source kind of our own shares: its Data is made from the libobs source and
// then given the settings, takes new settings with Update, and shows its member picture.
template <typename Data> void SetPictureSourceCallbacks(obs_source_info &info)
{
    // libobs calls these from its threads: nothing thrown may leave them.
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_VIDEO;
    info.create = [](obs_data_t *settings, obs_source_t *source) -> void * {
        return platform::Guarded("a source's creation", [&]() -> void * {
            auto data = std::make_unique<Data>(source);
            data->Update(settings);
            return data.release();
        });
    };
    info.destroy = [](void *data) {
        platform::Guarded("a source's removal", [data] { delete static_cast<Data *>(data); });
    };
    info.update = [](void *data, obs_data_t *settings) {
        platform::Guarded("a source's update", [&] { static_cast<Data *>(data)->Update(settings); });
    };
    info.get_width = [](void *data) { return static_cast<Data *>(data)->picture.Width(); };
    info.get_height = [](void *data) { return static_cast<Data *>(data)->picture.Height(); };
    info.video_render = [](void *data, gs_effect_t *effect) {
        platform::Guarded("a source's drawing", [&] { static_cast<Data *>(data)->picture.Draw(effect); });
    };
}
