/*
 * Escapes text byte by byte for use inside a URL: "a b/c" becomes "a%20b%2Fc". "%" is escaped too,
 * so text must be encoded only once.
 */
#include "uai/PercentEncoding.h"

namespace uai {

std::string PercentEncode(std::string_view text)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        // A plain char may be negative, which would make the shift below index outside Digits.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(Digits[byte >> 4]);
            encoded.push_back(Digits[byte & 0x0F]);
        }
    }
    return encoded;
}

} // namespace uai
