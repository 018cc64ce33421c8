#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

// Everything a text source shows, as its settings hold it. Colours keep red in bits 0-7, green in
// 8-15 and blue in 16-23; opacities are percentages.
struct TextStyle {
    QString text;
    QString face;
    QString style;
    int size = 36;     // pixels
    int64_t flags = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
    uint32_t color = 0xFFFFFF;
    int opacity = 100;
    bool outline = false;
    int outlineSize = 0;
    uint32_t outlineColor = 0;
    int outlineOpacity = 100;
    bool vertical = false;
};

// The text laid out and painted into a premultiplied ARGB image just big enough for it (outline
// included). Vertical text runs top to bottom, its lines as columns from right to left. Empty text
// gives a null image.
QImage RenderTextImage(const TextStyle &style);
