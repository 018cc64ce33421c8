/*
 * Registers a text kind whose settings become a TextStyle and whose picture is rendered away from
 * libobs's callbacks. Update reads the settings on the calling thread and leaves the style in
 * pending; the worker takes it, lays it out with RenderTextImage and hands the bytes to picture,
 * which the shared callbacks draw. TextStyleOf reads the font through CompleteTextFont, so gaps in
 * a stored font are filled in one place.
 */
#include "sources/TextSource.h"

#include "media/ObsHandles.h"
#include "sources/SourcePicture.h"
#include "sources/SourceThread.h"

#include <obs-module.h>
#include <obs.h>

#include <optional>

namespace {

// One text source. libobs hands it new settings on its graphics thread inside its sources lock, so
// the text is laid out on a thread of the source's own: only the finished picture goes back.
// Settings that arrive while a layout runs wait, and only the newest is laid out next.
struct TextSourceData {
    explicit TextSourceData(obs_source_t *)
    {
        // Started in the body, once the members the thread reads exist.
        worker.Start([this] { Run(); });
    }

    SourcePicture picture;

    void Update(obs_data_t *settings)
    {
        // Settings are read here, before the lock, so the thread never touches libobs's object and
        // the lock is held for a move alone.
        TextStyle style = TextStyleOf(settings);
        worker.Change([&] { pending = std::move(style); });
    }

private:
    void Run()
    {
        TextStyle style;
        while (worker.Next([this] { return pending.has_value(); },
                           [&] {
                               style = std::move(*pending);
                               // A moved-from optional still has a value; without the reset the
                               // loop would lay out again at once.
                               pending.reset();
                           })) {
            const QImage image = RenderTextImage(style);
            Picture laidOut;
            // Empty text gives a null image: size 0, no bytes, and so a picture that shows
            // nothing.
            laidOut.width = static_cast<uint32_t>(image.width());
            laidOut.height = static_cast<uint32_t>(image.height());
            laidOut.premultiplied = true; // BGRA bytes of a premultiplied QImage
            // Copied in one run, as a 32-bit QImage has no gaps between rows; SourcePicture
            // uploads rows of width × 4.
            laidOut.pixels.assign(image.constBits(), image.constBits() + image.sizeInBytes());
            picture.Set(std::move(laidOut));
        }
    }

    std::optional<TextStyle> pending; // under the worker's lock
    SourceThread worker;              // last: stopped before the rest goes
};

void Defaults(obs_data_t *settings)
{
    const ObsData font(obs_data_create());
    obs_data_set_default_string(font.Get(), "face", TextDefaultFace);
    obs_data_set_default_string(font.Get(), "style", TextDefaultStyle);
    obs_data_set_default_int(font.Get(), "size", TextDefaultSize);
    obs_data_set_default_int(font.Get(), "flags", 0);
    // A stored font takes the place of this object as a whole, so keys it lacks get nothing from
    // here; CompleteTextFont fills them.
    obs_data_set_default_obj(settings, "font", font.Get());
    obs_data_set_default_int(settings, "color", 0xFFFFFF);
    obs_data_set_default_int(settings, "opacity", 100);
    obs_data_set_default_int(settings, "outline_size", 2);
    obs_data_set_default_int(settings, "outline_color", 0x000000);
    obs_data_set_default_int(settings, "outline_opacity", 100);
}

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
    const ObsData font = CompleteTextFont(settings);
    style.face = QString::fromUtf8(obs_data_get_string(font.Get(), "face"));
    style.style = QString::fromUtf8(obs_data_get_string(font.Get(), "style"));
    style.size = static_cast<int>(obs_data_get_int(font.Get(), "size"));
    style.flags = obs_data_get_int(font.Get(), "flags");
    // Keeps the 24 colour bits: 0xFF0000FF is read as 0x0000FF, red, as opacity has a setting of
    // its own.
    style.color = static_cast<uint32_t>(obs_data_get_int(settings, "color")) & 0xFFFFFFu;
    style.opacity = static_cast<int>(obs_data_get_int(settings, "opacity"));
    style.outline = obs_data_get_bool(settings, "outline");
    style.outlineSize = static_cast<int>(obs_data_get_int(settings, "outline_size"));
    style.outlineColor = static_cast<uint32_t>(obs_data_get_int(settings, "outline_color")) & 0xFFFFFFu;
    style.outlineOpacity = static_cast<int>(obs_data_get_int(settings, "outline_opacity"));
    style.vertical = obs_data_get_bool(settings, "vertical");
    return style;
}

ObsData CompleteTextFont(obs_data_t *settings)
{
    ObsData complete(obs_data_create());
    // Null settings, or settings without a font, leave this empty, and the values below are then
    // the fallbacks.
    const ObsData font(settings != nullptr ? obs_data_get_obj(settings, "font") : nullptr);
    const auto text = [&](const char *key, const char *fallback) {
        const char *value = font ? obs_data_get_string(font.Get(), key) : "";
        // A missing key reads as an empty string, so both count as unset.
        obs_data_set_string(complete.Get(), key, value[0] != '\0' ? value : fallback);
    };
    text("face", TextDefaultFace);
    text("style", TextDefaultStyle);
    const long long size = font ? obs_data_get_int(font.Get(), "size") : 0;
    // A size of 0 or below becomes 36; flags of 0 stand, as they mean a plain style.
    obs_data_set_int(complete.Get(), "size", size > 0 ? size : TextDefaultSize);
    obs_data_set_int(complete.Get(), "flags", font ? obs_data_get_int(font.Get(), "flags") : 0);
    return complete;
}

void RegisterTextSource()
{
    obs_source_info info{};
    info.id = TextSourceId;
    SetPictureSourceCallbacks<TextSourceData>(info);
    info.get_name = [](void *) { return "VeskLive Text"; };
    info.get_defaults = Defaults;
    info.get_properties = Properties;
    info.icon_type = OBS_ICON_TYPE_TEXT;
    // libobs copies the struct, so a local one is enough.
    obs_register_source(&info);
}
