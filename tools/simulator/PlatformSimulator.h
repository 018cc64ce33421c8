#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// The platform's API host and site host on 127.0.0.1 with one streamer account and its room,
// a two-level category tree, dialects, QR-code logins (opening the code's URL is "scanning" it),
// a request log and fault injection per path.
class PlatformSimulator {
public:
    struct Options {
        std::string bindAddress = "127.0.0.1";
        int apiPort = 38080; // 0: chosen by the system
        int sitePort = 38081;
        std::string rtmpBase = "rtmp://127.0.0.1:1935/live"; // push addresses are <rtmpBase>/<key>
        int qrExpirySeconds = 120;
        int autoConfirmSeconds = -1;     // confirm a code by itself after this many seconds; -1: never
        std::vector<std::string> tokens; // tokens valid from the start
        // Told of every broadcast that starts, with the address a player watches it at.
        std::function<void(const std::string &playAddress)> liveStarted;
    };

    explicit PlatformSimulator(Options options);
    ~PlatformSimulator();
    PlatformSimulator(const PlatformSimulator &) = delete;
    PlatformSimulator &operator=(const PlatformSimulator &) = delete;

    // Binds both ports and serves on background threads; false when a port cannot be bound.
    bool Start();
    void Stop();

    int ApiPort() const { return apiPort; }
    int SitePort() const { return sitePort; }
    std::string ApiOrigin() const;
    std::string SiteOrigin() const;

    // The request log, oldest first (what the /sim/log page returns).
    nlohmann::json RequestLog() const;
    void ClearRequestLog();
    // Push addresses handed out from now on are <rtmpBase>/<key>.
    void SetRtmpBase(const std::string &rtmpBase);

private:
    enum class HostKind { Api, Site };
    struct QrCode {
        int status = 0; // 0 new, 2 scanned, 3 confirmed, 5 expired
        std::chrono::steady_clock::time_point created;
        std::string token;
    };
    struct Fault {
        int delayMs = 0;
        int status = 0; // 0: the normal status
        bool hasBody = false;
        std::string body;
        bool hang = false;
        size_t bodyBytes = 0; // a JSON reply padded to this many bytes
        bool endless = false; // a JSON reply that never ends
        int remaining = -1;   // -1: every request
    };

    void Route(httplib::Server &server, HostKind kind);
    void RouteApi(httplib::Server &server);
    void RouteSite(httplib::Server &server);
    void RouteControl(httplib::Server &server);
    bool ApplyFault(HostKind kind, const httplib::Request &request, httplib::Response &response);
    void Log(HostKind kind, const httplib::Request &request);
    bool Authorised(const httplib::Request &request) const;
    std::string IssueToken();
    std::string RandomHex(size_t bytes);
    void Refresh(QrCode &code);
    void Confirm(QrCode &code);
    nlohmann::json RoomInfoJson() const;
    std::string ChildName(const std::string &categoryId, uint64_t childId) const;

    Options options;
    int apiPort = 0;
    int sitePort = 0;
    std::unique_ptr<httplib::Server> apiServer;
    std::unique_ptr<httplib::Server> siteServer;
    std::thread apiThread;
    std::thread siteThread;

    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;
    std::set<std::string> tokens;
    std::map<std::string, QrCode> qrCodes;
    std::map<std::string, Fault> faults;
    nlohmann::json log = nlohmann::json::array();
    nlohmann::json room;
    nlohmann::json categories;
    std::map<std::string, nlohmann::json> childCategories;
    nlohmann::json dialects;
    bool live = false;
};
