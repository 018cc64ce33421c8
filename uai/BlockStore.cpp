/*
 * Keeps each block's texts in a locked map under the block's address, so callers hold plain
 * pointers while the strings live here. PutText adds to the entry and FreeBlock removes it before
 * freeing the memory.
 */
#include "uai/BlockStore.h"

#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace uai {

namespace {

struct Store {
    std::mutex mutex;
    std::map<const void *, std::deque<std::string>> texts; // deque: elements never move on append
};

Store &TheStore()
{
    static Store *store = new Store; // never destroyed: blocks may be freed during process exit
    return *store;
}

} // namespace

void *AllocateBlock(size_t size)
{
    // calloc(1, 0) may return null, which would look like refused memory, so size 0 asks for one
    // byte.
    return std::calloc(1, size == 0 ? 1 : size);
}

const char *PutText(void *block, std::string_view text)
{
    if (block == nullptr || text.empty()) {
        return nullptr;
    }
    Store &store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.texts[block].emplace_back(text).c_str();
}

int FreeBlock(void *block)
{
    if (block == nullptr) {
        return 0;
    }
    {
        Store &store = TheStore();
        std::lock_guard lock(store.mutex);
        // Must come before free: once freed, the address can be handed to another thread, whose
        // new texts this erase would drop.
        store.texts.erase(block);
    }
    std::free(block);
    return 1;
}

size_t StoredBlockCount()
{
    Store &store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.texts.size();
}

} // namespace uai
