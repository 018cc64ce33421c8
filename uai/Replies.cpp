/*
 * Turns the platform's reply bodies into result structs or into single blocks that the caller
 * frees with FreeBlock. Most readers run inside Guarded, so malformed JSON ends as E_FAIL rather
 * than as an exception. The block readers hold their block in a BlockGuard, copy texts with
 * PutText, which gives null for a missing or empty text, and check those pointers. Only a complete
 * block is released to the caller; on failure the guard frees it and the output pointer is left
 * untouched.
 */
#include "uai/Replies.h"

#include "uai/BlockStore.h"
#include "uai/ErrorTranslation.h"
#include "uai/JsonLookup.h"

#include <cstddef>

namespace uai {

namespace {

// A block of N list entries after the 8-byte count.
template <typename List> List *AllocateList(size_t count)
{
    // Measured from entries rather than sizeof(List), which would also count the array's declared
    // length and padding. Three 16-byte entries after the count need 8 + 48 = 56 bytes.
    const size_t size = offsetof(List, entries) + count * sizeof(List::entries[0]);
    auto *list = static_cast<List *>(AllocateBlock(size));
    if (list != nullptr) {
        list->count = count;
    }
    return list;
}

// The list operations accept only a non-empty array.
bool IsNonEmptyArray(const Json &root)
{
    return root.is_array() && !root.empty();
}

// A reply that must be a non-empty array, read into a list block: readEntry fills one entry from
// one element and says whether the element had all it needs.
template <typename List, typename ReadEntry> HRESULT ReadList(const std::string &body, List **list, ReadEntry readEntry)
{
    return Guarded([&] {
        const Json root = ParseReply(body);
        if (!IsNonEmptyArray(root)) {
            return E_FAIL;
        }
        // The guard takes the block before the null check; guarding null is harmless because
        // FreeBlock ignores it.
        BlockGuard block(AllocateList<List>(root.size()));
        auto *result = static_cast<List *>(block.Get());
        if (result == nullptr) {
            return E_OUTOFMEMORY;
        }
        for (size_t i = 0; i < root.size(); ++i) {
            if (!readEntry(result, result->entries[i], root[i])) {
                return E_FAIL;
            }
        }
        *list = static_cast<List *>(block.Release());
        return S_OK;
    });
}

} // namespace

// The presence of a non-null uid decides success. A roomId that is missing or not an unsigned
// number gives the text "0", not a failure.
AccountInfo ReadAccountInfo(const std::string &body)
{
    AccountInfo info;
    info.result = Guarded([&] {
        const Json root = ParseReply(body);
        if (Member(root, "uid").is_null()) {
            return E_FAIL;
        }
        info.roomId = std::to_string(Unsigned(Member(root, "roomId")));
        return S_OK;
    });
    return info;
}

// Only a body that can't be parsed fails; a missing member leaves its text empty with S_OK, so
// callers must look at the texts themselves.
QrCode ReadQrCode(const std::string &body)
{
    QrCode code;
    code.result = Guarded([&] {
        const Json root = ParseReply(body);
        code.url = Text(Member(root, "url"));
        code.code = Text(Member(root, "qr_code"));
        return S_OK;
    });
    return code;
}

QrCodeStatus ReadQrCodeStatus(const std::string &body)
{
    QrCodeStatus status;
    status.result = Guarded([&] {
        const Json root = ParseReply(body);
        status.status = static_cast<uint8_t>(Unsigned(Member(root, "status")));
        // The token is read only once the login is confirmed (3); in other states it stays as
        // constructed, even if the reply carries one.
        if (status.status == 3) {
            status.token = Text(Member(root, "token"));
        }
        return S_OK;
    });
    return status;
}

HRESULT ReadLogout(const std::string &body)
{
    return Guarded([&] {
        const Json root = ParseReply(body);
        const Json &status = Member(root, "status");
        // Needs the JSON boolean true; a number 1 or a text "true" counts as failure.
        return status.is_boolean() && status.get<bool>() ? S_OK : E_FAIL;
    });
}

HRESULT ReadCodeTest(const std::string &body)
{
    return Guarded([&] {
        const Json root = ParseReply(body);
        // A missing code reads as 0 and therefore counts as success, but a body that isn't JSON
        // fails.
        return Integer(Member(root, "code")) == 0 ? S_OK : E_FAIL;
    });
}

// Gives the platform's own message for a nonzero code. An empty result can mean success, a refusal
// without a message or a body that isn't JSON, so it can't serve as a success test.
std::string ReadRefusal(const std::string &body)
{
    try {
        const Json root = ParseReply(body);
        return Integer(Member(root, "code")) != 0 ? Text(Member(root, "msg")) : std::string();
    } catch (...) {
        return {}; // not a reply of the platform: nothing it said
    }
}

// Skips leading white space, then reads digits up to the first other character: " 17b" gives 17,
// and a name without leading digits gives 0.
uint16_t ParseCdnId(std::string_view name)
{
    size_t i = 0;
    while (i < name.size() && (name[i] == ' ' || (name[i] >= '\t' && name[i] <= '\r'))) {
        ++i;
    }
    uint64_t value = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(name[i] - '0');
        // Checked after every digit, so value stays below 2^32 before the next multiplication and
        // can't overflow 64 bits.
        if (value > 0xFFFFFFFFu) {
            value = 0xFFFFFFFFu; // saturates like a 32-bit strtoul
            break;
        }
    }
    // Keeps the low 16 bits: 65537 becomes 1, and a saturated value becomes 65535.
    return static_cast<uint16_t>(value);
}

