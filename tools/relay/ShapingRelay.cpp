/*
 * Relays bytes between local clients and one target server, with a single poll loop on its own
 * thread doing all socket work. Each connection has two lanes of timestamped chunks: a read
 * appends a chunk that becomes ready once the delay has passed, and a later pass writes the ready
 * chunks to the other end. The upward lanes draw on one token bucket that all connections share.
 * The setters only change atomics, which the loop reads afresh on each pass; a blackout and the
 * destructor also write to a pipe, so that a waiting poll returns early. Connections are touched
 * by the loop's thread alone and need no lock.
 */
#include "ShapingRelay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t ChunkBytes = 8192;
// What the relay holds for each direction before it stops reading from the sender.
constexpr size_t QueueLimitBytes = size_t{64} * 1024;
// Small socket buffers keep what the kernels hold on the relay's behalf small, so that a blackout
// or a narrow rate reaches the sender soon, as on a real path.
constexpr int SocketBufferBytes = 32 * 1024;
// The most a rate lets through at once: 50 ms of it.
constexpr double BurstSeconds = 0.05;

// Uses the steady clock, so setting the wall clock neither stretches nor cuts delays and
// blackouts.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One thread serves every socket, so a call that blocked on one would stall all connections. The
// old flags are read first so that they survive.
void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void SetBuffers(int fd)
{
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &SocketBufferBytes, sizeof SocketBufferBytes);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &SocketBufferBytes, sizeof SocketBufferBytes);
}

// What one recv brought, and the time from which it may be passed on. The sent offset lets a
// partly written chunk go on where it stopped, without moving its bytes.
struct Chunk {
    int64_t readyMs;
    std::string bytes;
    size_t sent = 0;
};

// One direction of a connection: what was read and waits to be written.
struct Lane {
    std::deque<Chunk> chunks;
    // Bytes not yet written, over all chunks. ReadInto adds and WriteFrom subtracts; Run compares
    // it with QueueLimitBytes.
    size_t bytes = 0;
    bool ended = false; // the sender closed its side

    // Looks only at the front chunk, which keeps the byte order when the delay is lowered: a chunk
    // ready at 1500 holds back the one behind it, even if that was ready at 1100.
    bool Ready(int64_t now) const { return !chunks.empty() && chunks.front().readyMs <= now; }
    bool Drained() const { return chunks.empty(); }
};

// Reads what the socket has into the lane; false when the connection failed.
bool ReadInto(int fd, Lane &lane, int64_t readyMs)
{
    char buffer[ChunkBytes];
    // One recv for each call, so a lane one byte below its limit can still grow by a whole chunk,
    // from 65535 to 73727 bytes.
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got > 0) {
        lane.chunks.push_back({readyMs, std::string(buffer, static_cast<size_t>(got))});
        lane.bytes += static_cast<size_t>(got);
        return true;
    }
    // Zero means the sender finished in an orderly way. The chunks already queued stay and are
    // still delivered before Run passes the close on.
    if (got == 0) {
        lane.ended = true;
        return true;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

// Writes at most allowance bytes of the lane's ready chunks; returns how many, or -1 on failure.
ssize_t WriteFrom(int fd, Lane &lane, int64_t now, size_t allowance)
{
    // With an allowance of 10000 and two ready chunks of 8192 bytes, the first goes out whole and
    // the second gets min(8192, 1808) = 1808, which its sent offset remembers.
    size_t written = 0;
    while (lane.Ready(now) && written < allowance) {
        Chunk &chunk = lane.chunks.front();
        const size_t want = std::min(chunk.bytes.size() - chunk.sent, allowance - written);
        const ssize_t put = send(fd, chunk.bytes.data() + chunk.sent, want, MSG_NOSIGNAL);
        if (put < 0) {
            // A full socket is no failure, and what earlier rounds of this call sent must still be
            // reported, because Run charges it to the bucket and counts it.
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? static_cast<ssize_t>(written) : -1;
        }
        chunk.sent += static_cast<size_t>(put);
        written += static_cast<size_t>(put);
        lane.bytes -= static_cast<size_t>(put);
        if (chunk.sent == chunk.bytes.size()) {
            lane.chunks.pop_front();
        }
        // A short write means that the socket's buffer is full; the rest waits for the next
        // POLLOUT.
        if (static_cast<size_t>(put) < want) {
            break;
        }
    }
    return static_cast<ssize_t>(written);
}

} // namespace

