#pragma once

#include <cstdint>
#include <optional>

// This process's newest established TCP connection to a port (the broadcast's, which libobs owns):
// what its peer has acknowledged, and the size of its send buffer.
namespace platform {

// The bytes the peer has acknowledged so far (the kernel's count, not what was handed to the
// socket: a dead path stops it at once while a send buffer still takes megabytes). None when the
// process has no such connection.
std::optional<uint64_t> AcknowledgedBytesToPort(uint16_t port);

// Holds the connection's send buffer to about this many bytes (the kernel's own sizing grows it to
// megabytes, seconds of a stream that a congested path then delivers late); false when there is no
// such connection.
bool LimitSendBufferToPort(uint16_t port, int bytes);

} // namespace platform
