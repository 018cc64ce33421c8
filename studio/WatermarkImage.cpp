/*
 * Draws the SVG watermark from the program's resources, stretched to the given size on a
 * transparent picture, and saves it as a PNG.
 */
#include "studio/WatermarkImage.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

bool RenderWatermarkPng(const std::string &path, int width, int height)
{
    QSvgRenderer renderer(QStringLiteral(":/VeskLive/Watermark"));
    if (!renderer.isValid()) {
        return false;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, width, height));
    // The painter has to finish before the image is saved.
    painter.end();
    return image.save(QString::fromStdString(path), "PNG");
}
