#include "studio/StoredLoginDecision.h"

#include <gtest/gtest.h>

// Only a platform that answered can sign the streamer out; every other failure keeps the token
// for another try.
TEST(StoredLoginDecision, OnlyARefusalFromAnAnsweringPlatformSignsOut)
{
    const struct {
        HRESULT result;
        int32_t outcome;
        StoredLoginStep step;
    } cases[] = {
        {S_OK, VeskUaiTransportAnswered, StoredLoginStep::SignedIn},
        {E_FAIL, VeskUaiTransportAnswered, StoredLoginStep::SignedOut},        // refused
        {E_FAIL, VeskUaiTransportUnreachable, StoredLoginStep::TryAgainLater}, // no network yet
        {E_FAIL, VeskUaiTransportTimedOut, StoredLoginStep::TryAgainLater},    // a dead route
        {E_TIMEOUT_ELAPSED, VeskUaiTransportTimedOut, StoredLoginStep::TryAgainLater},
        {E_FAIL, VeskUaiTransportServerError, StoredLoginStep::TryAgainLater},     // 5xx
        {E_FAIL, VeskUaiTransportNone, StoredLoginStep::TryAgainLater},            // no request made
        {E_OUTOFMEMORY, VeskUaiTransportAnswered, StoredLoginStep::TryAgainLater}, // our failure, not theirs
        {E_FAIL, 99, StoredLoginStep::TryAgainLater},                              // an outcome not known
    };
    for (const auto &row : cases) {
        EXPECT_EQ(DecideStoredLogin(row.result, row.outcome), row.step) << std::hex << row.result << " " << row.outcome;
    }
}

TEST(StoredLoginDecision, TheRetryWaitGrowsAndIsBounded)
{
    const int expected[] = {1000, 1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (int failed = 0; failed < 8; ++failed) {
        EXPECT_EQ(PlatformRetryDelayMs(failed), expected[failed]) << failed;
    }
    EXPECT_EQ(PlatformRetryDelayMs(1000000), 30000);
}
