#pragma once

#include <optional>
#include <string>

// The text as a QR code at error-correction level HIGH, drawn as SVG with no border: a white
// square of N × N modules and one black path with a unit square per dark module. Nothing when
// the text is too long for the largest QR code.
std::optional<std::string> QrCodeSvg(const std::string &text);
