/*
 * Performs one blocking HTTP exchange through libcurl and reports its outcome as an HttpReply
 * rather than by a curl code. Send builds a CurlEasy on its stack, feeds it the limits, headers
 * and body, and calls Perform last, so each request has its own handle. A failed step clears a
 * shared flag that turns later option calls into no-ops and makes Perform return an error. During
 * the transfer curl calls back into Progress, to ask whether to give up, and Append, to collect
 * the body.
 */
#include "uai/CurlRequest.h"

#include <algorithm>
#include <cstdio>
#include <curl/curl.h>
#include <functional>
#include <memory>
#include <mutex>

namespace uai {

namespace {

struct EasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};

// Owns every curl resource of one request. Any setopt that fails turns the request into a
// transport error before anything is sent.
class CurlEasy {
public:
    CurlEasy()
    {
        // Concurrent first requests wait here until curl's process-wide setup has run once.
        static std::once_flag globalInit;
        std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        handle.reset(curl_easy_init());
        errorBuffer[0] = '\0';
    }

    bool Valid() const { return handle != nullptr && ok; }

    void SetReplyLimit(size_t bytes, std::string forUrl)
    {
        maxReplyBytes = bytes;
        url = std::move(forUrl);
    }

    // curl_easy_setopt is variadic and converts nothing, so T must be exactly the type the option
    // expects: 1L rather than 1, curl_off_t for the _LARGE options.
    template <typename T> void Set(CURLoption option, T value)
    {
        if (ok && handle && curl_easy_setopt(handle.get(), option, value) != CURLE_OK) {
            ok = false;
        }
    }

    void AddHeader(const std::string &line)
    {
        // On failure the old list is untouched and still owned by headers.
        curl_slist *extended = curl_slist_append(headers.get(), line.c_str());
        if (extended == nullptr) {
            ok = false;
            return;
        }
        static_cast<void>(headers.release()); // the extended list holds the old one
        headers.reset(extended);
    }

    // Asked about every second at least while the request runs; true ends it at once.
    void SetAbandoned(const std::function<bool()> &abandoned)
    {
        if (!abandoned) {
            return;
        }
        Set(CURLOPT_NOPROGRESS, 0L);
        Set(CURLOPT_XFERINFOFUNCTION, &CurlEasy::Progress);
        // curl keeps only this address, so the caller's function must outlive Perform.
        Set(CURLOPT_XFERINFODATA, &abandoned);
    }

    void SetForm(const std::string &name, const std::string &content)
    {
        if (!ok || !handle) {
            return;
        }
        form.reset(curl_mime_init(handle.get()));
        curl_mimepart *part = form ? curl_mime_addpart(form.get()) : nullptr;
        if (part == nullptr || curl_mime_name(part, name.c_str()) != CURLE_OK ||
            curl_mime_data(part, content.data(), content.size()) != CURLE_OK) {
            ok = false;
            return;
        }
        // This option also makes the request a POST. curl reads the form during the transfer, so
        // the member keeps it alive until then.
        Set(CURLOPT_MIMEPOST, form.get());
    }

    HttpReply Perform()
    {
        HttpReply reply;
        if (!Valid()) {
            reply.transportError = true;
            reply.errorText = "the request could not be prepared";
            return reply;
        }
        Set(CURLOPT_HTTPHEADER, headers.get());
        Set(CURLOPT_ERRORBUFFER, errorBuffer);
        Received received{&reply.body, maxReplyBytes};
        Set(CURLOPT_WRITEFUNCTION, &CurlEasy::Append);
        Set(CURLOPT_WRITEDATA, &received);
        // The options set just above can fail too, so ok is checked again; the made-up code then
        // takes the ordinary error path.
        const CURLcode code = ok ? curl_easy_perform(handle.get()) : CURLE_FAILED_INIT;
        // An HTTP status such as 404 is not a curl error: it goes on to the end with its status
        // and body.
        if (code != CURLE_OK) {
            reply.transportError = true;
            reply.timedOut = code == CURLE_OPERATION_TIMEDOUT;
            reply.errorText = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
            if (received.tooLarge) {
                reply.errorText = "the reply was larger than " + std::to_string(maxReplyBytes) + " bytes";
                std::fprintf(stderr, "VeskUai: %s: %s; the request failed\n", url.c_str(), reply.errorText.c_str());
            }
            // Callers never get a truncated body along with an error.
            reply.body.clear();
            return reply;
        }
        curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &reply.status);
        return reply;
    }

private:
    static int Progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // Nonzero makes curl abort with a code other than the timeout one, so timedOut stays
        // false.
        return (*static_cast<const std::function<bool()> *>(user))() ? 1 : 0;
    }

    // Where a reply goes, and how much of it may come.
    struct Received {
        std::string *body;
        size_t limit;
        bool tooLarge = false;
    };

    // Returning less than was handed makes curl stop with a write error.
    static size_t Append(char *data, size_t size, size_t count, void *user)
    {
        auto *received = static_cast<Received *>(user);
        const size_t bytes = size * count;
        // Comparing with the room left avoids an overflowing sum. With a limit of 100 and 90 bytes
        // held, a chunk of 10 fits and one of 11 is refused whole.
        if (bytes > received->limit - std::min(received->limit, received->body->size())) {
            received->tooLarge = true;
            return 0;
        }
        // An exception must not unwind through curl's C frames; running out of memory becomes a
        // write error with tooLarge still false.
        try {
            received->body->append(data, bytes);
        } catch (...) {
            return 0;
        }
        return bytes;
    }

    // Declared before the list and the form, so it is destroyed after them.
    std::unique_ptr<CURL, EasyDeleter> handle;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    std::unique_ptr<curl_mime, MimeDeleter> form;
    char errorBuffer[CURL_ERROR_SIZE];
    bool ok = true;
    size_t maxReplyBytes = MaxReplyBytes;
    std::string url; // for the line about a reply that was too large
};

} // namespace

HttpReply Send(const HttpRequest &request, const std::string &userAgent, const TransportLimits &limits,
               const std::function<bool()> &abandoned)
{
    CurlEasy curl;
    curl.SetAbandoned(abandoned);
    curl.Set(CURLOPT_URL, request.url.c_str());
    curl.SetReplyLimit(limits.maxReplyBytes, request.url);
    curl.Set(CURLOPT_USERAGENT, userAgent.c_str());
    // Keeps curl from using signals for timeouts, which is unsafe in a program with several
    // threads.
    curl.Set(CURLOPT_NOSIGNAL, 1L);
    curl.Set(CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl.Set(CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl.Set(CURLOPT_PROTOCOLS_STR, "http,https");
    for (const auto &[name, value] : request.headers) {
        curl.AddHeader(name + ": " + value);
    }
    // No "Expect: 100-continue" round trip for larger forms.
    curl.AddHeader("Expect:");
    // A GET ignores body and formPart; in a POST formPart wins over body, and with neither an
    // empty body is sent.
    if (request.method == HttpMethod::Get) {
        curl.Set(CURLOPT_HTTPGET, 1L);
    } else if (request.formPart) {
        curl.SetForm(request.formPart->first, request.formPart->second);
    } else {
        const std::string body = request.body.value_or(std::string());
        curl.Set(CURLOPT_POST, 1L);
        // The size must be set before the copy: curl then copies that many bytes instead of
        // stopping at the first NUL.
        curl.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl.Set(CURLOPT_COPYPOSTFIELDS, body.c_str()); // curl keeps its own copy
    }
    return curl.Perform();
}

} // namespace uai
