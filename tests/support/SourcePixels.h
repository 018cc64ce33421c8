#pragma once

#include <QImage>

#include <obs.h>

#include <cstring>

// Draws a source with its filters at its own size, as the programme would show it at scale 1, and
// reads the picture back; a null image when the source has no size yet.
inline QImage SourcePixels(obs_source_t *source)
{
    const uint32_t width = obs_source_get_width(source);
    const uint32_t height = obs_source_get_height(source);
    if (width == 0 || height == 0) {
        return {};
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    obs_enter_graphics();
    gs_texrender_t *render = gs_texrender_create(GS_BGRA, GS_ZS_NONE);
    gs_stagesurf_t *stage = gs_stagesurface_create(width, height, GS_BGRA);
    if (gs_texrender_begin(render, width, height)) {
        vec4 clear;
        vec4_zero(&clear);
        gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
        gs_ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -100.0f, 100.0f);
        obs_source_video_render(source);
        gs_texrender_end(render);
        gs_stage_texture(stage, gs_texrender_get_texture(render));
        uint8_t *data = nullptr;
        uint32_t lineSize = 0;
        if (gs_stagesurface_map(stage, &data, &lineSize)) {
            for (uint32_t y = 0; y < height; ++y) {
                std::memcpy(image.scanLine(static_cast<int>(y)), data + size_t{y} * lineSize, size_t{width} * 4);
            }
            gs_stagesurface_unmap(stage);
        }
    }
    gs_stagesurface_destroy(stage);
    gs_texrender_destroy(render);
    obs_leave_graphics();
    return image;
}
