#pragma once

#include "uai/ComObject.h"
#include "uai/CurlRequest.h"
#include "uai/Hosts.h"
#include "uai/RequestBuilder.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace uai {

// The session behind IVeskUaiSession. Token, room id and the development flag are guarded by one
// mutex and copied under it whenever a request is built, so the QR-code login worker may finish a
// login while the GUI thread asks for room information.
class VeskUaiSession final : public ComObject<VeskUaiSession, IVeskUaiSession> {
public:
    static constexpr const GUID &InterfaceIdentifier = IID_IVeskUaiSession;

    explicit VeskUaiSession(Hosts hosts, TransportLimits limits = {}, int qrPollIntervalMs = 2000);

    HRESULT QueryInterface(REFIID riid, void **object) override;

    bool IsDevelopmentEnvironment() override;
    void EnableDevelopmentEnvironment() override;
    void DisableDevelopmentEnvironment() override;
    int32_t FreeMemory(void *block) override;
    HRESULT LoginByToken(const char *token) override;
    HRESULT LoginByQrCode(QrCodeLoginCallback callback, void *context) override;
    HRESULT Logout() override;
    HRESULT GetToken(char **token) override;
    HRESULT GetRtmpList(int32_t paySwitch, RtmpPushInfo **info) override;
    HRESULT StartLive(const char *streamId, uint16_t cdnId, int32_t paySwitch) override;
    HRESULT CloseLive() override;
    HRESULT GetRoomInfo(RoomInfo **info) override;
    HRESULT ModifyRoomTitle(const char *title) override;
    HRESULT GetCategories(CategoryList **list) override;
    HRESULT GetChildCategories(const char *categoryId, ChildCategoryList **list) override;
    HRESULT ModifyCategory(const char *categoryId, uint64_t childCategoryId) override;
    HRESULT GetDialects(DialectList **list) override;
    HRESULT ModifyDialect(const char *dialect) override;

private:
    // The session's further interfaces: tear-offs that share its reference count and its
    // QueryInterface.
    template <typename Interface> class TearOff : public Interface {
    public:
        explicit TearOff(VeskUaiSession &session) : session(session) {}
        HRESULT QueryInterface(REFIID riid, void **object) override { return session.QueryInterface(riid, object); }
        ULONG AddRef() override { return session.AddRef(); }
        ULONG Release() override { return session.Release(); }

    protected:
        VeskUaiSession &session;
    };

    class LoginControl final : public TearOff<IVeskUaiLoginControl> {
    public:
        using TearOff::TearOff;
        void CancelQrCodeLogin() override;
        void CancelAllRequests() override;
    };

    class Refusal final : public TearOff<IVeskUaiRefusal> {
    public:
        using TearOff::TearOff;
        HRESULT GetLastRefusal(char **message) override;
    };

    class TransportReport final : public TearOff<IVeskUaiTransport> {
    public:
        using TearOff::TearOff;
        int32_t GetLastTransportOutcome() override;
    };

    RequestContext Context();
    // Every request ends at once when the session is closing; a login's also when it is cancelled.
    HttpReply Transport(const HttpRequest &request, const std::function<bool()> &abandoned = {}) const;
    HRESULT SendWithCodeTest(const HttpRequest &request) const;
    // The list operations: the request, and its reply read into a list block.
    template <typename List>
    HRESULT FetchList(List **list, const std::function<HttpRequest()> &makeRequest,
                      HRESULT (*read)(const std::string &, List **)) const;
    // Waits one poll interval; false when the login was cancelled meanwhile.
    bool WaitBeforePoll(uint64_t generation);
    bool Cancelled(uint64_t generation);

    const Hosts hosts;
    const TransportLimits limits;
    const int qrPollIntervalMs;
    LoginControl loginControl{*this};
    Refusal refusal{*this};
    TransportReport transportReport{*this};

    std::mutex stateMutex;
    bool development = false;
    std::string token;
    std::string roomId;

    std::atomic_bool closing{false};
    std::mutex cancelMutex;
    std::condition_variable cancelled;
    uint64_t cancelGeneration = 0;
};

} // namespace uai
