/*
 * Builds random identifiers from libsodium's generator and prints them as text.
 */
#include "platform/Guid.h"

#include <cstdio>
#include <sodium.h>

namespace platform {

Guid NewGuid()
{
    // sodium_init is idempotent and thread-safe; randombytes works after it.
    if (sodium_init() < 0) {
        // Without a working generator the result is the all-zero Guid.
        return {};
    }
    Guid guid;
    guid.data1 = randombytes_random();
    uint32_t middle = randombytes_random();
    guid.data2 = static_cast<uint16_t>(middle >> 16);
    // The top four bits give way to the version: 0xABCD becomes 0x4BCD.
    guid.data3 = static_cast<uint16_t>((middle & 0x0FFFu) | 0x4000u); // version 4
    randombytes_buf(guid.data4.data(), guid.data4.size());
    // The top two bits become 10, so 0xFF turns into 0xBF.
    guid.data4[0] = static_cast<uint8_t>((guid.data4[0] & 0x3Fu) | 0x80u); // RFC 4122 variant
    return guid;
}

std::string FormatGuid(const Guid &guid)
{
    // The text takes 38 characters and a terminator.
    char text[40];
    std::snprintf(text, sizeof text, "{%08x-%04hx-%04hx-%02hhx%02hhx-%02hhx%02hhx%02hhx%02hhx%02hhx%02hhx}", guid.data1,
                  guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4],
                  guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

} // namespace platform
