#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// A TCP relay on 127.0.0.1 between a program and a server that shapes the path as an uplink would:
// the bandwidth from the program to the server, a delay each way, and blackouts in which nothing
// passes in either direction (what was sent waits, as in a link that went dead and came back; a
// connection made meanwhile is held until the end). Its own thread does the relaying; the calls
// may come from any thread.
class ShapingRelay {
public:
    // Listens on an ephemeral port of 127.0.0.1 and relays every connection to the target.
    ShapingRelay(std::string targetHost, int targetPort);
    ~ShapingRelay();
    ShapingRelay(const ShapingRelay &) = delete;
    ShapingRelay &operator=(const ShapingRelay &) = delete;

    // The port it listens on; 0 when it could not listen.
    int Port() const { return port; }
    // Kilobits per second from the program to the server; 0 leaves it unlimited.
    void SetRate(int kbps) { rateKbps.store(kbps); }
    // Milliseconds added to each direction.
    void SetDelay(int ms) { delayMs.store(ms); }
    // Nothing passes for this long from now.
    void BlackOut(int ms);
    // Bytes handed to the server so far.
    uint64_t BytesToServer() const { return bytesToServer.load(); }

private:
    struct Connection;

    void Run();

    std::string targetHost;
    int targetPort;
    int listener = -1;
    int port = 0;
    int wake[2] = {-1, -1};
    std::atomic<int> rateKbps{0};
    std::atomic<int> delayMs{0};
    std::atomic<int64_t> blackoutUntilMs{0};
    std::atomic<uint64_t> bytesToServer{0};
    std::atomic_bool stopping{false};
    std::thread thread;
};
