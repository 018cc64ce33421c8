#pragma once

// The account service client library: the only place that talks to the platform's web API.
// One exported factory, VeskUaiCreateSession, makes a session; everything else is a call on
// IVeskUaiSession. Texts are zero-terminated UTF-8. Blocks that operations return are owned by
// the library and released exactly once with the session's FreeMemory.

#include <cstddef>
#include <cstdint>

#if defined(VESKUAI_BUILDING)
#define VESKUAI_EXPORT __attribute__((visibility("default")))
#else
#define VESKUAI_EXPORT
#endif

using HRESULT = int32_t;
using ULONG = uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_BOUNDS = static_cast<HRESULT>(0x8000000Bu);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
// HRESULT_FROM_WIN32(ERROR_TIMEOUT): the platform did not answer within the request's time limit.
constexpr HRESULT E_TIMEOUT_ELAPSED = static_cast<HRESULT>(0x800705B4u);

constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}
constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using REFIID = const GUID &;

inline bool operator==(const GUID &a, const GUID &b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) {
            return false;
        }
    }
    return true;
}

// {00000000-0000-0000-C000-000000000046}
inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {F517265D-C4A1-4E5B-A99A-0AAEB41A275A}
inline constexpr GUID IID_IVeskUaiSession = {
    0xF517265D, 0xC4A1, 0x4E5B, {0xA9, 0x9A, 0x0A, 0xAE, 0xB4, 0x1A, 0x27, 0x5A}};

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void **object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// Blocks returned across the boundary. A text that would be empty is a null pointer.
struct RtmpPushInfo {
    const char *streamId;
    uint16_t cdnId; // low bytes of an 8-byte field; the rest is zero
    uint8_t reserved[6];
    const char *pushUrl;
};

struct RoomInfo {
    const char *roomId;
    const char *roomUrl;
    const char *roomName;
    const char *nickname;
    const char *categoryName;
    const char *dialect; // the only field that may be null
    const char *hotValue;
    const char *fans;
    const char *categoryId;
    const char *childCategoryId;
};

struct CategoryEntry {
    const char *id;
    const char *name;
};

struct CategoryList {
    uint64_t count;
    CategoryEntry entries[1]; // count entries
};

struct ChildCategoryEntry {
    uint64_t id;
    const char *name;
};

struct ChildCategoryList {
    uint64_t count;
    ChildCategoryEntry entries[1]; // count entries
};

struct DialectList {
    uint64_t count;
    const char *entries[1]; // count entries
};

static_assert(sizeof(RtmpPushInfo) == 24 && offsetof(RtmpPushInfo, pushUrl) == 16);
static_assert(sizeof(RoomInfo) == 80);
static_assert(offsetof(CategoryList, entries) == 8 && sizeof(CategoryEntry) == 16);
static_assert(offsetof(ChildCategoryList, entries) == 8 && sizeof(ChildCategoryEntry) == 16);
static_assert(offsetof(DialectList, entries) == 8);

// Called once for every QR code obtained, on the thread that runs LoginByQrCode, with the code's
// URL (valid only during the call). Returns nonzero to keep waiting, zero to give up.
using QrCodeLoginCallback = int32_t (*)(const char *url, void *context);

struct IVeskUaiSession : IUnknown {
    virtual bool IsDevelopmentEnvironment() = 0;
    virtual void EnableDevelopmentEnvironment() = 0;
    virtual void DisableDevelopmentEnvironment() = 0;
    virtual int32_t FreeMemory(void *block) = 0;
    virtual HRESULT LoginByToken(const char *token) = 0;
    virtual HRESULT LoginByQrCode(QrCodeLoginCallback callback, void *context) = 0;
    virtual HRESULT Logout() = 0;
    virtual HRESULT GetToken(char **token) = 0;
    virtual HRESULT GetRtmpList(int32_t paySwitch, RtmpPushInfo **info) = 0;
    virtual HRESULT StartLive(const char *streamId, uint16_t cdnId, int32_t paySwitch) = 0;
    virtual HRESULT CloseLive() = 0;
    virtual HRESULT GetRoomInfo(RoomInfo **info) = 0;
    virtual HRESULT ModifyRoomTitle(const char *title) = 0;
    virtual HRESULT GetCategories(CategoryList **list) = 0;
    virtual HRESULT GetChildCategories(const char *categoryId, ChildCategoryList **list) = 0;
    virtual HRESULT ModifyCategory(const char *categoryId, uint64_t childCategoryId) = 0;
    virtual HRESULT GetDialects(DialectList **list) = 0;
    virtual HRESULT ModifyDialect(const char *dialect) = 0;

protected:
    ~IVeskUaiSession() = default;
};

