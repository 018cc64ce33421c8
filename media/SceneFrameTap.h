#pragma once

#include "media/ObsHandles.h"

#include <cstdint>
#include <functional>

using gs_texrender_t = struct gs_texture_render;
using gs_stagesurf_t = struct gs_stage_surface;

// A scene drawn at a size of its own (a preview's picture), not the programme: while the tap is
// open, libobs's graphics thread draws the scene into a texture of that size whenever the
// receiver wants a picture, reads it back and hands it over as RGBA. libobs 29 gives no raw frames
// of a second mix, so this is what 导播模式's preview shows where libobs renders in software: it
// costs about what drawing the scene at the picture's size costs, and nothing while closed.
class SceneFrameTap {
public:
    struct Picture {
        const uint8_t *rgba;
        uint32_t lineSize;
        uint32_t width;
        uint32_t height;
    };
    struct Receiver {
        // The graphics thread asks at each frame (nanoseconds, libobs's clock) whether a picture
        // is due, and of which size (0 × 0: none).
        std::function<bool(uint64_t now)> due;
        std::function<std::pair<uint32_t, uint32_t>()> size;
        std::function<void(const Picture &picture)> take;
    };

    SceneFrameTap(ObsSource scene, Receiver receiver);
    ~SceneFrameTap();
    SceneFrameTap(const SceneFrameTap &) = delete;
    SceneFrameTap &operator=(const SceneFrameTap &) = delete;

    // Safe to call again; Close returns once no picture is being drawn.
    void Open();
    void Close();
    bool IsOpen() const { return open; }

private:
    static void Draw(void *data, uint32_t canvasWidth, uint32_t canvasHeight);
    void DrawPicture(uint32_t canvasWidth, uint32_t canvasHeight);
    void ReleaseTextures();

    ObsSource scene;
    Receiver receiver;
    bool open = false;
    // The graphics thread's.
    gs_texrender_t *texture = nullptr;
    gs_stagesurf_t *staging = nullptr;
    uint32_t stagingWidth = 0;
    uint32_t stagingHeight = 0;
};
