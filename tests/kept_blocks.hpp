#ifndef NUMERIC_VECTOR_KEPT_BLOCKS_HPP
#define NUMERIC_VECTOR_KEPT_BLOCKS_HPP

// Blocks that no vector owns but that the calling thread keeps for its next
// vectors: the allocator counts them live until the thread ends.

#include <cstddef>

#include <numeric_vector>

namespace kept_blocks {

inline std::ptrdiff_t on_this_thread() {
    std::ptrdiff_t kept = 0;
    if (const auto* cache = numeric_vector::detail::blocks::this_threads_cache())
        for (const auto& bin : cache->bins) kept += bin.blocks;
    return kept;
}

// The large blocks among them, which have a list of their own.
inline int large_on_this_thread() {
    const auto* cache = numeric_vector::detail::blocks::this_threads_cache();
    return cache == nullptr ? 0 : cache->large.count;
}

// Whether the calling thread reaches a cache that keeps nothing, as it must
// once its own has closed at its end: with MinGW-w64's GCC, whose caches are
// freed then, the shared closed one.
inline bool reaches_a_closed_cache() {
    const auto* cache = numeric_vector::detail::blocks::this_threads_cache();
    if (cache == nullptr) return true;
#if defined(__MINGW32__) && defined(__GNUC__) && !defined(__clang__)
    return cache == &numeric_vector::detail::blocks::ended_thread_cache;
#else
    return cache->phase == numeric_vector::detail::blocks::ThreadCache::closed;
#endif
}

// Closes the calling thread's cache as the thread's end does, so that what a
// thread's end destroys after that can be tested while the thread runs.
inline void close_as_the_threads_end_does() {
    using namespace numeric_vector::detail::blocks;
#if defined(__MINGW32__) && defined(__GNUC__) && !defined(__clang__)
    const ThreadCacheSlots& slots = thread_cache_slots();
    void* const cache = TlsGetValue(slots.thread);
    (void)FlsSetValue(slots.fiber, nullptr);
    end_thread_cache(cache);
#else
    thread_cache.close();
#endif
}

}  // namespace kept_blocks

#endif
