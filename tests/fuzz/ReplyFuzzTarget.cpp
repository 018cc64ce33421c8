/*
 * Feeds one arbitrary byte string to every reply reader called here, whatever kind of reply it
 * resembles, and aborts the process when a rule is broken. Readers that hand out a block must
 * succeed exactly when the block is non-null. Each block is freed before the next reader runs, and
 * the stored block count must end where it began.
 */
#include "ReplyFuzzTarget.h"

#include "uai/BlockStore.h"
#include "uai/Replies.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "reply fuzz: %s\n", what);
        std::abort();
    }
}

// A failure with a null block passes, so FreeBlock is also called with null.
template <typename Block> void CheckBlock(HRESULT result, Block *block, const char *operation)
{
    Check(SUCCEEDED(result) == (block != nullptr), operation);
    uai::FreeBlock(block);
}

} // namespace

int FuzzOneReply(const uint8_t *data, size_t size)
{
    // The explicit length keeps embedded zero bytes in the body.
    const std::string body(reinterpret_cast<const char *>(data), size);
    const size_t stored = uai::StoredBlockCount();

    // These results are ignored; the calls only have to return normally.
    uai::ReadAccountInfo(body);
    uai::ReadQrCode(body);
    uai::ReadQrCodeStatus(body);
    uai::ReadLogout(body);
    uai::ReadCodeTest(body);
    uai::ParseCdnId(body);

    RtmpPushInfo *push = nullptr;
    const HRESULT pushResult = uai::ReadRtmpPushInfo(body, &push);
    if (push != nullptr) {
        // The fields must be read before CheckBlock, which frees the block. Only null pointers
        // fail, so empty texts pass.
        Check(push->streamId != nullptr && push->pushUrl != nullptr, "push texts");
    }
    CheckBlock(pushResult, push, "GetRtmpList");
    RoomInfo *room = nullptr;
    const HRESULT roomResult = uai::ReadRoomInfo(body, "https://site", &room);
    if (room != nullptr) {
        Check(room->roomId && room->roomUrl && room->roomName && room->nickname && room->categoryName &&
                  room->hotValue && room->fans && room->categoryId && room->childCategoryId,
              "room texts");
    }
    CheckBlock(roomResult, room, "GetRoomInfo");
    CategoryList *categories = nullptr;
    const HRESULT categoriesResult = uai::ReadCategories(body, &categories);
    CheckBlock(categoriesResult, categories, "GetCategories");
    ChildCategoryList *children = nullptr;
    const HRESULT childrenResult = uai::ReadChildCategories(body, &children);
    CheckBlock(childrenResult, children, "GetChildCategories");
    DialectList *dialects = nullptr;
    const HRESULT dialectsResult = uai::ReadDialects(body, &dialects);
    CheckBlock(dialectsResult, dialects, "GetDialects");

    // Compared with the count at entry rather than zero, so blocks held earlier do not matter.
    Check(uai::StoredBlockCount() == stored, "texts left in the store");
    return 0;
}

#if defined(VESK_LIBFUZZER)
// libFuzzer supplies its own main and calls this for each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzOneReply(data, size);
}
#endif
