#pragma once

#include "broadcast/TextImage.h"

using obs_data_t = struct obs_data;

// The program's own libobs text source: text, font, colour, opacity, an outline with its own
// colour, opacity and width, and vertical layout, laid out with Qt whenever its settings change.
constexpr const char *TextSourceId = "VeskLive.TextSource";

// Registers the kind with libobs; call once after libobs has started.
void RegisterTextSource();

// What a text source's settings ask for ("text", "font" {"face", "style", "size", "flags"},
// "color", "opacity", "outline", "outline_size", "outline_color", "outline_opacity", "vertical").
TextStyle TextStyleOf(obs_data_t *settings);
