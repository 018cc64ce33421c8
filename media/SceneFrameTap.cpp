/*
 * Renders a scene off screen on libobs's graphics thread, copies the result to memory the
 * processor can read and lends it to the receiver. Open registers the callback; each frame then
 * passes through Draw to DrawPicture, which asks the receiver before doing any work. The textures
 * are made at the first picture, outlive Close and serve again after another Open.
 */
#include "media/SceneFrameTap.h"

#include "platform/Guarded.h"

#include <obs.h>
#include <util/platform.h>

SceneFrameTap::SceneFrameTap(ObsSource scene, Receiver receiver)
    : scene(std::move(scene)), receiver(std::move(receiver))
{
}

SceneFrameTap::~SceneFrameTap()
{
    // The callback uses the textures, so it has to be gone before they are destroyed.
    Close();
    ReleaseTextures();
}

void SceneFrameTap::Open()
{
    if (open || !obs_initialized() || !scene) {
        return;
    }
    obs_add_main_render_callback(&SceneFrameTap::Draw, this);
    open = true;
}

void SceneFrameTap::Close()
{
    if (open && obs_initialized()) {
        obs_remove_main_render_callback(&SceneFrameTap::Draw, this); // waits for a picture being drawn
    }
    open = false;
}

void SceneFrameTap::ReleaseTextures()
{
    if ((texture == nullptr && staging == nullptr) || !obs_initialized()) {
        return;
    }
    obs_enter_graphics();
    gs_texrender_destroy(texture);
    gs_stagesurface_destroy(staging);
    obs_leave_graphics();
    texture = nullptr;
    staging = nullptr;
}

// libobs's graphics thread, before the programme is drawn into its texture.
void SceneFrameTap::Draw(void *data, uint32_t canvasWidth, uint32_t canvasHeight)
{
    auto *tap = static_cast<SceneFrameTap *>(data);
    platform::Guarded("a scene's picture", [&] { tap->DrawPicture(canvasWidth, canvasHeight); });
}

void SceneFrameTap::DrawPicture(uint32_t canvasWidth, uint32_t canvasHeight)
{
    const auto [width, height] = receiver.size();
    // The receiver's due is asked last, so only when both sizes are usable.
    if (width == 0 || height == 0 || canvasWidth == 0 || canvasHeight == 0 || !receiver.due(os_gettime_ns())) {
        return;
    }
    if (texture == nullptr) {
        texture = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
    }
    // A staging surface has a fixed size, while the texture takes its size at each begin.
    if (staging == nullptr || stagingWidth != width || stagingHeight != height) {
        gs_stagesurface_destroy(staging);
        staging = gs_stagesurface_create(width, height, GS_RGBA);
        stagingWidth = width;
        stagingHeight = height;
    }
    if (texture == nullptr || staging == nullptr) {
        return;
    }
    // Without the reset, gs_texrender_begin refuses to draw a second time.
    gs_texrender_reset(texture);
    if (!gs_texrender_begin(texture, width, height)) {
        return;
    }
    vec4 black;
    vec4_zero(&black);
    black.w = 1.0f;
    gs_clear(GS_CLEAR_COLOR, &black, 0.0f, 0);
    // The projection covers the whole canvas whatever the picture's size: a 1920x1080 canvas drawn
    // at 640x360 shrinks to a third.
    gs_ortho(0.0f, static_cast<float>(canvasWidth), 0.0f, static_cast<float>(canvasHeight), -100.0f, 100.0f);
    obs_source_video_render(scene.Get());
    gs_texrender_end(texture);

    gs_stage_texture(staging, gs_texrender_get_texture(texture));
    uint8_t *bytes = nullptr;
    uint32_t lineSize = 0;
    if (gs_stagesurface_map(staging, &bytes, &lineSize)) {
        // The bytes are valid only until the unmap, so the receiver must copy what it keeps. Rows
        // start lineSize bytes apart, which can exceed width * 4.
        receiver.take({bytes, lineSize, width, height});
        gs_stagesurface_unmap(staging);
    }
}
