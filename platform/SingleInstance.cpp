/*
 * Decides through a flock on the data folder which program is first, and lets later starts knock
 * on a Unix socket. The constructor takes the lock before it touches the socket; Listen then ties
 * the socket to the event loop, where Answer replies with one byte and emits Knocked. HandOver is
 * the other end: it connects and waits for that byte. Both ends derive the socket's path from the
 * folder, so they meet without any other agreement.
 */
#include "platform/SingleInstance.h"

#include "platform/DebugOutput.h"
#include "platform/UserDataFolder.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// A stable name for a folder: the same folder gives the same socket in every build.
uint64_t Fnv1a(const std::string &text)
{
    uint64_t hash = 1469598103934665603ULL;
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    return hash;
}

bool FillAddress(const std::string &path, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // The terminating null must fit as well: with Linux's 108 bytes, a path of 107 characters
    // passes and one of 108 does not.
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

std::string SingleInstance::SocketPath(const std::string &folder)
{
    // Resolves links and relative parts, so two spellings of one folder give the same socket name.
    // A folder that cannot be resolved is used as spelled.
    char *resolved = realpath(folder.c_str(), nullptr);
    const std::string canonical = resolved != nullptr ? resolved : folder;
    std::free(resolved);
    // The name takes 9 + 16 + 7 characters and a null, 33 bytes in all.
    char name[64];
    std::snprintf(name, sizeof name, "vesklive-%016llx.socket", static_cast<unsigned long long>(Fnv1a(canonical)));
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && access(runtime, W_OK | X_OK) == 0) {
        return std::string(runtime) + "/" + name;
    }
    return canonical + "/." + name;
}

SingleInstance::SingleInstance(const std::string &folder) : folder(folder)
{
    if (access(folder.c_str(), F_OK) != 0 && !MakePrivateFolder(folder)) {
        WriteDebugLine("the program's data folder could not be made: " + folder);
    }
    // The lock lasts as long as this open file does. O_CLOEXEC keeps it out of programs started
    // later, which could otherwise hold the lock after this one has ended.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // Nothing to lock: the program runs, and says later that its folder cannot be used.
        WriteDebugLine("the program's data folder could not be opened: " + folder);
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means that someone else holds the lock. After any other error the
        // program counts as first, but runs without lock and socket.
        first = errno != EWOULDBLOCK;
        close(fd);
        return;
    }
    lockFd = fd;

    const std::string path = SocketPath(folder);
    sockaddr_un address{};
    if (!FillAddress(path, address)) {
        WriteDebugLine("the socket path for later starts is too long: " + path);
        // The lock is kept and first stays true; only knocks cannot arrive.
        return;
    }
    listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // The lock is ours: a socket left there belongs to a program that has ended.
    unlink(path.c_str());
    if (listenFd < 0 || bind(listenFd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        listen(listenFd, 8) != 0) {
        WriteDebugLine("later starts cannot reach this program: " + std::string(std::strerror(errno)));
        if (listenFd >= 0) {
            close(listenFd);
            listenFd = -1;
        }
    }
}

SingleInstance::~SingleInstance()
{
    delete notifier;
    if (listenFd >= 0) {
        close(listenFd);
        // Done while the lock is still held: once it is released, a new first program could have
        // bound its own socket at this path, and that one would be deleted.
        unlink(SocketPath(folder).c_str());
    }
    if (lockFd >= 0) {
        close(lockFd);
    }
}

void SingleInstance::Listen()
{
    if (listenFd < 0 || notifier != nullptr) {
        return;
    }
    notifier = new QSocketNotifier(listenFd, QSocketNotifier::Read);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::Answer);
}

void SingleInstance::Answer()
{
    // One activation can stand for several waiting connections, so they are accepted until none is
    // left. The listening socket is non-blocking, so the last accept4 returns instead of waiting.
    for (;;) {
        const int peer = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            return;
        }
        // Only the same user reaches the runtime folder; the answer tells the later start that its
        // knock was heard.
        const char answer = '!';
        (void)!send(peer, &answer, 1, MSG_NOSIGNAL);
        close(peer);
        emit Knocked();
    }
}

bool SingleInstance::HandOver(int timeoutMs) const
{
    sockaddr_un address{};
    if (!FillAddress(SocketPath(folder), address)) {
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool answered = false;
    // The kernel completes a connection as soon as the other program listens, even if its event
    // loop is not running yet. Therefore only the byte from Answer counts; a peer that closes
    // without it makes recv return 0, which is no answer.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        pollfd wait{fd, POLLIN, 0};
        char answer = 0;
        answered = poll(&wait, 1, timeoutMs) == 1 && recv(fd, &answer, 1, 0) == 1 && answer == '!';
    }
    close(fd);
    return answered;
}

} // namespace platform
