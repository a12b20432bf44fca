// The blocks that one thread keeps for its next vectors: its small blocks in
// bins by class, and its large blocks. Zero is a cache's state before its
// thread first uses it.

#ifndef NUMERIC_VECTOR_DETAIL_THREAD_CACHE_HPP
#define NUMERIC_VECTOR_DETAIL_THREAD_CACHE_HPP

#include <array>
#include <cstddef>

#include "block_sources.hpp"
#include "config.hpp"
#include "large_blocks.hpp"
#include "size_classes.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::blocks {

struct ThreadCache {
    enum Phase : unsigned char { unused, open, closed };
    std::array<Bin, class_count> bins;
    std::size_t held;  // bytes, in all bins
    Phase phase;
    LargeBlocks large;

    Bin& bin(int index) noexcept { return *(bins.data() + index); }

    // At the thread's end: frees every block, and keeps none from then on.
    void close() noexcept {
        phase = closed;
        for (int index = 0; index < class_count; ++index) {
            Bin& kept = bin(index);
            while (FreeBlock* block = kept.head) {
                unhide(block, class_bytes(index));
                kept.head = block->next;
                --kept.blocks;
                block->~FreeBlock();
                deallocate(block);
            }
        }
        held = 0;
        large.free_all();
    }
};

}  // namespace detail::blocks
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
