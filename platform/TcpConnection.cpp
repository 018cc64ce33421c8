#include "platform/TcpConnection.h"

#include <cstdlib>
#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The kernel's number for an established connection (tcp_info's tcpi_state).
constexpr uint8_t TcpEstablished = 1;

// The port of the socket's peer; 0 when it has none or is not a TCP socket of IPv4 or IPv6.
uint16_t PeerPort(int fd)
{
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
        return 0;
    }
    sockaddr_storage peer{};
    length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0) {
        return 0;
    }
    if (peer.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in &>(peer).sin_port);
    }
    if (peer.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port);
    }
    return 0;
}

// The newest established connection to the port, with its tcp_info; -1 when there is none. Socket
// inodes grow with their creation: the newest connection is the one in use, an older one is still
// being closed.
int NewestConnectionTo(uint16_t port, tcp_info *info)
{
    DIR *folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return -1;
    }
    const int own = dirfd(folder);
    int found = -1;
    ino_t newest = 0;
    while (const dirent *entry = readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        struct stat status {};
        if (entry->d_name[0] == '.' || fd == own || fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode) ||
            status.st_ino < newest || PeerPort(fd) != port) {
            continue;
        }
        tcp_info read{};
        socklen_t length = sizeof read;
        if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &read, &length) == 0 && read.tcpi_state == TcpEstablished) {
            newest = status.st_ino;
            found = fd;
            *info = read;
        }
    }
    closedir(folder);
    return found;
}

} // namespace

std::optional<uint64_t> AcknowledgedBytesToPort(uint16_t port)
{
    tcp_info info{};
    if (NewestConnectionTo(port, &info) < 0) {
        return std::nullopt;
    }
    return info.tcpi_bytes_acked;
}

bool LimitSendBufferToPort(uint16_t port, int bytes)
{
    tcp_info info{};
    const int fd = NewestConnectionTo(port, &info);
    return fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
}

} // namespace platform
