#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The broadcast's connection as a state machine with a clock of its own (monotonic milliseconds),
// so its rules can be run through minutes in a test: it says when the link counts as lost (no byte
// for SilenceMs, an attempt that did not connect within AttemptTimeoutMs), how long to wait before
// the next attempt, and when to give up (no connection again within GiveUpMs of the loss). It
// holds no output: the engine makes and retires those.
class StreamConnection {
public:
    using Clock = std::function<int64_t()>;
    explicit StreamConnection(Clock nowMs);

    // What a loss comes to: the attempt to make next and the wait before it, or the end.
    struct Loss {
        bool givenUp = false;
        int attempt = 0;
        int delayMs = 0;
        // Given up: why the connection was lost in the first place.
        QString reason;
    };

    // An output was started and is connecting (the first one, or an attempt after a loss).
    void AttemptStarted();
    // The output connected: true when it was made again after a loss.
    bool Connected();
    // Each look at a connected link: the bytes the server has taken so far. A reason when the link
    // has carried nothing for too long.
    std::optional<QString> SawBytes(uint64_t bytes);
    // Each look while an attempt connects: a reason when it has taken too long.
    std::optional<QString> AttemptOverdue() const;
    Loss Lost(const QString &reason);
    // The output says it reconnects by itself: the attempt it is at.
    int ReconnectingByItself();
    // The broadcast ended (stopped, failed, given up).
    void End();

    bool IsConnected() const { return connected; }
    // Between a loss and the connection made again.
    bool Reconnecting() const { return attempt > 0; }
    int Attempt() const { return attempt; }

private:
    Clock now;
    bool connected = false;
    int attempt = 0;
    uint64_t bytesSeen = 0;
    int64_t bytesChangedAt = 0;
    int64_t attemptStartedAt = 0;
    int64_t lostAt = 0;
    QString lostReason;
};
