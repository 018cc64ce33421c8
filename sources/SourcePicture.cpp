/*
 * Set leaves a picture and its size under the mutex; Draw turns the waiting one into a texture,
 * then draws that texture without the lock. Two calls of Set between draws cost one upload, as the
 * second replaces the first.
 */
#include "sources/SourcePicture.h"

void SourcePicture::Set(Picture picture)
{
    const std::lock_guard lock(mutex);
    // Read before the move below, which takes the pixels away.
    width = picture.pixels.empty() ? 0 : picture.width;
    height = picture.pixels.empty() ? 0 : picture.height;
    pending = std::move(picture);
    changed = true;
}

void SourcePicture::Draw(gs_effect_t *effect)
{
    {
        const std::lock_guard lock(mutex);
        if (changed) {
            changed = false;
            if (pending.pixels.empty()) {
                texture.Reset();
            } else {
                gs_texture_t *current = texture.Get();
                // While size and format stay alike, the texture is refilled in place.
                if (current == nullptr || gs_texture_get_width(current) != pending.width ||
                    gs_texture_get_height(current) != pending.height ||
                    gs_texture_get_color_format(current) != pending.format) {
                    texture.Reset(
                        gs_texture_create(pending.width, pending.height, pending.format, 1, nullptr, GS_DYNAMIC));
                }
                if (texture) {
                    gs_texture_set_image(texture.Get(), pending.pixels.data(), pending.width * 4, false);
                }
                premultiplied = pending.premultiplied;
            }
        }
    }
    if (!texture) {
        return;
    }
    gs_blend_state_push();
    if (premultiplied) {
        // The colours carry their alpha already; multiplying by it again would darken see-through
        // edges.
        gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
    }
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), texture.Get());
    gs_draw_sprite(texture.Get(), 0, gs_texture_get_width(texture.Get()), gs_texture_get_height(texture.Get()));
    gs_blend_state_pop();
}
