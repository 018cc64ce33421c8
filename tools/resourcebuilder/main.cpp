// Build-time helper for the resource bundle:
//   VeskResourceBuilder png <input.svg> <output.png> <width> <height>
//   VeskResourceBuilder stylesheets <output folder>
// The PNG pictures are rendered from our SVG artwork; the five style-sheet files are written from
// the shared style blocks (CRLF line ends), so each block keeps one wording.
#include "widgets/StyleBlocks.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

// Returns the exit code of the process: 0 when the PNG was saved, 1 when the SVG could not be read
// or the image not written.
int RenderPng(const QString &input, const QString &output, int width, int height)
{
    QSvgRenderer renderer(input);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(input));
        return 1;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so whatever the drawing leaves uncovered must be cleared
    // first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, width, height));
    // Ends the painting before the image is saved.
    painter.end();
    return image.save(output, "PNG") ? 0 : 1;
}

// Takes the text by value because it edits its copy. The text must come with bare line feeds,
// since a CRLF in it would end up with two carriage returns. False means that the file could not
// be opened or written.
bool WriteSheet(const QString &folder, const QString &name, QString text)
{
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QFile file(folder + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    // Offscreen lets the tool run on a build machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Six counts the program name, the mode and its four values. A size that is not a number
    // becomes 0.
    if (arguments.size() == 6 && arguments[1] == QLatin1String("png")) {
        return RenderPng(arguments[2], arguments[3], arguments[4].toInt(), arguments[5].toInt());
    }
    if (arguments.size() == 3 && arguments[1] == QLatin1String("stylesheets")) {
        const QString &folder = arguments[2];
        QDir().mkpath(folder);
        // The chain stops at the first sheet that fails; the later ones are then not written and
        // the exit code is 1.
        const bool written =
            WriteSheet(folder, QStringLiteral("ColorDialog.qss"), StyleBlocks::ColorDialogSheet()) &&
            WriteSheet(folder, QStringLiteral("FontDialog.qss"), StyleBlocks::FontDialogSheet()) &&
            WriteSheet(folder, QStringLiteral("SimpleContextMenu.qss"), StyleBlocks::SimpleContextMenuSheet()) &&
            WriteSheet(folder, QStringLiteral("SimpleContextMenuButton.qss"),
                       StyleBlocks::SimpleContextMenuButtonSheet()) &&
            WriteSheet(folder, QStringLiteral("MainWindowMenuToolButton.qss"),
                       StyleBlocks::MainWindowMenuToolButtonSheet());
        return written ? 0 : 1;
    }
    std::fprintf(stderr, "usage: VeskResourceBuilder png <in.svg> <out.png> <w> <h> | stylesheets <folder>\n");
    return 2;
}
