#pragma once

#include <VeskUai/VeskUai.h>
#include <cstdint>

// What a check of the stored login token leads to. The first is what a check that failed in itself
// (an exception stopped on its thread) comes to.
enum class StoredLoginStep {
    TryAgainLater, // the platform could not be reached or was unwell: the token stays, and is tried again
    SignedIn,      // the platform accepted the token
    SignedOut,     // the platform answered and refused the token
};

// From LoginByToken's result and the transport outcome of its request (VeskUaiTransportOutcome).
// Only an answer from a reachable, working platform can sign the streamer out.
StoredLoginStep DecideStoredLogin(HRESULT result, int32_t transportOutcome);

// The transport outcome of the calling thread's last request to the platform (VeskUaiTransportNone
// where the session cannot tell).
int32_t LastTransportOutcome(IVeskUaiSession *session);

// The wait before the platform is tried again after `failedAttempts` failed attempts in a row (1, 2,
// 4, 8, 16 s, then 30 s): the stored login's check and the QR code login.
int PlatformRetryDelayMs(int failedAttempts);
