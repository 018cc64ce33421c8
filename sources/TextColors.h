#pragma once

#include <QColor>
#include <QFont>

#include <cstdint>

// A text source keeps a colour as red | green << 8 | blue << 16 and its opacity as a percentage;
// the font's style as flags.
struct StoredColor {
    int64_t color = 0;
    int64_t opacity = 100;
};

// The colour shown: alpha = opacity × 255 / 100 (opacity taken within 0-100).
QColor ShownColor(StoredColor stored);
// What a picked colour stores: opacity = alpha × 100 / 255.
StoredColor StoredColorOf(const QColor &color);

// Font flags as stored: 1 bold, 2 italic, 4 underline, 8 strike-out.
int64_t FontFlagsOf(const QFont &font);
void ApplyFontFlags(QFont &font, int64_t flags);
