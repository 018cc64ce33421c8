#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace uai {

enum class HttpMethod { Get, Post };

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;                             // sent as it is
    std::optional<std::pair<std::string, std::string>> formPart; // one multipart/form-data part: name, content
};

struct HttpReply {
    bool transportError = false;
    bool timedOut = false; // the transport error was the request's time limit
    std::string errorText;
    long status = 0;
    std::string body;
};

// The platform's largest replies (the category lists) are a few kilobytes; a reply that grows
// past this is no reply of the platform's.
constexpr size_t MaxReplyBytes = size_t{4} * 1024 * 1024;

struct TransportLimits {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    size_t maxReplyBytes = MaxReplyBytes;
};

// Sends one request synchronously on a fresh curl handle. A platform that does not answer ends as
// a transport error after the limits, so no caller waits forever; one whose caller has given up
// (abandoned returns true, asked at least once a second) ends as a transport error at once, and so
// does a reply larger than the limit (a line on standard error says so), so no reply can take the
// program's memory.
HttpReply Send(const HttpRequest &request, const std::string &userAgent, const TransportLimits &limits = {},
               const std::function<bool()> &abandoned = {});

} // namespace uai
