#include "uai/VeskUaiSession.h"

#include "uai/BlockStore.h"
#include "uai/ErrorTranslation.h"
#include "uai/Replies.h"
#include "uai/UserAgent.h"

#include <chrono>
#include <cstring>

namespace uai {

VeskUaiSession::VeskUaiSession(Hosts hosts, TransportLimits limits, int qrPollIntervalMs)
    : hosts(std::move(hosts)), limits(limits), qrPollIntervalMs(qrPollIntervalMs)
{
}

namespace {

// What the platform said when it refused the calling thread's last request.
thread_local std::string lastRefusal;
// How the calling thread's last request went on the way.
thread_local int32_t lastTransportOutcome = VeskUaiTransportNone;

int32_t OutcomeOf(const HttpReply &reply)
{
    if (reply.transportError) {
        return reply.timedOut ? VeskUaiTransportTimedOut : VeskUaiTransportUnreachable;
    }
    return reply.status >= 500 ? VeskUaiTransportServerError : VeskUaiTransportAnswered;
}

} // namespace

HRESULT VeskUaiSession::QueryInterface(REFIID riid, void **object)
{
    if (object != nullptr && riid == IID_IVeskUaiLoginControl) {
        *object = static_cast<IVeskUaiLoginControl *>(&loginControl);
        AddRef();
        return S_OK;
    }
    if (object != nullptr && riid == IID_IVeskUaiRefusal) {
        *object = static_cast<IVeskUaiRefusal *>(&refusal);
        AddRef();
        return S_OK;
    }
    if (object != nullptr && riid == IID_IVeskUaiTransport) {
        *object = static_cast<IVeskUaiTransport *>(&transportReport);
        AddRef();
        return S_OK;
    }
    return ComObject::QueryInterface(riid, object);
}

bool VeskUaiSession::IsDevelopmentEnvironment()
{
    std::lock_guard lock(stateMutex);
    return development;
}

void VeskUaiSession::EnableDevelopmentEnvironment()
{
    std::lock_guard lock(stateMutex);
    development = true;
}

void VeskUaiSession::DisableDevelopmentEnvironment()
{
    std::lock_guard lock(stateMutex);
    development = false;
}

int32_t VeskUaiSession::FreeMemory(void *block)
{
    return FreeBlock(block);
}

// The strings are copied under the lock, so the caller can build and send without holding it.
// hosts is passed by reference, which is why a context must not outlive the session.
RequestContext VeskUaiSession::Context()
{
    std::lock_guard lock(stateMutex);
    return RequestContext{hosts, development, token, roomId};
}

HttpReply VeskUaiSession::Transport(const HttpRequest &request, const std::function<bool()> &abandoned) const
{
    HttpReply reply = Send(request, UserAgent(), limits, [&] { return closing.load() || (abandoned && abandoned()); });
    lastTransportOutcome = OutcomeOf(reply);
    return reply;
}

int32_t VeskUaiSession::TransportReport::GetLastTransportOutcome()
{
    return lastTransportOutcome;
}

HRESULT VeskUaiSession::SendWithCodeTest(const HttpRequest &request) const
{
    // Cleared first, so that after a success or a transport failure GetLastRefusal does not return
    // the text of an earlier refusal.
    lastRefusal.clear();
    const HttpReply reply = Transport(request);
    if (reply.transportError) {
        return reply.timedOut ? E_TIMEOUT_ELAPSED : E_FAIL;
    }
    const HRESULT result = ReadCodeTest(reply.body);
    if (FAILED(result)) {
        lastRefusal = ReadRefusal(reply.body);
    }
    return result;
}

// The text is thread-local, so this must be called on the thread whose request was refused. With
// no refusal the block holds just the terminator, not a null pointer.
HRESULT VeskUaiSession::Refusal::GetLastRefusal(char **message)
{
    if (message == nullptr) {
        return E_POINTER;
    }
    return Guarded([&] {
        *message = static_cast<char *>(AllocateBlock(lastRefusal.size() + 1));
        if (*message == nullptr) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(*message, lastRefusal.c_str(), lastRefusal.size() + 1);
        return S_OK;
    });
}

HRESULT VeskUaiSession::LoginByToken(const char *tokenArgument)
{
    if (tokenArgument == nullptr) {
        return E_INVALIDARG;
    }
    return Guarded([&] {
        const std::string newToken(tokenArgument);
        const HttpReply reply = Transport(AccountInfoRequest(Context(), newToken));
        // A platform that is down says nothing of the token, whatever its error page holds.
        if (reply.transportError || reply.status >= 500) {
            return E_FAIL;
        }
        const AccountInfo info = ReadAccountInfo(reply.body);
        if (FAILED(info.result)) {
            return info.result;
        }
        std::lock_guard lock(stateMutex);
        token = newToken;
        roomId = info.roomId;
        return S_OK;
    });
}

bool VeskUaiSession::Cancelled(uint64_t generation)
{
    std::lock_guard lock(cancelMutex);
    return cancelGeneration != generation;
}

// wait_for returns the predicate's value, hence the negation: true after a full interval, false as
// soon as the generation differs. The predicate also covers spurious wake-ups and a cancel that
// came before the wait began.
bool VeskUaiSession::WaitBeforePoll(uint64_t generation)
{
    std::unique_lock lock(cancelMutex);
    return !cancelled.wait_for(lock, std::chrono::milliseconds(qrPollIntervalMs),
                               [&] { return cancelGeneration != generation; });
}

void VeskUaiSession::LoginControl::CancelAllRequests()
{
    // Set before the cancel, so a login woken by it already finds requests blocked. Nothing resets
    // the flag: the session sends no more requests afterwards.
    session.closing = true;
    CancelQrCodeLogin();
}

void VeskUaiSession::LoginControl::CancelQrCodeLogin()
{
    {
        std::lock_guard lock(session.cancelMutex);
        // A counter needs no reset: a login that started at 4 sees 5 and ends, while one started
        // later takes 5 as its own and is unaffected. Raising it under the mutex keeps a waiter
        // from missing the change between its test and its sleep.
        ++session.cancelGeneration;
    }
    session.cancelled.notify_all();
}

HRESULT VeskUaiSession::LoginByQrCode(QrCodeLoginCallback callback, void *context)
{
    if (callback == nullptr) {
        return E_INVALIDARG;
    }
    return Guarded([&] {
        uint64_t generation;
        {
            std::lock_guard lock(cancelMutex);
            generation = cancelGeneration;
        }
        for (;;) {
            if (Cancelled(generation)) {
                return E_ABORT;
            }
            const auto abandoned = [&] { return Cancelled(generation); };
            const HttpReply generated = Transport(QrCodeGenerateRequest(Context()), abandoned);
            if (generated.transportError) {
                return Cancelled(generation) ? E_ABORT : E_FAIL;
            }
            const QrCode code = ReadQrCode(generated.body);
            if (FAILED(code.result)) {
                return code.result;
            }
            if (callback(code.url.c_str(), context) == 0) {
                return E_ABORT;
            }
            for (;;) {
                if (Cancelled(generation)) {
                    return E_ABORT;
                }
                const HttpReply polled = Transport(QrCodeCheckRequest(Context(), code.code), abandoned);
                if (polled.transportError) {
                    return Cancelled(generation) ? E_ABORT : E_FAIL;
                }
                const QrCodeStatus status = ReadQrCodeStatus(polled.body);
                if (FAILED(status.result)) {
                    return status.result;
                }
                if (status.status < 3) {
                    if (!WaitBeforePoll(generation)) {
                        return E_ABORT;
                    }
                    continue;
                }
                if (status.status == 3) {
                    // A login given up meanwhile signs nobody in.
                    if (Cancelled(generation)) {
                        return E_ABORT;
                    }
                    return SUCCEEDED(LoginByToken(status.token.c_str())) ? S_OK : E_FAIL;
                }
                if (status.status == 5) {
                    break; // the code expired: fetch a new one at once
                }
                return E_FAIL;
            }
        }
    });
}

HRESULT VeskUaiSession::Logout()
{
    return Guarded([&] {
        // This copy keeps the token for the request, since the session's own is cleared before
        // sending. If the request then fails, the session is logged out all the same, and a second
        // call returns S_OK without sending anything.
        RequestContext context = Context();
        if (context.token.empty()) {
            return S_OK;
        }
        {
            // Forgotten before the request, whatever the platform answers.
            std::lock_guard lock(stateMutex);
            token.clear();
            roomId.clear();
        }
        const HttpReply reply = Transport(LogoutRequest(context));
        return reply.transportError ? E_FAIL : ReadLogout(reply.body);
    });
}

HRESULT VeskUaiSession::GetToken(char **tokenCopy)
{
    if (tokenCopy == nullptr) {
        return E_INVALIDARG;
    }
    return Guarded([&] {
        // When nobody is logged in this is empty, and the caller gets a one-byte block to free,
        // not a null pointer.
        const std::string current = Context().token;
        *tokenCopy = static_cast<char *>(AllocateBlock(current.size() + 1));
        if (*tokenCopy == nullptr) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(*tokenCopy, current.c_str(), current.size() + 1);
        return S_OK;
    });
}

HRESULT VeskUaiSession::GetRtmpList(int32_t paySwitch, RtmpPushInfo **info)
{
    if (info == nullptr) {
        return E_INVALIDARG;
    }
    *info = nullptr;
    return Guarded([&] {
        const HttpReply reply = Transport(RtmpListRequest(Context(), paySwitch));
        return reply.transportError ? E_FAIL : ReadRtmpPushInfo(reply.body, info);
    });
}

HRESULT VeskUaiSession::StartLive(const char *streamId, uint16_t cdnId, int32_t paySwitch)
{
    return Guarded([&] { return SendWithCodeTest(StartLiveRequest(Context(), streamId, cdnId, paySwitch)); });
}

HRESULT VeskUaiSession::CloseLive()
{
    return Guarded([&] { return SendWithCodeTest(CloseLiveRequest(Context())); });
}

HRESULT VeskUaiSession::GetRoomInfo(RoomInfo **info)
{
    if (info == nullptr) {
        return E_INVALIDARG;
    }
    *info = nullptr;
    return Guarded([&] {
        // One snapshot serves both the request and the reading of its reply, so switching the
        // environment meanwhile cannot mix the hosts of the two.
        const RequestContext context = Context();
        const HttpReply reply = Transport(RoomInfoRequest(context));
        return reply.transportError ? E_FAIL : ReadRoomInfo(reply.body, context.SiteHost(), info);
    });
}

HRESULT VeskUaiSession::ModifyRoomTitle(const char *title)
{
    return Guarded([&] { return SendWithCodeTest(ModifyRoomTitleRequest(Context(), title)); });
}

// Clears the caller's pointer before any work, so a failed call leaves it null. makeRequest runs
// inside Guarded, which therefore also covers errors while the request is built. A timeout is
// reported apart from other transport failures.
template <typename List>
HRESULT VeskUaiSession::FetchList(List **list, const std::function<HttpRequest()> &makeRequest,
                                  HRESULT (*read)(const std::string &, List **)) const
{
    if (list == nullptr) {
        return E_INVALIDARG;
    }
    *list = nullptr;
    return Guarded([&] {
        const HttpReply reply = Transport(makeRequest());
        if (reply.transportError) {
            return reply.timedOut ? E_TIMEOUT_ELAPSED : E_FAIL;
        }
        return read(reply.body, list);
    });
}

HRESULT VeskUaiSession::GetCategories(CategoryList **list)
{
    return FetchList<CategoryList>(
        list, [this] { return CategoriesRequest(Context()); }, ReadCategories);
}

HRESULT VeskUaiSession::GetChildCategories(const char *categoryId, ChildCategoryList **list)
{
    // categoryId is captured as a bare pointer, which is enough because FetchList runs the lambda
    // before it returns.
    return FetchList<ChildCategoryList>(
        list, [this, categoryId] { return ChildCategoriesRequest(Context(), categoryId); }, ReadChildCategories);
}

HRESULT VeskUaiSession::ModifyCategory(const char *categoryId, uint64_t childCategoryId)
{
    return Guarded([&] { return SendWithCodeTest(ModifyCategoryRequest(Context(), categoryId, childCategoryId)); });
}

HRESULT VeskUaiSession::GetDialects(DialectList **list)
{
    return FetchList<DialectList>(
        list, [this] { return DialectsRequest(Context()); }, ReadDialects);
}

HRESULT VeskUaiSession::ModifyDialect(const char *dialect)
{
    // The context supplies the room id, so the change applies to the logged-in account's room.
    return Guarded([&] { return SendWithCodeTest(ModifyDialectRequest(Context(), dialect)); });
}

} // namespace uai
