#pragma once

#include "media/ObsHandles.h"
#include "sources/TextImage.h"

using obs_data_t = struct obs_data;

// The program's own libobs text source: text, font, colour, opacity, an outline with its own
// colour, opacity and width, and vertical layout, laid out with Qt whenever its settings change.
constexpr const char *TextSourceId = "VeskLive.TextSource";

// The font of a text whose font was never picked.
constexpr const char *TextDefaultFace = "Microsoft YaHei";
constexpr const char *TextDefaultStyle = "Regular";
constexpr int TextDefaultSize = 36;

// Registers the kind with libobs; call once after libobs has started.
void RegisterTextSource();

// What a text source's settings ask for ("text", "font" {"face", "style", "size", "flags"},
// "color", "opacity", "outline", "outline_size", "outline_color", "outline_opacity", "vertical").
// A font without a size or face (as an older document may hold) gets the default's.
TextStyle TextStyleOf(obs_data_t *settings);

// The settings' font with every value written out (face, style, size, flags), the defaults where
// the settings hold none: stored this way, it reads back the same without the kind's defaults.
ObsData CompleteTextFont(obs_data_t *settings);
