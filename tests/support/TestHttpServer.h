#pragma once

#include <chrono>
#include <functional>
#include <httplib.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A real HTTP server in the test process on a port the system chooses. Every request is recorded
// as it arrived; answers come from responders registered by path.
class TestHttpServer {
public:
    struct Received {
        std::string method;
        std::string path;
        std::string target; // path and query as sent
        std::string body;
        httplib::Headers headers; // names compared without case
        httplib::MultipartFormDataMap form;

        bool HasHeader(const std::string &name) const { return headers.count(name) > 0; }
        std::string Header(const std::string &name) const
        {
            // An absent header and an empty one both read as an empty string; HasHeader() tells
            // them apart.
            const auto found = headers.find(name);
            return found == headers.end() ? std::string() : found->second;
        }
    };
    using Responder = std::function<void(const httplib::Request &, httplib::Response &)>;

    TestHttpServer()
    {
        server.new_task_queue = [] { return new httplib::ThreadPool(8); };
        // A regular handler, so that bodies and forms have been read when it runs.
        const auto handle = [this](const httplib::Request &request, httplib::Response &response) {
            Responder responder;
            {
                std::lock_guard lock(mutex);
                Received received{request.method, request.path, request.target, request.body, {}, {}};
                for (const auto &[name, value] : request.headers) {
                    if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
                        name != "LOCAL_PORT") {
                        received.headers.emplace(name, value);
                    }
                }
                for (const auto &[name, part] : request.files) {
                    received.form.emplace(name, part);
                }
                received_.push_back(std::move(received));
                const auto found = responders.find(request.path);
                if (found != responders.end()) {
                    responder = found->second;
                }
            }
            if (responder) {
                responder(request, response);
            } else {
                response.status = 404;
            }
        };
        server.Get(".*", handle);
        server.Post(".*", handle);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // A server stopped before its thread listens would listen for ever: it is listening by now,
        // or has no port, so that every request to it fails the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!server.is_running()) {
            port = -1;
        }
    }

    ~TestHttpServer()
    {
        server.stop();
        // The thread uses server, so it must have finished before the members are destroyed.
        thread.join();
    }

    void On(const std::string &path, Responder responder)
    {
        std::lock_guard lock(mutex);
        // Registering a path again replaces its responder, which lets a test change an answer
        // between two calls.
        responders[path] = std::move(responder);
    }

    void Reply(const std::string &path, std::string body, int status = 200)
    {
        On(path, [body = std::move(body), status](const httplib::Request &, httplib::Response &response) {
            response.status = status;
            response.set_content(body, "application/json");
        });
    }

    // "http://127.0.0.1:<port><prefix>"
    std::string Origin(const std::string &prefix = "") const
    {
        return "http://127.0.0.1:" + std::to_string(port) + prefix;
    }

    std::vector<Received> Requests() const
    {
        // Returns a copy, so the caller can walk it without the lock while further requests
        // arrive.
        std::lock_guard lock(mutex);
        return received_;
    }

    void Clear()
    {
        std::lock_guard lock(mutex);
        received_.clear();
    }

private:
    httplib::Server server;
    int port = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, Responder> responders;
    std::vector<Received> received_;
};
