/*
 * Runs two local HTTP servers, one for the API host and one for the site host, each on a thread of
 * its own, answering from one shared in-memory state. Start builds both servers, installs their
 * routes, binds both ports and waits until both listen. A request first meets the fault table,
 * which may delay it, answer it or hold it, then its route handler, and is then logged; paths
 * under /sim/ skip faults and log and control the state on either host. Handlers run on pool
 * threads, so one mutex guards tokens, codes, room, faults and log. Stop wakes the waiting
 * handlers before it joins the threads.
 */
#include "PlatformSimulator.h"

#include <algorithm>
#include <httplib.h>
#include <random>

using nlohmann::json;

namespace {

// Kept as text because requests carry room_id as a JSON string and are compared with it;
// account/info converts it with stoull, so it must stay a decimal number.
constexpr const char *RoomId = "12345";
constexpr uint64_t Uid = 10001;

// The replace handler turns bytes that are not UTF-8 into the replacement character; with the
// default one, dump would throw on a title or dialect that came in damaged.
void SendJson(httplib::Response &response, const json &body)
{
    response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
}

// Works in one pass over the input, so the ampersand of an entity just written is not escaped
// again: a<b becomes a&lt;b. Apostrophes pass unchanged, so an attribute that takes the result
// must use double quotes.
std::string HtmlEscape(const std::string &text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// With exceptions off, a body that does not parse gives a discarded value rather than null.
// Callers must test is_object() before they use value(), which throws on anything but an object.
json ParseJsonOrNull(const std::string &body)
{
    return json::parse(body, nullptr, false);
}

} // namespace

PlatformSimulator::PlatformSimulator(Options options) : options(std::move(options))
{
    // The parameter of the same name has been moved from by now, so the tokens must be taken from
    // the member.
    tokens.insert(this->options.tokens.begin(), this->options.tokens.end());
    categories = json::array({{{"id", "1"}, {"name", "网游竞技"}},
                              {{"id", "2"}, {"name", "单机热游"}},
                              {{"id", "3"}, {"name", "娱乐天地"}},
                              {{"id", "4"}, {"name", "手游休闲"}}});
    childCategories["1"] = json::array(
        {{{"id", 11}, {"name", "英雄联盟"}}, {{"id", 12}, {"name", "穿越火线"}}, {{"id", 13}, {"name", "魔兽世界"}}});
    childCategories["2"] = json::array(
        {{{"id", 21}, {"name", "我的世界"}}, {{"id", 22}, {"name", "主机游戏"}}, {{"id", 23}, {"name", "独立游戏"}}});
    // Child id 12 is in this list and in that of category 1 under another name, so a child is
    // identified only by category and child id together.
    childCategories["3"] = json::array({{{"id", 12}, {"name", "颜值"}},
                                        {{"id", 31}, {"name", "唱见电台"}},
                                        {{"id", 32}, {"name", "户外"}},
                                        {{"id", 33}, {"name", "美食"}}});
    childCategories["4"] = json::array({{{"id", 41}, {"name", "王者荣耀"}}, {{"id", 42}, {"name", "和平精英"}}});
    dialects = json::array({"普通话", "粤语", "四川话", "东北话", "闽南语"});
    // Ids and counts are strings here, unlike the numeric ids in childCategories. The names have
    // to agree with cate_id and child_id, as nothing derives them until modify_cate is called.
    room = {{"room_id", RoomId},
            {"url", std::string("/room/") + RoomId},
            {"room_name", "维斯克的直播间"},
            {"nickname", "维斯克测试主播"},
            {"game_name", "网游竞技"},
            {"child_name", "英雄联盟"},
            {"fangyan", "粤语"},
            {"room_hotv", "8848"},
            {"fans", "1200"},
            {"cate_id", "1"},
            {"child_id", "11"}};
}

// The handlers capture this and a std::thread must not be destroyed while joinable, so both
// servers have to end before the members go.
PlatformSimulator::~PlatformSimulator()
{
    Stop();
}

// Meaningful only after Start has bound the ports: with a wanted port of 0 the number is not known
// earlier.
std::string PlatformSimulator::ApiOrigin() const
{
    return "http://" + options.bindAddress + ":" + std::to_string(apiPort);
}

std::string PlatformSimulator::SiteOrigin() const
{
    return "http://" + options.bindAddress + ":" + std::to_string(sitePort);
}

// Both ports are bound before either thread starts, so a port that cannot be had makes Start
// return false with no thread running.
bool PlatformSimulator::Start()
{
    apiServer = std::make_unique<httplib::Server>();
    siteServer = std::make_unique<httplib::Server>();
    Route(*apiServer, HostKind::Api);
    Route(*siteServer, HostKind::Site);

    // Returns the port in use or a value that is not positive: for 0 the system picks a free port
    // and the library returns it, for a fixed port the wanted number comes back, or -1 if it is
    // taken.
    auto bind = [&](httplib::Server &server, int wanted) {
        if (wanted == 0) {
            return server.bind_to_any_port(options.bindAddress);
        }
        return server.bind_to_port(options.bindAddress, wanted) ? wanted : -1;
    };
    apiPort = bind(*apiServer, options.apiPort);
    sitePort = bind(*siteServer, options.sitePort);
    if (apiPort <= 0 || sitePort <= 0) {
        return false;
    }
    apiThread = std::thread([this] { apiServer->listen_after_bind(); });
    siteThread = std::thread([this] { siteServer->listen_after_bind(); });
    // A server stopped before its thread has begun to listen would listen for ever (and Stop would
    // wait for it): Start returns once both listen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!apiServer->is_running() || !siteServer->is_running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// May be called again, as the destructor does after an explicit call, and without a Start: null
// servers and threads that are not joinable are skipped. The stopped flag is not reset by Start,
// so later delays and hangs would end at once.
void PlatformSimulator::Stop()
{
    {
        // The flag is set under the mutex so that a handler between testing it and going to sleep
        // cannot miss the notification.
        std::lock_guard lock(mutex);
        stopped = true;
    }
    stopping.notify_all();
    for (auto *server : {apiServer.get(), siteServer.get()}) {
        if (server != nullptr) {
            server->stop();
        }
    }
    // Joining comes last: the listening call returns only when the pool's workers have finished,
    // and a hanging request finishes only once it has been woken.
    for (auto *thread : {&apiThread, &siteThread}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
}

// The copy is made while the lock is held, so the caller can read it while requests go on being
// logged. It takes the mutex itself, so the /sim/log handler calls it without holding it.
json PlatformSimulator::RequestLog() const
{
    std::lock_guard lock(mutex);
    return log;
}

void PlatformSimulator::ClearRequestLog()
{
    std::lock_guard lock(mutex);
    log = json::array();
}

// Takes effect from the next get_rtmplist or start_live; URLs already given to a client keep the
// old base.
void PlatformSimulator::SetRtmpBase(const std::string &rtmpBase)
{
    std::lock_guard lock(mutex);
    options.rtmpBase = rtmpBase;
}

// Writes two digits per byte, high half first: 0xA7 gives "a7", and 16 bytes give 32 characters.
// The generator is one per thread, so calling this needs no lock.
std::string PlatformSimulator::RandomHex(size_t bytes)
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes; ++i) {
        const auto byte = static_cast<unsigned>(generator() & 0xFF);
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}

// The caller must hold the mutex, since the token set is shared by all handlers.
std::string PlatformSimulator::IssueToken()
{
    std::string token = "sim-" + RandomHex(16);
    tokens.insert(token);
    return token;
}

bool PlatformSimulator::Authorised(const httplib::Request &request) const
{
    return tokens.count(request.get_header_value("token")) > 0;
}

// Codes have no timer: their state moves on only when a handler looks at them, so each handler
// that reports or changes a status calls this first, with the mutex held. In this code 0 is new, 2
// scanned, 3 confirmed and 5 expired. Expiry is tested first: with 60 s to expire and confirmation
// after 5 s, a code first looked at after 70 s becomes 5, not 3.
void PlatformSimulator::Refresh(QrCode &code)
{
    const auto age = std::chrono::steady_clock::now() - code.created;
    if (code.status != 3 && age > std::chrono::seconds(options.qrExpirySeconds)) {
        code.status = 5;
    }
    // A negative setting turns automatic confirmation off; 0 confirms a code the first time it is
    // looked at.
    if (code.status != 3 && code.status != 5 && options.autoConfirmSeconds >= 0 &&
        age >= std::chrono::seconds(options.autoConfirmSeconds)) {
        Confirm(code);
    }
}

// Confirmed and expired codes are final. Without this check a second confirmation would issue
// another token and replace the one a client may already have received.
void PlatformSimulator::Confirm(QrCode &code)
{
    if (code.status == 3 || code.status == 5) {
        return;
    }
    code.status = 3;
    code.token = IssueToken();
}

// Looks the child up inside its category only: 12 gives 穿越火线 under "1", 颜值 under "3" and an empty
// string under "2". The empty result is what modify_cate answers with 404.
std::string PlatformSimulator::ChildName(const std::string &categoryId, uint64_t childId) const
{
    const auto children = childCategories.find(categoryId);
    if (children != childCategories.end()) {
        for (const auto &child : children->second) {
            if (child["id"].get<uint64_t>() == childId) {
                return child["name"];
            }
        }
    }
    return {};
}

json PlatformSimulator::RoomInfoJson() const
{
    json info = room;
    return {{"code", 0}, {"room_info", info}};
}

// Builds the entry from the request alone and locks only to append it, so the caller must not hold
// the mutex.
void PlatformSimulator::Log(HostKind kind, const httplib::Request &request)
{
    json entry = {{"host", kind == HostKind::Api ? "api" : "site"},
                  {"method", request.method},
                  {"path", request.path},
                  {"target", request.target},
                  {"body", request.body}};
    // The four skipped names are entries the HTTP library adds about the connection, not headers
    // the client sent. A header sent more than once keeps only its last value here.
    json headers = json::object();
    for (const auto &[name, value] : request.headers) {
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
            headers[name] = value;
        }
    }
    entry["headers"] = headers;
    json form = json::object();
    for (const auto &[name, part] : request.files) {
        form[name] = {{"content", part.content}, {"filename", part.filename}, {"content_type", part.content_type}};
    }
    entry["form"] = form;
    // Bodies are logged as they came; bytes that are not UTF-8 are replaced only in the log's JSON.
    entry = json::parse(entry.dump(-1, ' ', false, json::error_handler_t::replace));
    std::lock_guard lock(mutex);
    log.push_back(std::move(entry));
}

// Returns true when the request is dealt with and must not be routed, false when the normal
// handler should answer. Faults are found by the exact path without its query, in one table for
// both hosts.
bool PlatformSimulator::ApplyFault(HostKind kind, const httplib::Request &request, httplib::Response &response)
{
    Fault fault;
    {
        std::lock_guard lock(mutex);
        const auto found = faults.find(request.path);
        if (found == faults.end()) {
            return false;
        }
        // The fault is copied because the waits below run without the table being held, and the
        // entry may be erased on the next line or replaced by another request meanwhile.
        fault = found->second;
        // Only a positive count runs down: with "times" 1 the first request takes it to 0 and
        // removes the entry, so the second is answered normally. A count of 0 or -1 keeps the
        // fault until it is replaced or cleared.
        if (found->second.remaining > 0 && --found->second.remaining == 0) {
            faults.erase(found);
        }
    }
    // Faults are applied before the body is read, so the entry logged here has the headers but an
    // empty body and form.
    if (fault.hang) {
        Log(kind, request); // logged as it arrives: it never completes
        // Locked only after Log, which takes the mutex itself. The wait gives the mutex back while
        // it sleeps, so other requests carry on until Stop sets the flag.
        std::unique_lock lock(mutex);
        stopping.wait(lock, [&] { return stopped; });
        return true;
    }
    // A delay combines with what follows: with a status or body the faulty answer comes late, and
    // alone it lets the real handler run afterwards, on the state as it is then. Stop cuts the
    // wait short.
    if (fault.delayMs > 0) {
        std::unique_lock lock(mutex);
        stopping.wait_for(lock, std::chrono::milliseconds(fault.delayMs), [&] { return stopped; });
    }
    // Takes precedence over "status" and "body", which are ignored when either of these is set.
    if (fault.endless || fault.bodyBytes > 0) {
        // A reply larger than any real one, or one that never ends: JSON that opens and keeps going.
        response.status = 200;
        // 0 stands for no end inside the producer; it cannot be confused with a size, since a
        // sized reply gets here only with more than 0 bytes.
        const size_t total = fault.endless ? 0 : fault.bodyBytes;
        // The library calls this after ApplyFault has returned, so it captures the total by value
        // and not the local fault.
        const auto produce = [this, total](size_t offset, httplib::DataSink &sink) {
            static const std::string chunk = [] {
                std::string text = "{\"pad\":\"";
                text.resize(size_t{64} * 1024, 'x');
                return text;
            }();
            {
                // Tested before every chunk: an endless reply to a client that keeps reading would
                // otherwise hold its worker, and Stop would wait for it.
                std::lock_guard lock(mutex);
                if (stopped) {
                    return false;
                }
            }
            // Sends at most 64 KiB at a time and never past the announced size: of 100000 bytes
            // the first call sends 65536 and the second, at offset 65536, the remaining 34464.
            const size_t length = total == 0 ? chunk.size() : std::min(chunk.size(), total - offset);
            // The first chunk opens the document; the rest only pad it.
            const char *bytes = offset == 0 ? chunk.data() : chunk.data() + chunk.size() - length;
            return sink.write(bytes, length);
        };
        // A chunked reply announces no length, so the client cannot tell how much will come; the
        // sized one below sends its total as the content length.
        if (fault.endless) {
            response.set_chunked_content_provider("application/json", produce);
        } else {
            response.set_content_provider(
                total, "application/json",
                [produce](size_t offset, size_t, httplib::DataSink &sink) { return produce(offset, sink); });
        }
        return true;
    }
    if (!fault.hasBody && fault.status == 0) {
        return false; // a pure delay: answer normally
    }
    // A body without a status is sent with 200, and a status without a body is sent empty.
    response.status = fault.status != 0 ? fault.status : 200;
    if (fault.hasBody) {
        response.set_content(fault.body, "application/json");
    }
    return true;
}

void PlatformSimulator::Route(httplib::Server &server, HostKind kind)
{
    // Hanging and delayed requests hold their worker while they wait, so 16 of them on one server
    // leave none for its other requests, control calls included. The server takes ownership of the
    // pool.
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    // SO_REUSEADDR only: a port another simulator holds must fail to bind, not be shared.
    server.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_pre_routing_handler([this, kind](const httplib::Request &request, httplib::Response &response) {
        // Control paths are exempt so that a fault can always be looked up or cleared; a fault set
        // for a path under /sim/ therefore has no effect.
        if (request.path.rfind("/sim/", 0) == 0) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        return ApplyFault(kind, request, response) ? httplib::Server::HandlerResponse::Handled
                                                   : httplib::Server::HandlerResponse::Unhandled;
    });
    // Logged after routing, when the body and the form have been read.
    server.set_post_routing_handler([this, kind](const httplib::Request &request, httplib::Response &) {
        if (request.path.rfind("/sim/", 0) != 0) {
            Log(kind, request);
        }
    });
    if (kind == HostKind::Api) {
        RouteApi(server);
    } else {
        RouteSite(server);
    }
    RouteControl(server);
}

void PlatformSimulator::RouteApi(httplib::Server &server)
{
    // Refusals are reported in the JSON "code" while the HTTP status stays 200, here and in the
    // other API handlers.
    server.Get("/api/v1/account/info", [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        if (!Authorised(request)) {
            SendJson(response, {{"code", 401}, {"msg", "token invalid"}});
            return;
        }
        SendJson(response, {{"uid", Uid}, {"roomId", std::stoull(RoomId)}, {"nickname", room["nickname"]}});
    });
    // Needs no token, as it comes before signing in. The URL leads to the simulator's own scan
    // page, which plays the part of the phone.
    server.Get("/api/v2/account/qr_code/generate", [this](const httplib::Request &, httplib::Response &response) {
        std::lock_guard lock(mutex);
        const std::string code = RandomHex(12);
        qrCodes[code] = QrCode{0, std::chrono::steady_clock::now(), {}};
        SendJson(response, {{"url", SiteOrigin() + "/sim/scan?qr_code=" + code}, {"qr_code", code}});
    });
    // Polled by the client: the refresh makes expiry and automatic confirmation show up here. The
    // token comes only with status 3, again on every later poll, and a code that was never issued
    // gives 4.
    server.Get("/api/v2/account/qr_code/check", [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        const auto found = qrCodes.find(request.get_param_value("qr_code"));
        if (found == qrCodes.end()) {
            SendJson(response, {{"status", 4}});
            return;
        }
        Refresh(found->second);
        json reply = {{"status", found->second.status}};
        if (found->second.status == 3) {
            reply["token"] = found->second.token;
        }
        SendJson(response, reply);
    });
    server.Post("/api/v1/account/logout", [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        const bool known = tokens.erase(request.get_header_value("token")) > 0;
        SendJson(response, {{"status", known}});
    });
    // Makes the handler for going live or for stopping; nowLive is copied into it because the
    // handler outlives this call.
    auto liveChange = [this](bool nowLive) {
        return [this, nowLive](const httplib::Request &request, httplib::Response &response) {
            std::lock_guard lock(mutex);
            if (!Authorised(request)) {
                SendJson(response, {{"code", 401}, {"msg", "token invalid"}});
                return;
            }
            live = nowLive;
            SendJson(response, {{"code", 0}});
            const json body = ParseJsonOrNull(request.body);
            // A missing stream_id reads as null and only skips the callback; the request still
            // succeeds. The callback runs before the reply leaves and with the mutex held, so it
            // must not call RequestLog or SetRtmpBase, which lock it too.
            if (nowLive && options.liveStarted && body.is_object() && body.value("stream_id", json()).is_string()) {
                options.liveStarted(options.rtmpBase + "/" + body["stream_id"].get<std::string>());
            }
        };
    };
    server.Post("/api/v1/room/start_live", liveChange(true));
    server.Post("/api/v1/room/close_live", liveChange(false));
    // The title arrives as a multipart form field, not as JSON. A bad token gives 401 even when
    // the field is missing as well.
    server.Post("/api/v1/room/modify_room_title", [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        if (!Authorised(request) || !request.has_file("title")) {
            SendJson(response, {{"code", Authorised(request) ? 400 : 401}});
            return;
        }
        room["room_name"] = request.get_file_value("title").content;
        SendJson(response, {{"code", 0}});
    });
    server.Get("/api/v1/room/cate", [this](const httplib::Request &, httplib::Response &response) {
        std::lock_guard lock(mutex);
        SendJson(response, categories);
    });
    server.Get("/api/v1/room/cate/child", [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        const auto found = childCategories.find(request.get_param_value("tag_id"));
        SendJson(response, found == childCategories.end() ? json::array() : found->second);
    });
    server.Post("/api/v1/room/modify_cate", [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        const json body = ParseJsonOrNull(request.body);
        // is_object() has to come first, as value() throws on other types. The types are strict:
        // cate_id and room_id must be strings and child_id an unsigned number, so a child_id of
        // "11" is refused with 400.
        if (!Authorised(request) || !body.is_object() || !body.value("cate_id", json()).is_string() ||
            !body.value("child_id", json()).is_number_unsigned() || body.value("room_id", json()) != RoomId) {
            SendJson(response, {{"code", Authorised(request) ? 400 : 401}});
            return;
        }
        const std::string categoryId = body["cate_id"];
        const uint64_t childId = body["child_id"];
        const std::string childName = ChildName(categoryId, childId);
        // Checked before the room is touched, so a refused change leaves the old category whole.
        if (childName.empty()) {
            SendJson(response, {{"code", 404}, {"msg", "no such category"}});
            return;
        }
        room["cate_id"] = categoryId;
        // Turned back into text, 41 into "41", to keep the type the room started with.
        room["child_id"] = std::to_string(childId);
        room["child_name"] = childName;
        for (const auto &category : categories) {
            if (category["id"] == categoryId) {
                room["game_name"] = category["name"];
            }
        }
        SendJson(response, {{"code", 0}});
    });
    server.Get("/api/v1/room/fangyan_list", [this](const httplib::Request &, httplib::Response &response) {
        std::lock_guard lock(mutex);
        SendJson(response, dialects);
    });
    // Any string is stored, including an empty one or one that is not in the dialect list.
    server.Post("/api/v1/room/modify_fangyan", [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        const json body = ParseJsonOrNull(request.body);
        if (!Authorised(request) || !body.is_object() || !body.value("fangyan", json()).is_string() ||
            body.value("room_id", json()) != RoomId) {
            SendJson(response, {{"code", Authorised(request) ? 400 : 401}});
            return;
        }
        room["fangyan"] = body["fangyan"];
        SendJson(response, {{"code", 0}});
    });
    // Last, so that the fixed room paths above match first.
    server.Get(R"(/api/v1/room/([^/]*))", [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        const std::string id = request.matches[1];
        // The pattern also matches an empty id, which ends here as not found.
        if (id != RoomId) {
            SendJson(response, {{"code", 404}, {"msg", "room not found"}});
            return;
        }
        SendJson(response, RoomInfoJson());
    });
}

void PlatformSimulator::RouteSite(httplib::Server &server)
{
    // Reports its result in "error", not in "code" as the API host does. Each call makes a new
    // key, "vesk12345-" and 12 hex digits, and does not store it.
    server.Post("/api/v1/get_rtmplist", [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        if (!Authorised(request)) {
            SendJson(response, {{"error", 401}, {"msg", "token invalid"}});
            return;
        }
        const std::string key = "vesk" + std::string(RoomId) + "-" + RandomHex(6);
        SendJson(response,
                 {{"error", 0}, {"data", {{"fms_val", key}, {"list", {{"1", options.rtmpBase + "/" + key}}}}}});
    });
    // The pages the program's menus open.
    const std::pair<const char *, const char *> pages[] = {{"/help", "帮助中心"},
                                                           {"/service", "在线客服"},
                                                           {"/guide", "新手向导"},
                                                           {"/guide/ios", "iOS直播教程"},
                                                           {"/guide/android", "Android直播教程"}};
    for (const auto &[path, title] : pages) {
        // Each handler holds its title as a std::string, which also lets the literals around it be
        // joined with +.
        server.Get(path, [title = std::string(title)](const httplib::Request &, httplib::Response &response) {
            response.set_content("<!doctype html><meta charset=utf-8><title>" + title + "</title><h1>" + title +
                                     "</h1><p>维斯克直播平台模拟器</p>",
                                 "text/html; charset=utf-8");
        });
    }
    // Every numeric id shows the same single room. The names are escaped because clients can set
    // them.
    server.Get(R"(/room/(\d+))", [this](const httplib::Request &, httplib::Response &response) {
        std::lock_guard lock(mutex);
        response.set_content("<!doctype html><meta charset=utf-8><title>" + HtmlEscape(room["room_name"]) +
                                 "</title><h1>" + HtmlEscape(room["room_name"]) + "</h1><p>主播 " +
                                 HtmlEscape(room["nickname"]) + (live ? " · 直播中" : " · 未开播") + "</p>",
                             "text/html; charset=utf-8");
    });
}

void PlatformSimulator::RouteControl(httplib::Server &server)
{
    // The phone's stand-in: opening a code's URL scans it, the button confirms it.
    server.Get("/sim/scan", [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        const std::string code = request.get_param_value("qr_code");
        const auto found = qrCodes.find(code);
        if (found == qrCodes.end()) {
            response.status = 404;
            response.set_content("<!doctype html><meta charset=utf-8><p>二维码不存在</p>", "text/html; charset=utf-8");
            return;
        }
        // Refreshed before the test, so a code past its time shows as expired and is not marked as
        // scanned; only a new code moves from 0 to 2.
        Refresh(found->second);
        if (found->second.status == 0) {
            found->second.status = 2;
        }
        response.set_content(
            "<!doctype html><meta charset=utf-8><title>扫码登录</title><p>二维码 " + HtmlEscape(code) +
                "</p><form method=post action=\"/sim/confirm\"><input type=hidden name=qr_code value=\"" +
                HtmlEscape(code) + "\"><button>确认登录</button></form>",
            "text/html; charset=utf-8");
    });
    // Accepts a code that was never scanned, which the list at /sim/ relies on. The refresh turns
    // an overdue code into 5 first, and Confirm then leaves it alone, so the page reports it as no
    // longer valid.
    server.Post("/sim/confirm", [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        const auto found = qrCodes.find(request.get_param_value("qr_code"));
        if (found == qrCodes.end()) {
            response.status = 404;
            return;
        }
        Refresh(found->second);
        Confirm(found->second);
        response.set_content(found->second.status == 3 ? "<!doctype html><meta charset=utf-8><p>已确认登录</p>"
                                                       : "<!doctype html><meta charset=utf-8><p>二维码已失效</p>",
                             "text/html; charset=utf-8");
    });
    server.Get("/sim/", [this](const httplib::Request &, httplib::Response &response) {
        std::lock_guard lock(mutex);
        std::string page = "<!doctype html><meta charset=utf-8><title>平台模拟器</title><h1>待确认的二维码</h1><ul>";
        for (auto &[code, state] : qrCodes) {
            Refresh(state);
            if (state.status == 0 || state.status == 2) {
                page += "<li><form method=post action=\"/sim/confirm\">" + HtmlEscape(code) +
                        " <input type=hidden name=qr_code value=\"" + HtmlEscape(code) +
                        "\"><button>确认登录</button></form></li>";
            }
        }
        page += "</ul>";
        response.set_content(page, "text/html; charset=utf-8");
    });
    server.Get("/sim/log",
               [this](const httplib::Request &, httplib::Response &response) { SendJson(response, RequestLog()); });
    server.Post("/sim/log/clear", [this](const httplib::Request &, httplib::Response &response) {
        std::lock_guard lock(mutex);
        log = json::array();
        SendJson(response, {{"ok", true}});
    });
    server.Get("/sim/state", [this](const httplib::Request &, httplib::Response &response) {
        std::lock_guard lock(mutex);
        json codes = json::object();
        // Taken by non-const reference because refreshing may change the stored status and issue a
        // token, so merely asking for the state can confirm a code.
        for (auto &[code, state] : qrCodes) {
            Refresh(state);
            codes[code] = state.status;
        }
        SendJson(response, {{"room", room}, {"live", live}, {"qr_codes", codes}, {"token_count", tokens.size()}});
    });
    // {"path": "/api/v1/room/12345", "delay_ms": 1500, "status": 500, "body": "...", "hang": false, "times": 1};
    // "body_bytes": 100000000 answers with a JSON reply of that size, "endless": true with one that never ends.
    server.Post("/sim/fault", [this](const httplib::Request &request, httplib::Response &response) {
        const json body = ParseJsonOrNull(request.body);
        if (!body.is_object() || !body.value("path", json()).is_string()) {
            response.status = 400;
            return;
        }
        Fault fault;
        // All members are read before the table changes, so one of the wrong type throws here and
        // leaves an earlier fault for the path as it was.
        fault.delayMs = body.value("delay_ms", 0);
        fault.status = body.value("status", 0);
        // Only a JSON string counts as a body; an object given here is ignored.
        fault.hasBody = body.contains("body") && body["body"].is_string();
        fault.body = fault.hasBody ? body["body"].get<std::string>() : std::string();
        fault.hang = body.value("hang", false);
        fault.bodyBytes = body.value("body_bytes", size_t{0});
        fault.endless = body.value("endless", false);
        fault.remaining = body.value("times", -1);
        std::lock_guard lock(mutex);
        // Replaces an earlier fault for the same path together with its remaining count. Requests
        // already waiting go on with their own copy.
        faults[body["path"].get<std::string>()] = fault;
        SendJson(response, {{"ok", true}});
    });
    // Affects later requests only: those already hanging stay so until Stop.
    server.Post("/sim/fault/clear", [this](const httplib::Request &, httplib::Response &response) {
        std::lock_guard lock(mutex);
        faults.clear();
        SendJson(response, {{"ok", true}});
    });
    // Sets members of the room ({"cate_id": "3", "child_id": "12", "fangyan": ""} and so on).
    server.Post("/sim/room", [this](const httplib::Request &request, httplib::Response &response) {
        const json body = ParseJsonOrNull(request.body);
        if (!body.is_object()) {
            response.status = 400;
            return;
        }
        std::lock_guard lock(mutex);
        // Merges the given members and leaves the others. Nothing is checked or derived: a new
        // cate_id does not change game_name, and room_name and nickname must stay strings for the
        // room page.
        for (const auto &[key, value] : body.items()) {
            room[key] = value;
        }
        SendJson(response, {{"ok", true}});
    });
    server.Post("/sim/token", [this](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        // A named token is registered as given, which lets a test sign in with a token it knows;
        // without one a random token is issued.
        const std::string wanted = request.get_param_value("token");
        if (!wanted.empty()) {
            tokens.insert(wanted);
        }
        SendJson(response, {{"token", wanted.empty() ? IssueToken() : wanted}});
    });
}
