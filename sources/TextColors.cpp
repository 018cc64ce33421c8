/*
 * Translates colours and font styles between their stored numbers and Qt's types.
 */
#include "sources/TextColors.h"

#include <algorithm>

QColor ShownColor(StoredColor stored)
{
    QColor color;
    // Rounds down: opacity 50 gives 12750 / 100 = 127.
    const auto alpha = static_cast<uint32_t>(std::clamp<int64_t>(stored.opacity, 0, 100) * 255 / 100);
    const auto rgb = static_cast<uint32_t>(stored.color);
    // Qt keeps red in bits 16-23 and blue in 0-7, so the two trade places: stored 0x0000FF becomes
    // 0xFF0000, red in both.
    color.setRgba(alpha << 24 | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu));
    return color;
}

StoredColor StoredColorOf(const QColor &color)
{
    return {color.red() | color.green() << 8 | color.blue() << 16, color.alpha() * 100 / 255};
}

int64_t FontFlagsOf(const QFont &font)
{
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
}

void ApplyFontFlags(QFont &font, int64_t flags)
{
    font.setBold((flags & 1) != 0);
    font.setItalic((flags & 2) != 0);
    font.setUnderline((flags & 4) != 0);
    font.setStrikeOut((flags & 8) != 0);
}
