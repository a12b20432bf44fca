// The large blocks that a thread keeps after its vectors freed them, for its
// next vectors of about the same size: blocks above cached_bytes_limit cost
// more than their use where each comes fresh, from the allocator or from the
// system, with its pages faulted in one by one.

#ifndef NUMERIC_VECTOR_DETAIL_LARGE_BLOCKS_HPP
#define NUMERIC_VECTOR_DETAIL_LARGE_BLOCKS_HPP

#include <array>
#include <cstddef>

#include "block_sources.hpp"
#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::blocks {

// At most eight blocks and 64 MiB: a loop that keeps up to eight vectors of
// any size alive (up to 8 MiB each) asks for no block once it runs.
constexpr int large_blocks_kept = 8;
constexpr std::size_t large_bytes_limit = std::size_t{64} << 20;

// Oldest first, each of the bytes of its class (large_class_bytes).
struct LargeBlocks {
    struct Kept {
        void* block;
        std::size_t bytes;
    };
    std::array<Kept, large_blocks_kept> kept;
    int count;
    std::size_t held;  // bytes, in all kept blocks

    Kept& at(int index) noexcept { return *(kept.data() + index); }

    // A kept block of class `bytes`, the latest kept first; nullptr if none.
    void* take(std::size_t bytes) noexcept {
        for (int index = count - 1; index >= 0; --index) {
            if (at(index).bytes != bytes) continue;
            void* const block = at(index).block;
            remove(index);
            unhide(block, bytes);
            return block;
        }
        return nullptr;
    }

    // Keeps `block`, of class `bytes`, making room by freeing the oldest
    // kept blocks.
    void keep(void* block, std::size_t bytes) noexcept {
        if (bytes > large_bytes_limit) return deallocate_large(block, bytes);
        while (count == large_blocks_kept || held + bytes > large_bytes_limit) free_oldest();
        at(count) = Kept{block, bytes};
        ++count;
        held += bytes;
        hide(block, bytes);
    }

    void free_all() noexcept {
        while (count > 0) free_oldest();
    }

private:
    void remove(int index) noexcept {
        held -= at(index).bytes;
        for (int later = index + 1; later < count; ++later) at(later - 1) = at(later);
        --count;
    }

    void free_oldest() noexcept {
        const Kept oldest = at(0);
        remove(0);
        unhide(oldest.block, oldest.bytes);
        deallocate_large(oldest.block, oldest.bytes);
    }
};

}  // namespace detail::blocks
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