// Success needs a zero or absent error, a non-empty list object, a stream id and a push address.
// Only the list's first member is used: its name gives the CDN id and its value the address.
HRESULT ReadRtmpPushInfo(const std::string &body, RtmpPushInfo **info)
{
    return Guarded([&] {
        const Json root = ParseReply(body);
        if (Integer(Member(root, "error")) != 0) {
            return E_FAIL;
        }
        const Json &data = Member(root, "data");
        const Json &list = Member(data, "list");
        if (!list.is_object() || list.empty()) {
            return E_FAIL;
        }
        BlockGuard block(AllocateBlock(sizeof(RtmpPushInfo)));
        auto *push = static_cast<RtmpPushInfo *>(block.Get());
        if (push == nullptr) {
            return E_OUTOFMEMORY;
        }
        push->streamId = PutText(push, Text(Member(data, "fms_val")));
        // Byte order is not numeric order: of "9" and "10", the member "10" comes first.
        const auto first = list.begin(); // members are kept in byte order of their names
        push->cdnId = ParseCdnId(first.key());
        push->pushUrl = PutText(push, Text(first.value()));
        if (push->streamId == nullptr || push->pushUrl == nullptr) {
            return E_FAIL;
        }
        *info = static_cast<RtmpPushInfo *>(block.Release());
        return S_OK;
    });
}

// Texts are read from JSON strings only, so a required count sent as a number reads as empty and
// fails the whole call.
HRESULT ReadRoomInfo(const std::string &body, const std::string &siteHost, RoomInfo **info)
{
    return Guarded([&] {
        const Json root = ParseReply(body);
        const Json &room = Member(root, "room_info");
        std::string category = Text(Member(room, "child_name"));
        // The child category's name is preferred; game_name stands in when it is missing or empty.
        if (category.empty()) {
            category = Text(Member(room, "game_name"));
        }
        BlockGuard block(AllocateBlock(sizeof(RoomInfo)));
        auto *result = static_cast<RoomInfo *>(block.Get());
        if (result == nullptr) {
            return E_OUTOFMEMORY;
        }
        result->roomId = PutText(result, Text(Member(room, "room_id")));
        result->roomUrl = PutText(result, siteHost + Text(Member(room, "url")));
        result->roomName = PutText(result, Text(Member(room, "room_name")));
        result->nickname = PutText(result, Text(Member(room, "nickname")));
        result->categoryName = PutText(result, category);
        result->dialect = PutText(result, Text(Member(room, "fangyan")));
        result->hotValue = PutText(result, Text(Member(room, "room_hotv")));
        result->fans = PutText(result, Text(Member(room, "fans")));
        result->categoryId = PutText(result, Text(Member(room, "cate_id")));
        result->childCategoryId = PutText(result, Text(Member(room, "child_id")));
        // The dialect is absent from this list: it may be null in a successful result, so callers
        // must check it.
        const char *required[] = {result->roomId,   result->roomUrl,      result->roomName,
                                  result->nickname, result->categoryName, result->hotValue,
                                  result->fans,     result->categoryId,   result->childCategoryId};
        for (const char *text : required) {
            if (text == nullptr) {
                return E_FAIL;
            }
        }
        *info = static_cast<RoomInfo *>(block.Release());
        return S_OK;
    });
}

HRESULT ReadCategories(const std::string &body, CategoryList **list)
{
    return ReadList(body, list, [](CategoryList *result, CategoryEntry &entry, const Json &element) {
        entry.id = PutText(result, Text(Member(element, "id")));
        entry.name = PutText(result, Text(Member(element, "name")));
        return entry.id != nullptr && entry.name != nullptr;
    });
}

HRESULT ReadChildCategories(const std::string &body, ChildCategoryList **list)
{
    return ReadList(body, list, [](ChildCategoryList *result, ChildCategoryEntry &entry, const Json &element) {
        // A missing or mistyped id becomes 0 and is accepted; only the name is required here,
        // unlike in ReadCategories.
        entry.id = Unsigned(Member(element, "id"));
        entry.name = PutText(result, Text(Member(element, "name")));
        return entry.name != nullptr;
    });
}

HRESULT ReadDialects(const std::string &body, DialectList **list)
{
    // Here an entry is itself a text pointer and each element a bare string, so the entry is taken
    // as a reference to the pointer to fill it in place.
    return ReadList(body, list, [](DialectList *result, const char *&entry, const Json &element) {
        entry = PutText(result, Text(element));
        return entry != nullptr;
    });
}

} // namespace uai