// Owns both sockets and closes them when it is destroyed, so erasing it from Run's list is all the
// cleanup there is. The server socket stays -1 until a pass outside a blackout opens it.
struct ShapingRelay::Connection {
    int client = -1;
    int server = -1;
    bool connected = false; // the connection to the server is made
    Lane up;                // program to server
    Lane down;              // server to program
    bool upShut = false;
    bool downShut = false;

    ~Connection()
    {
        if (client >= 0) {
            close(client);
        }
        if (server >= 0) {
            close(server);
        }
    }
};

// Binds to port 0 and asks getsockname which port the system chose. The thread starts last, when
// the listener, the pipe and the port are all set; on failure the port stays 0 and no thread runs.
ShapingRelay::ShapingRelay(std::string targetHost, int targetPort)
    : targetHost(std::move(targetHost)), targetPort(targetPort)
{
    listener = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    SetBuffers(listener); // accepted connections inherit them
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        pipe(wake) != 0) {
        return;
    }
    SetNonBlocking(listener);
    port = ntohs(address.sin_port);
    thread = std::thread([this] { Run(); });
}

ShapingRelay::~ShapingRelay()
{
    // The flag is set before the byte is written, so the woken loop sees it. The join comes before
    // the closes, so the loop never polls a descriptor that is already closed.
    stopping.store(true);
    if (wake[1] >= 0) {
        const char byte = 0;
        (void)!write(wake[1], &byte, 1);
    }
    if (thread.joinable()) {
        thread.join();
    }
    for (const int fd : {listener, wake[0], wake[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void ShapingRelay::BlackOut(int ms)
{
    // Replaces the end of a running blackout instead of adding to it, so BlackOut(0) ends one. The
    // byte wakes the poll, and the next pass sees the new end.
    blackoutUntilMs.store(NowMs() + ms);
    const char byte = 0;
    (void)!write(wake[1], &byte, 1);
}

void ShapingRelay::Run()
{
    std::vector<std::unique_ptr<Connection>> connections;
    double tokens = 0; // bytes the rate lets through now
    int64_t lastRefill = NowMs();
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(targetPort));
    // Takes a numeric IPv4 address only; names are not looked up.
    inet_pton(AF_INET, targetHost.c_str(), &target.sin_addr);

    while (!stopping.load()) {
        const int64_t now = NowMs();
        const int rate = rateKbps.load();
        // At 800 kbit/s this is 100000 bytes a second: a pass 5 ms after the last one adds 500
        // bytes, and the bucket never holds more than 5000.
        const double bytesPerSecond = rate * 1000.0 / 8.0;
        // Unlimited, the bucket stays empty, so that a rate set later starts from nothing.
        tokens = rate > 0 ? std::min(tokens + bytesPerSecond * static_cast<double>(now - lastRefill) / 1000.0,
                                     bytesPerSecond * BurstSeconds)
                          : 0.0;
        // Moved on in unlimited passes too, so that time earns no credit for a rate set later.
        lastRefill = now;
        // Each connection gets the whole allowance, so the bucket can go below zero: two that each
        // send 5000 of 5000 leave -5000, and nothing more goes up until refills have paid that
        // back.
        const size_t allowance = rate > 0 ? static_cast<size_t>(std::max(tokens, 0.0)) : SIZE_MAX;
        const bool blackedOut = now < blackoutUntilMs.load();

        // The first two entries are fixed, so connection entries start at 2 and belong to
        // owners[index - 2].
        std::vector<pollfd> fds{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
        // Which connection and which end each further entry stands for.
        std::vector<std::pair<Connection *, bool>> owners;
        bool waiting = false; // data waits for its time or for the rate
        for (auto &connection : connections) {
            // Connections left out of the poll are neither read, written nor opened towards the
            // server. The listener stays in, so clients are still accepted.
            if (blackedOut) {
                continue;
            }
            if (connection->server < 0) {
                connection->server = socket(AF_INET, SOCK_STREAM, 0);
                // Set before connect, because the TCP window scale is agreed in the handshake.
                SetBuffers(connection->server);
                SetNonBlocking(connection->server);
                const int yes = 1;
                setsockopt(connection->server, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                if (connect(connection->server, reinterpret_cast<sockaddr *>(&target), sizeof target) != 0 &&
                    errno != EINPROGRESS) {
                    // The attempt failed at once. Both lanes ended without a connection is what
                    // the cleanup at the end of the pass looks for.
                    connection->up.ended = connection->down.ended = true;
                }
            }
            short clientEvents = 0, serverEvents = 0;
            // A full lane is not polled for reading; the bytes stay in the kernel and TCP slows
            // the sender down.
            if (!connection->up.ended && connection->up.bytes < QueueLimitBytes) {
                clientEvents |= POLLIN;
            }
            if (connection->down.Ready(now)) {
                clientEvents |= POLLOUT;
            }
            if (!connection->connected) {
                serverEvents |= POLLOUT;
            } else {
                if (!connection->down.ended && connection->down.bytes < QueueLimitBytes) {
                    serverEvents |= POLLIN;
                }
                // Without the allowance test a writable socket would end every poll at once, and
                // the loop would spin until the bucket refilled.
                if (connection->up.Ready(now) && allowance > 0) {
                    serverEvents |= POLLOUT;
                }
            }
            waiting = waiting || !connection->up.Drained() || !connection->down.Drained();
            fds.push_back({connection->client, clientEvents, 0});
            owners.emplace_back(connection.get(), true);
            fds.push_back({connection->server, serverEvents, 0});
            owners.emplace_back(connection.get(), false);
        }
        // No descriptor signals that a chunk has become ready or that the bucket has refilled, so
        // waiting data is looked at every 5 ms. In a blackout with 30 ms left the wait is 30 ms,
        // with 5000 left it is 100.
        const int timeoutMs = blackedOut ? static_cast<int>(std::clamp<int64_t>(blackoutUntilMs.load() - now, 1, 100))
                                         : (waiting ? 5 : 100);
        if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) {
            break;
        }
        if (fds[0].revents & POLLIN) {
            char drain[64];
            (void)!read(wake[0], drain, sizeof drain);
        }
        if (fds[1].revents & POLLIN) {
            // Accepts until the non-blocking listener has no more. The new connections join the
            // poll in a later pass; the pointers in owners stay valid, as the vector moves only
            // the unique_ptrs.
            for (int client; (client = accept(listener, nullptr, nullptr)) >= 0;) {
                SetNonBlocking(client);
                const int yes = 1;
                setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                auto connection = std::make_unique<Connection>();
                connection->client = client;
                connections.push_back(std::move(connection));
            }
        }
        // Read again because poll may have slept; the delay counts from when the data is read.
        const int64_t after = NowMs();
        const int64_t readyMs = after + delayMs.load();
        std::vector<Connection *> failed;
        for (size_t index = 2; index < fds.size(); ++index) {
            Connection *connection = owners[index - 2].first;
            const bool isClient = owners[index - 2].second;
            const short events = fds[index].revents;
            bool ok = true;
            // A connecting socket reports writable or an error once the attempt is over, and
            // SO_ERROR tells which: 0 is success.
            if (!isClient && !connection->connected && (events & (POLLOUT | POLLERR | POLLHUP))) {
                int error = 0;
                socklen_t length = sizeof error;
                getsockopt(connection->server, SOL_SOCKET, SO_ERROR, &error, &length);
                connection->connected = error == 0;
                ok = error == 0;
            } else if (events & (POLLIN | POLLHUP | POLLERR)) {
                // A hang-up or an error is read too, so that recv reports the end or the failure.
                ok = isClient ? ReadInto(connection->client, connection->up, readyMs)
                              : ReadInto(connection->server, connection->down, readyMs);
            }
            if (ok && (events & POLLOUT) && connection->connected) {
                if (isClient) {
                    ok = WriteFrom(connection->client, connection->down, after, SIZE_MAX) >= 0;
                } else {
                    const ssize_t written = WriteFrom(connection->server, connection->up, after, allowance);
                    ok = written >= 0;
                    if (written > 0) {
                        tokens -= static_cast<double>(written);
                        bytesToServer.fetch_add(static_cast<uint64_t>(written));
                    }
                }
            }
            if (!ok) {
                failed.push_back(connection);
            }
        }
        // An end that closed, once what it sent has passed, closes the same side of the other.
        for (auto &connection : connections) {
            if (connection->connected && connection->up.ended && connection->up.Drained() && !connection->upShut) {
                shutdown(connection->server, SHUT_WR);
                connection->upShut = true;
            }
            if (connection->down.ended && connection->down.Drained() && !connection->downShut) {
                shutdown(connection->client, SHUT_WR);
                connection->downShut = true;
            }
        }
        connections.erase(
            std::remove_if(connections.begin(), connections.end(),
                           [&](const std::unique_ptr<Connection> &connection) {
                               // Drops a connection that failed, one closed in both directions,
                               // and one whose connect was refused at once. This comes after the
                               // event loop, which still uses raw pointers to them.
                               return std::find(failed.begin(), failed.end(), connection.get()) != failed.end() ||
                                      (connection->upShut && connection->downShut) ||
                                      (connection->up.ended && connection->down.ended && !connection->connected);
                           }),
            connections.end());
    }
}
