#ifndef NUMERIC_VECTOR_SYSTEM_BLOCK_COUNTING_HPP
#define NUMERIC_VECTOR_SYSTEM_BLOCK_COUNTING_HPP

// The blocks that the library takes from the system, which no operator new
// sees, counted with counting_allocator's counters as the others are.
// Include it after those counters, in the file that defines them.

#include <atomic>
#include <cstddef>

#include <numeric_vector>

namespace counting_allocator {

// The system's own share of the counts, to tell where a block came from.
inline std::atomic<std::ptrdiff_t> live_system_blocks{0};
inline std::atomic<std::ptrdiff_t> live_system_bytes{0};

inline void count_system_block(std::ptrdiff_t bytes) noexcept {
    live_system_blocks.fetch_add(bytes > 0 ? 1 : -1, std::memory_order_relaxed);
    live_system_bytes.fetch_add(bytes, std::memory_order_relaxed);
    if (bytes > 0) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        live_blocks.fetch_add(1, std::memory_order_relaxed);
    } else {
        frees.fetch_add(1, std::memory_order_relaxed);
        live_blocks.fetch_sub(1, std::memory_order_relaxed);
    }
    live_bytes.fetch_add(bytes, std::memory_order_relaxed);
}

inline const bool system_blocks_counted =
    (numeric_vector::detail::blocks::system_block_counter = count_system_block, true);

}  // namespace counting_allocator

#endif