extern "C" VESKUAI_EXPORT HRESULT VeskUaiCreateSession(IVeskUaiSession **session);

// Optional second interface of a session, reached with QueryInterface: ends a running
// LoginByQrCode early (it then returns E_ABORT at its next pause or request), so a caller that
// gives up, or a program that exits, need not wait for the platform.
// {6B1C39A2-8E47-4F0B-9D1E-52C7A3F0B914}
inline constexpr GUID IID_IVeskUaiLoginControl = {
    0x6B1C39A2, 0x8E47, 0x4F0B, {0x9D, 0x1E, 0x52, 0xC7, 0xA3, 0xF0, 0xB9, 0x14}};

struct IVeskUaiLoginControl : IUnknown {
    virtual void CancelQrCodeLogin() = 0;
    // Ends every request in flight at once and fails every later one at once: for the end of the
    // program, which then waits on no network.
    virtual void CancelAllRequests() = 0;

protected:
    ~IVeskUaiLoginControl() = default;
};

// Optional third interface of a session, reached with QueryInterface: the platform's own words for
// the last request of the calling thread that it refused (a reply whose code is not 0, such as a
// title with a forbidden word), so that the streamer can be told why.
// {0E5F7C21-4B8A-4C3D-A1F6-7D2E9B3C5A48}
inline constexpr GUID IID_IVeskUaiRefusal = {
    0x0E5F7C21, 0x4B8A, 0x4C3D, {0xA1, 0xF6, 0x7D, 0x2E, 0x9B, 0x3C, 0x5A, 0x48}};

struct IVeskUaiRefusal : IUnknown {
    // The platform's message ("msg") when the calling thread's last request was refused, else empty
    // text; a block of the library, given back with FreeMemory. S_OK, or E_POINTER, E_OUTOFMEMORY.
    virtual HRESULT GetLastRefusal(char **message) = 0;

protected:
    ~IVeskUaiRefusal() = default;
};

// How the calling thread's last request to the platform went on the way, told apart from what the
// platform answered. Lets a caller keep a stored login when the platform could not be reached (a
// network still coming up, a captive portal) and give it up only when the platform refused it.
enum VeskUaiTransportOutcome : int32_t {
    VeskUaiTransportAnswered = 0,    // the platform answered (what it said is the operation's result)
    VeskUaiTransportUnreachable = 1, // no connection could be made, or it broke before an answer
    VeskUaiTransportTimedOut = 2,    // no answer within the request's time limit
    VeskUaiTransportServerError = 3, // an answer with an HTTP status of 500 or more
    VeskUaiTransportNone = 4,        // the thread has made no request (or it was cancelled at once)
};

// Optional fourth interface of a session, reached with QueryInterface.
// {3D9A4F6E-71C2-4B58-8E0D-6A1B2C7F9E35}
inline constexpr GUID IID_IVeskUaiTransport = {
    0x3D9A4F6E, 0x71C2, 0x4B58, {0x8E, 0x0D, 0x6A, 0x1B, 0x2C, 0x7F, 0x9E, 0x35}};

struct IVeskUaiTransport : IUnknown {
    // The outcome of the calling thread's last request (a VeskUaiTransportOutcome).
    virtual int32_t GetLastTransportOutcome() = 0;

protected:
    ~IVeskUaiTransport() = default;
};
