/*
 * Implements a libobs source that draws text. Update turns the settings into a TextStyle, renders
 * it to an image and leaves that under the mutex; Render uploads the waiting image as a texture at
 * the next draw and then draws the texture until another image arrives. The size is kept in
 * atomics, so libobs can ask for it without the lock.
 */
#include "broadcast/TextSource.h"

#include "broadcast/ObsHandles.h"

#include <obs-module.h>
#include <obs.h>

#include <atomic>
#include <mutex>

namespace {

// One text source. Settings arrive on any thread and are laid out there; the graphics thread
// turns the newest image into a texture when it next draws.
struct TextSourceData {
    std::mutex mutex;
    QImage pending;
    bool changed = false;
    gs_texture_t *texture = nullptr; // graphics thread only
    std::atomic<uint32_t> width{0};
    std::atomic<uint32_t> height{0};

    void Update(obs_data_t *settings)
    {
        // The layout runs before the lock is taken, so a slow one does not hold up the graphics
        // thread.
        QImage image = RenderTextImage(TextStyleOf(settings));
        const std::lock_guard lock(mutex);
        // The size changes at once but the texture only at the next draw, so for a moment the two
        // can differ.
        width = static_cast<uint32_t>(image.width());
        height = static_cast<uint32_t>(image.height());
        pending = std::move(image);
        changed = true;
    }

    void Render(gs_effect_t *effect)
    {
        {
            const std::lock_guard lock(mutex);
            // When several updates come between two draws, only the last image is uploaded, since
            // each one replaces pending.
            if (changed) {
                if (texture != nullptr) {
                    gs_texture_destroy(texture);
                    texture = nullptr;
                }
                // A null image leaves no texture, and the method returns below without drawing.
                if (!pending.isNull()) {
                    const uint8_t *bits = pending.constBits();
                    texture = gs_texture_create(static_cast<uint32_t>(pending.width()),
                                                static_cast<uint32_t>(pending.height()), GS_BGRA, 1, &bits, 0);
                }
                // The texture has its own copy of the pixels, so the image's memory can be
                // released.
                pending = QImage();
                changed = false;
            }
        }
        if (texture == nullptr) {
            return;
        }
        // The image holds premultiplied colours.
        gs_blend_state_push();
        // The source factor is one because alpha is already multiplied into the colours. White at
        // half opacity is stored as 0.5 and over black gives 0.5; multiplying by alpha again would
        // give 0.25 and darken soft edges.
        gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
        gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), texture);
        gs_draw_sprite(texture, 0, gs_texture_get_width(texture), gs_texture_get_height(texture));
        // Restores the blending that was set before, so that whatever is drawn next is not
        // affected.
        gs_blend_state_pop();
    }

    ~TextSourceData()
    {
        // Textures may only be destroyed inside the graphics context, which the thread deleting
        // the source need not hold. Without a texture there is no reason to enter it.
        if (texture != nullptr) {
            obs_enter_graphics();
            gs_texture_destroy(texture);
            obs_leave_graphics();
        }
    }
};

TextSourceData *Data(void *data) { return static_cast<TextSourceData *>(data); }

// These values apply where the settings hold none. text, outline and vertical get no default, so
// libobs reads them as an empty string and false.
void Defaults(obs_data_t *settings)
{
    const ObsData font(obs_data_create());
    obs_data_set_default_string(font.Get(), "face", "Microsoft YaHei");
    obs_data_set_default_string(font.Get(), "style", "Regular");
    obs_data_set_default_int(font.Get(), "size", 36);
    obs_data_set_default_int(font.Get(), "flags", 0);
    // settings takes its own reference to the font object, so the local handle can let go of its
    // own.
    obs_data_set_default_obj(settings, "font", font.Get());
    obs_data_set_default_int(settings, "color", 0xFFFFFF);
    obs_data_set_default_int(settings, "opacity", 100);
    obs_data_set_default_int(settings, "outline_size", 2);
    obs_data_set_default_int(settings, "outline_color", 0x000000);
    obs_data_set_default_int(settings, "outline_opacity", 100);
}

// The keys have to match those TextStyleOf reads, or a control would have no effect. The caller
// owns the returned list.
obs_properties_t *Properties(void *)
{
    obs_properties_t *properties = obs_properties_create();
    obs_properties_add_text(properties, "text", "Text", OBS_TEXT_MULTILINE);
    obs_properties_add_font(properties, "font", "Font");
    obs_properties_add_color(properties, "color", "Color");
    obs_properties_add_int_slider(properties, "opacity", "Opacity", 0, 100, 1);
    obs_properties_add_bool(properties, "outline", "Outline");
    obs_properties_add_int(properties, "outline_size", "Outline size", 0, 99, 1);
    obs_properties_add_color(properties, "outline_color", "Outline color");
    obs_properties_add_int_slider(properties, "outline_opacity", "Outline opacity", 0, 100, 1);
    obs_properties_add_bool(properties, "vertical", "Vertical");
    return properties;
}

} // namespace

TextStyle TextStyleOf(obs_data_t *settings)
{
    TextStyle style;
    style.text = QString::fromUtf8(obs_data_get_string(settings, "text"));
    // obs_data_get_obj returns a new reference, which the handle holds for this block. Without a
    // font object the style keeps its initial face, style, size and flags.
    if (const ObsData font(obs_data_get_obj(settings, "font")); font) {
        style.face = QString::fromUtf8(obs_data_get_string(font.Get(), "face"));
        style.style = QString::fromUtf8(obs_data_get_string(font.Get(), "style"));
        style.size = static_cast<int>(obs_data_get_int(font.Get(), "size"));
        style.flags = obs_data_get_int(font.Get(), "flags");
    }
    // The mask keeps the three colour bytes and drops the top one, so 0xFF336699 becomes 0x336699;
    // opacity is a setting of its own.
    style.color = static_cast<uint32_t>(obs_data_get_int(settings, "color")) & 0xFFFFFFu;
    style.opacity = static_cast<int>(obs_data_get_int(settings, "opacity"));
    style.outline = obs_data_get_bool(settings, "outline");
    style.outlineSize = static_cast<int>(obs_data_get_int(settings, "outline_size"));
    style.outlineColor = static_cast<uint32_t>(obs_data_get_int(settings, "outline_color")) & 0xFFFFFFu;
    style.outlineOpacity = static_cast<int>(obs_data_get_int(settings, "outline_opacity"));
    style.vertical = obs_data_get_bool(settings, "vertical");
    return style;
}

void RegisterTextSource()
{
    obs_source_info info{};
    info.id = TextSourceId;
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_VIDEO;
    info.get_name = [](void *) { return "VeskLive Text"; };
    info.create = [](obs_data_t *settings, obs_source_t *) -> void * {
        auto *data = new TextSourceData;
        // The first layout is done before libobs gets the pointer, so the size is known ahead of
        // the first draw.
        data->Update(settings);
        return data;
    };
    info.destroy = [](void *data) { delete Data(data); };
    info.update = [](void *data, obs_data_t *settings) { Data(data)->Update(settings); };
    info.get_width = [](void *data) { return Data(data)->width.load(); };
    info.get_height = [](void *data) { return Data(data)->height.load(); };
    info.get_defaults = Defaults;
    info.get_properties = Properties;
    info.video_render = [](void *data, gs_effect_t *effect) { Data(data)->Render(effect); };
    info.icon_type = OBS_ICON_TYPE_TEXT;
    obs_register_source(&info);
}
