/*
 * Gathers the whole text into one vector path, horizontal or vertical, and measures it on the way;
 * the image is that size plus a margin for the outline on each side. The path knows nothing of the
 * margin, so both painters shift by it before drawing. The outline, when there is one, is painted
 * first and the letters are filled over it.
 */
#include "sources/TextImage.h"

#include "sources/TextColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QStringList>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

QFont FontOf(const TextStyle &style)
{
    QFont font(style.face);
    if (!style.style.isEmpty()) {
        font.setStyleName(style.style);
    }
    // QFont refuses a pixel size of 0 or less.
    font.setPixelSize(std::max(1, style.size));
    ApplyFontFlags(font, style.flags);
    return font;
}

// The characters of a line as the reader sees them (a base letter with its marks, an emoji).
QStringList Graphemes(const QString &line)
{
    QStringList graphemes;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    qsizetype start = 0;
    // Each boundary closes the piece begun at the one before; an empty line gives an empty list.
    while (finder.toNextBoundary() != -1) {
        graphemes.append(line.mid(start, finder.position() - start));
        start = finder.position();
    }
    return graphemes;
}

} // namespace

QImage RenderTextImage(const TextStyle &style)
{
    QString text = style.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.isEmpty()) {
        return {};
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QFont font = FontOf(style);
    const QFontMetricsF metrics(font);
    const double lineHeight = std::ceil(metrics.height());

    QPainterPath path;
    double width = 0, height = 0;
    if (!style.vertical) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            path.addText(0, static_cast<double>(i) * lineHeight + metrics.ascent(), font, lines[i]);
            width = std::max(width, metrics.horizontalAdvance(lines[i]));
        }
        height = static_cast<double>(lines.size()) * lineHeight;
    } else {
        std::vector<QStringList> columns;
        double columnWidth = 0;
        size_t longest = 0;
        for (const QString &line : lines) {
            columns.push_back(Graphemes(line));
            longest = std::max(longest, static_cast<size_t>(columns.back().size()));
            for (const QString &grapheme : columns.back()) {
                columnWidth = std::max(columnWidth, metrics.horizontalAdvance(grapheme));
            }
        }
        // The average width keeps columns from vanishing when no line has a character.
        columnWidth = std::ceil(std::max(columnWidth, metrics.averageCharWidth()));
        for (size_t column = 0; column < columns.size(); ++column) {
            // The first line goes rightmost: of 3 columns 30 wide, column 0 starts at 60 and
            // column 2 at 0.
            const double left = static_cast<double>(columns.size() - 1 - column) * columnWidth;
            for (qsizetype row = 0; row < columns[column].size(); ++row) {
                const QString &grapheme = columns[column][row];
                const double x = left + (columnWidth - metrics.horizontalAdvance(grapheme)) / 2;
                path.addText(x, static_cast<double>(row) * lineHeight + metrics.ascent(), font, grapheme);
            }
        }
        width = static_cast<double>(columns.size()) * columnWidth;
        height = static_cast<double>(std::max<size_t>(longest, 1)) * lineHeight;
    }

    const int margin = style.outline ? std::max(0, style.outlineSize) : 0;
    const int imageWidth = static_cast<int>(std::ceil(width)) + 2 * margin;
    const int imageHeight = static_cast<int>(std::ceil(height)) + 2 * margin;
    // Without a margin, horizontal text made of line breaks alone has width 0 and ends here.
    if (imageWidth <= 0 || imageHeight <= 0) {
        return {};
    }
    QImage image(imageWidth, imageHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (margin > 0) {
        // Only the ring outside the letters, so a see-through text does not show the outline inside:
        // the stroke is drawn on a layer of its own and the letters are cut out of it pixel by pixel
        // (path unions and subtractions grow far faster than the text).
        QImage ring(image.size(), QImage::Format_ARGB32_Premultiplied);
        ring.fill(Qt::transparent);
        QPainter ringPainter(&ring);
        ringPainter.setRenderHint(QPainter::Antialiasing);
        ringPainter.translate(margin, margin);
        QPen pen(ShownColor({style.outlineColor, style.outlineOpacity}));
        // A stroke lies half inside the edge, so twice the margin leaves a full margin outside: 6
        // for an outline of 3.
        pen.setWidthF(2.0 * margin);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        ringPainter.strokePath(path, pen);
        // From here painting erases by the alpha of what is painted; the black itself never shows.
        ringPainter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        ringPainter.fillPath(path, Qt::black);
        // Painting must end before the image under the painter is moved.
        ringPainter.end();
        image = std::move(ring);
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(margin, margin);
    painter.fillPath(path, ShownColor({style.color, style.opacity}));
    return image;
}
