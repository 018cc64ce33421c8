/*
 * Tries the stored token until the platform accepts or refuses it. Attempt makes the request on
 * the pool, DecideStoredLogin turns the result into a step, and Decided announces it or arms the
 * single-shot timer that calls Attempt again.
 */
#include "studio/StoredLoginCheck.h"

#include "platform/DebugOutput.h"
#include "platform/RunInBackground.h"

#include <VeskUai/VeskUai.h>

StoredLoginCheck::StoredLoginCheck(IVeskUaiSession *session, std::string token, QObject *parent)
    : QObject(parent), session(session), token(std::move(token))
{
    pool.setMaxThreadCount(1);
    retry.setSingleShot(true);
    connect(&retry, &QTimer::timeout, this, &StoredLoginCheck::Attempt);
}

StoredLoginCheck::~StoredLoginCheck()
{
    retry.stop();
    // The pool's task uses the raw session pointer, so the session must outlive this wait.
    pool.waitForDone();
}

void StoredLoginCheck::Start()
{
    Attempt();
}

void StoredLoginCheck::Stop()
{
    // The flag is never cleared, so a later Start does nothing. A request already running is not
    // interrupted; Decided drops its answer.
    stopped = true;
    retry.stop();
}

void StoredLoginCheck::Attempt()
{
    if (stopped) {
        return;
    }
    IVeskUaiSession *asked = session;
    platform::RunInBackground(
        &pool, this,
        [asked, token = token] {
            // The outcome is the calling thread's: it is read on the thread that made the request.
            const HRESULT result = asked->LoginByToken(token.c_str());
            return DecideStoredLogin(result, LastTransportOutcome(asked));
        },
        [this](StoredLoginStep step) { Decided(step); });
}

void StoredLoginCheck::Decided(StoredLoginStep step)
{
    if (stopped) {
        return;
    }
    switch (step) {
    case StoredLoginStep::SignedIn:
        platform::WriteDebugLine("login: the stored token was accepted");
        emit SignedIn();
        return;
    case StoredLoginStep::SignedOut:
        platform::WriteDebugLine("login: the platform refused the stored token");
        emit Refused();
        return;
    case StoredLoginStep::TryAgainLater:
        break;
    }
    // Counted before the delay is worked out: the first failure waits 1000 ms, the third 4000 ms.
    ++failedAttempts;
    const int waitMs = PlatformRetryDelayMs(failedAttempts);
    platform::WriteDebugLine("login: the platform could not be reached; trying again in " + std::to_string(waitMs) +
                             " ms");
    retry.start(waitMs);
    emit Waiting(waitMs);
}
