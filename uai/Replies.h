#pragma once

#include "VeskUai/VeskUai.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace uai {

// Reading the platform's replies. Every function takes the whole body text, never throws (a body
// that is not JSON, or any other problem, becomes a result code) and hands out blocks only on
// success.

struct AccountInfo {
    HRESULT result = E_FAIL;
    std::string roomId; // decimal
};
AccountInfo ReadAccountInfo(const std::string &body);

struct QrCode {
    HRESULT result = E_FAIL;
    std::string url;
    std::string code;
};
QrCode ReadQrCode(const std::string &body);

struct QrCodeStatus {
    HRESULT result = E_FAIL;
    uint8_t status = 0; // compared as an 8-bit value
    std::string token;  // when status is 3
};
QrCodeStatus ReadQrCodeStatus(const std::string &body);

HRESULT ReadLogout(const std::string &body);

// "code" of the root: 0, missing or not an integer succeeds.
HRESULT ReadCodeTest(const std::string &body);
// The platform's message of a reply whose code is not 0 (a refusal); empty text otherwise.
std::string ReadRefusal(const std::string &body);

// A CDN line number as the platform names it: leading white space skipped, digits up to the first
// other character, saturated at 4294967295, then cut to 16 bits.
uint16_t ParseCdnId(std::string_view name);

HRESULT ReadRtmpPushInfo(const std::string &body, RtmpPushInfo **info);
HRESULT ReadRoomInfo(const std::string &body, const std::string &siteHost, RoomInfo **info);
HRESULT ReadCategories(const std::string &body, CategoryList **list);
HRESULT ReadChildCategories(const std::string &body, ChildCategoryList **list);
HRESULT ReadDialects(const std::string &body, DialectList **list);

} // namespace uai
