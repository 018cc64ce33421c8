/*
 * Tracks one link through connected and attempt, where an attempt above 0 means a lost link is
 * being made again. Times are judged only when the caller asks, so SawBytes and AttemptOverdue
 * must be polled, and the reasons they return change no state.
 */
#include "broadcast/StreamConnection.h"

#include "broadcast/ConnectionHealth.h"

#include <utility>

StreamConnection::StreamConnection(Clock nowMs) : now(std::move(nowMs)) {}

void StreamConnection::AttemptStarted()
{
    connected = false;
    attemptStartedAt = now();
}

bool StreamConnection::Connected()
{
    const bool again = attempt > 0;
    connected = true;
    attempt = 0;
    bytesSeen = 0;
    bytesChangedAt = now();
    return again;
}

std::optional<QString> StreamConnection::SawBytes(uint64_t bytes)
{
    if (!connected) {
        return std::nullopt;
    }
    if (bytes != bytesSeen) {
        bytesSeen = bytes;
        bytesChangedAt = now();
        return std::nullopt;
    }
    if (now() - bytesChangedAt >= connection::SilenceMs) {
        return QStringLiteral("与推流服务器的连接已断开：连接没有传输数据");
    }
    return std::nullopt;
}

std::optional<QString> StreamConnection::AttemptOverdue() const
{
    // The first connection has attempt 0 and is never overdue here.
    if (connected || attempt == 0 || now() - attemptStartedAt < connection::AttemptTimeoutMs) {
        return std::nullopt;
    }
    return QStringLiteral("无法连接到推流服务器：连接超时");
}

StreamConnection::Loss StreamConnection::Lost(const QString &reason)
{
    connected = false;
    // Only the first loss sets the time and reason; failed attempts after it count against the
    // same GiveUpMs, giving attempts 1, 2, 3 until Connected or End resets the count.
    if (attempt == 0) {
        lostAt = now();
        lostReason = reason;
    }
    if (now() - lostAt >= connection::GiveUpMs) {
        attempt = 0;
        return {true, 0, 0, lostReason};
    }
    ++attempt;
    return {false, attempt, connection::DelayBeforeAttemptMs(attempt), {}};
}

int StreamConnection::ReconnectingByItself()
{
    return ++attempt;
}

void StreamConnection::End()
{
    connected = false;
    attempt = 0;
}
