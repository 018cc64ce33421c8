#pragma once

#include <cstddef>
#include <string_view>

namespace uai {

// Blocks handed across the boundary and the texts they point to. The texts live in a process-wide
// store keyed by the block's address, so FreeBlock releases a block together with all its texts.

// A zeroed block; null when memory is refused.
void *AllocateBlock(size_t size);

// A stable copy of the text, owned by the block; null (and nothing stored) for an empty text or a
// null block.
const char *PutText(void *block, std::string_view text);

// Drops the block's texts, then the block. Returns nonzero when a block was freed.
int FreeBlock(void *block);

// Number of blocks that own texts in the store (for tests and the fuzz harness).
size_t StoredBlockCount();

// Frees the block with its texts unless released: every failure path of an operation discards
// what it had allocated, exceptions included.
class BlockGuard {
public:
    explicit BlockGuard(void *block) : block(block) {}
    ~BlockGuard() { FreeBlock(block); }
    BlockGuard(const BlockGuard &) = delete;
    BlockGuard &operator=(const BlockGuard &) = delete;

    void *Get() const { return block; }
    void *Release()
    {
        void *released = block;
        block = nullptr;
        return released;
    }

private:
    void *block;
};

} // namespace uai
