#include "uai/UserAgent.h"

#include <cstdio>
#include <cstdlib>
#include <sys/utsname.h>

namespace uai {

std::string FormatUserAgent(const std::string &kernelRelease)
{
    // "6.1.0-13-amd64" gives 6, 1, 0; missing or non-numeric parts give 0.
    int parts[3] = {0, 0, 0};
    const char *cursor = kernelRelease.c_str();
    for (int &part : parts) {
        if (*cursor < '0' || *cursor > '9') {
            break;
        }
        char *end = nullptr;
        const long value = std::strtol(cursor, &end, 10);
        part = value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(value);
        cursor = end;
        if (*cursor != '.') {
            break;
        }
        ++cursor;
    }
    char text[96];
    std::snprintf(text, sizeof text, "VeskUai/%s (Linux/%d.%d.%d)", VESKUAI_VERSION, parts[0], parts[1], parts[2]);
    return text;
}

const std::string &UserAgent()
{
    static const std::string userAgent = [] {
        utsname name{};
        return FormatUserAgent(uname(&name) == 0 ? name.release : "");
    }();
    return userAgent;
}

} // namespace uai
