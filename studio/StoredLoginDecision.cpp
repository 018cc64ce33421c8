/*
 * Sorts a login result into accepted, refused or retry, and works out how long to wait before a
 * retry.
 */
#include "studio/StoredLoginDecision.h"

#include <algorithm>

StoredLoginStep DecideStoredLogin(HRESULT result, int32_t transportOutcome)
{
    // Success counts whatever the transport outcome says.
    if (SUCCEEDED(result)) {
        return StoredLoginStep::SignedIn;
    }
    // A refusal needs an answer; anything short of one (no request made at all included) keeps the token.
    return transportOutcome == VeskUaiTransportAnswered && result != E_OUTOFMEMORY ? StoredLoginStep::SignedOut
                                                                                   : StoredLoginStep::TryAgainLater;
}

int PlatformRetryDelayMs(int failedAttempts)
{
    constexpr int FirstMs = 1000, LongestMs = 30000;
    // The clamp bounds the shift for any count: 0 waits 1000 ms like 1, while 6 or 100 gives
    // 32000, cut to 30000.
    const int doublings = std::clamp(failedAttempts - 1, 0, 5);
    return std::min(FirstMs << doublings, LongestMs);
}

int32_t LastTransportOutcome(IVeskUaiSession *session)
{
    IVeskUaiTransport *transport = nullptr;
    if (FAILED(session->QueryInterface(IID_IVeskUaiTransport, reinterpret_cast<void **>(&transport)))) {
        return VeskUaiTransportNone;
    }
    const int32_t outcome = transport->GetLastTransportOutcome();
    // Releases the reference that QueryInterface added.
    transport->Release();
    return outcome;
}
