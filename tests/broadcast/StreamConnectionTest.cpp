/*
 * Runs a StreamConnection through connecting, falling silent, retrying and giving up, with minutes
 * of waiting passed in an instant. Each test plays the engine's part: it moves nowMs, reports
 * attempts, connections and byte counts, and checks the reason or Loss that comes back. A Loss
 * feeds the next attempt, since its delayMs is the wait before AttemptStarted is called again.
 */
#include "broadcast/ConnectionHealth.h"
#include "broadcast/StreamConnection.h"

#include <gtest/gtest.h>

namespace {

// The connection's rules run on a clock the test moves.
class StreamConnectionTest : public ::testing::Test {
protected:
    int64_t nowMs = 0;
    // nowMs is declared first, so it holds a value even if the link asks for the time while being
    // built.
    StreamConnection link{[this] { return nowMs; }};

    // One attempt that never connects: started, looked at until it is overdue.
    StreamConnection::Loss FailOneAttempt(const StreamConnection::Loss &loss)
    {
        nowMs += loss.delayMs;
        link.AttemptStarted();
        std::optional<QString> overdue;
        // Looking every 500 ms can notice the timeout up to 500 ms late, which the upper bound in
        // the give-up test allows for.
        while (!(overdue = link.AttemptOverdue())) {
            nowMs += 500; // the engine's look
        }
        return link.Lost(*overdue);
    }
};

const QString Silent = QStringLiteral("与推流服务器的连接已断开：连接没有传输数据");

} // namespace

TEST_F(StreamConnectionTest, ALinkIsLostAfterThreeSilentSecondsAndNeverWhileBytesFlow)
{
    link.AttemptStarted();
    EXPECT_FALSE(link.AttemptOverdue()) << "a first attempt's failure is libobs's to report";
    EXPECT_FALSE(link.Connected()) << "connected the first time";
    for (uint64_t bytes = 1; nowMs < int64_t{10} * 60 * 1000; ++bytes, nowMs += 1000) {
        ASSERT_FALSE(link.SawBytes(bytes)) << nowMs;
    }
    const int64_t lastBytes = nowMs - 1000;
    // After the loop nowMs is 600000 and the last new count, 600, came at 599000. Repeating 600
    // brings no new bytes, so the silence runs from 599000.
    nowMs = lastBytes + connection::SilenceMs - 1;
    EXPECT_FALSE(link.SawBytes(600));
    nowMs = lastBytes + connection::SilenceMs;
    EXPECT_EQ(link.SawBytes(600), Silent);
}

TEST_F(StreamConnectionTest, AttemptsWaitLongerEachTimeAndGiveUpFiveMinutesAfterTheLoss)
{
    link.AttemptStarted();
    link.Connected();
    StreamConnection::Loss loss = link.Lost(Silent);
    const int64_t lostAt = nowMs;
    std::vector<int> delays = {loss.delayMs};
    while (!loss.givenUp) {
        ASSERT_TRUE(link.Reconnecting());
        EXPECT_EQ(link.Attempt(), loss.attempt);
        loss = FailOneAttempt(loss);
        delays.push_back(loss.delayMs);
    }
    EXPECT_EQ(std::vector<int>(delays.begin(), delays.begin() + 5), (std::vector<int>{1000, 2000, 3000, 5000, 5000}));
    EXPECT_GE(nowMs - lostAt, connection::GiveUpMs);
    EXPECT_LT(nowMs - lostAt, connection::GiveUpMs + connection::LongestDelayMs + connection::AttemptTimeoutMs + 500)
        << "given up at the first loss after five minutes";
    EXPECT_EQ(loss.reason, Silent) << "the first loss's reason, not the last attempt's";
    EXPECT_FALSE(link.Reconnecting());
}

TEST_F(StreamConnectionTest, AConnectionMadeAgainStartsTheFiveMinutesAfresh)
{
    link.AttemptStarted();
    link.Connected();
    StreamConnection::Loss loss = link.Lost(Silent);
    loss = FailOneAttempt(loss);
    nowMs += int64_t{4} * 60 * 1000;
    link.AttemptStarted();
    EXPECT_TRUE(link.Connected()) << "made again";
    EXPECT_FALSE(link.Reconnecting());
    nowMs += int64_t{2} * 60 * 1000;
    // More than six minutes after the first loss: without the fresh start this one would be given
    // up.
    loss = link.Lost(QStringLiteral("输出出错"));
    EXPECT_FALSE(loss.givenUp);
    EXPECT_EQ(loss.attempt, 1);

    link.End();
    EXPECT_FALSE(link.Reconnecting());
    EXPECT_FALSE(link.IsConnected());
}
