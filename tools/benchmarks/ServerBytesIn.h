#pragma once

#include <cstdio>
#include <regex>
#include <string>

// Bytes the local RTMP server has received for a stream, from its statistics page; -1 when it does
// not know the stream.
inline long long ServerBytesIn(const std::string &statUrl, const std::string &key)
{
    std::string xml;
    if (FILE *pipe = popen(("curl -s --max-time 2 '" + statUrl + "'").c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            xml.append(buffer, got);
        }
        pclose(pipe);
    }
    std::smatch match;
    const std::regex stream("<stream>\\s*<name>" + key + "</name>[\\s\\S]*?<bytes_in>(\\d+)</bytes_in>");
    return std::regex_search(xml, match, stream) ? std::stoll(match[1]) : -1;
}
