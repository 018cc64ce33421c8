/*
 * Renders a source into an off-screen texture, copies that to a staging surface the CPU can read,
 * and from there into a QImage. HasPicture then samples such an image for a pixel that is not
 * fully transparent.
 */
#include "scenes/SourceSnapshot.h"

#include "media/ObsHandles.h"

#include <obs.h>

#include <algorithm>
#include <cstring>

QImage SourceSnapshot(obs_source_t *source)
{
    const uint32_t width = obs_source_get_width(source);
    const uint32_t height = obs_source_get_height(source);
    if (width == 0 || height == 0) {
        return {};
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    // If rendering or mapping fails, the image stays transparent and HasPicture gives false.
    image.fill(Qt::transparent);
    obs_enter_graphics();
    {
        const GsTexRender render(gs_texrender_create(GS_BGRA, GS_ZS_NONE));
        const GsStageSurface stage(gs_stagesurface_create(width, height, GS_BGRA));
        if (render && stage && gs_texrender_begin(render.Get(), width, height)) {
            vec4 clear;
            vec4_zero(&clear);
            gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
            gs_ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -100.0f, 100.0f);
            obs_source_video_render(source);
            gs_texrender_end(render.Get());
            gs_stage_texture(stage.Get(), gs_texrender_get_texture(render.Get()));
            uint8_t *data = nullptr;
            uint32_t lineSize = 0;
            if (gs_stagesurface_map(stage.Get(), &data, &lineSize)) {
                for (uint32_t y = 0; y < height; ++y) {
                    // Copied row by row because a mapped row may be padded: lineSize can exceed
                    // width times 4.
                    std::memcpy(image.scanLine(static_cast<int>(y)), data + size_t{y} * lineSize, size_t{width} * 4);
                }
                gs_stagesurface_unmap(stage.Get());
            }
        }
    } // both go while the context is still entered
    obs_leave_graphics();
    return image;
}

bool HasPicture(const QImage &snapshot)
{
    // Samples a coarse grid: 1920 by 1080 gives steps of 120 and 67. The minimum of 1 keeps the
    // loops advancing on images under 16 pixels; a null image skips them and gives false.
    const int stepX = std::max(1, snapshot.width() / 16);
    const int stepY = std::max(1, snapshot.height() / 16);
    for (int y = 0; y < snapshot.height(); y += stepY) {
        for (int x = 0; x < snapshot.width(); x += stepX) {
            if (qAlpha(snapshot.pixel(x, y)) != 0) {
                return true;
            }
        }
    }
    return false;
}
