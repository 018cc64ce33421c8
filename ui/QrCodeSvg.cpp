/*
 * Encodes a text as a QR code and writes the dark modules out as SVG text. The viewBox counts in
 * modules, so one unit is one module and the picture scales to any size without blurring.
 */
#include "ui/QrCodeSvg.h"

#include <qrcodegen/qrcodegen.hpp>

#include <stdexcept>

std::optional<std::string> QrCodeSvg(const std::string &text)
{
    try {
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::HIGH);
        const int size = code.getSize();
        std::string svg;
        svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        svg +=
            "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n";
        svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 " + std::to_string(size) + " " +
               std::to_string(size) + "\" stroke=\"none\">\n";
        svg += "\t<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
        svg += "\t<path d=\"";
        bool first = true;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (code.getModule(x, y)) {
                    if (!first) {
                        svg += ' ';
                    }
                    first = false;
                    // Draws one closed unit square from its top left corner. The module at x 3, y
                    // 5 gives "M3,5h1v1h-1z": one right, one down, one left, then back to the
                    // start.
                    svg += 'M' + std::to_string(x) + ',' + std::to_string(y) + "h1v1h-1z";
                }
            }
        }
        svg += "\" fill=\"#000000\"/>\n";
        svg += "</svg>\n";
        return svg;
    } catch (const std::exception &) {
        // qrcodegen::data_too_long: no QR code holds this text at level HIGH.
        return std::nullopt;
    }
}
