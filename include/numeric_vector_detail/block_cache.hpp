// Blocks for storage, taken from the calling thread's cache where it keeps
// one that serves, and given back to it.
//
// Allocating costs more than a whole small sum (on glibc, an allocation on a
// cache line bypasses its per-thread cache), so each thread keeps up to four
// blocks of each small class, up to 16 KiB, that its vectors free last,
// 256 KiB at most. Larger blocks cost more still: each fresh one has its pages
// faulted in one by one. So each thread also keeps the last eight larger
// blocks that its vectors freed, 64 MiB in all at most, each for its next
// vector of the same large class: a loop whose vectors change size by a few
// elements a turn asks for no block once it runs, as one over a single size
// does. The thread's end frees what it keeps, and
// numeric_vector::release_kept_storage() frees it at once. The allocator's
// own settings stay the program's.

#ifndef NUMERIC_VECTOR_DETAIL_BLOCK_CACHE_HPP
#define NUMERIC_VECTOR_DETAIL_BLOCK_CACHE_HPP

#include <cstddef>
#include <new>

#include "block_sources.hpp"
#include "config.hpp"
#include "size_classes.hpp"
#include "thread_cache.hpp"
#include "thread_cache_local.hpp"
#include "thread_cache_windows.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::blocks {

// A block for a request that the cache could not meet. The first one opens
// the cache: its closers, made before the vector that asked is complete, are
// destroyed after it, even where that vector is a static or thread_local one.
NUMERIC_VECTOR_DETAIL_COLD inline void* obtain_missed(ThreadCache& cache, int index) {
    if (cache.phase == ThreadCache::unused) (void)open_thread_cache(cache);
    return allocate(class_bytes(index));
}

// A block above cached_bytes_limit: one the thread kept, where it has one of
// the class. Out of line, as give_back_large is: inline, they made acquire()
// too large to inline, which cost a small sum a call (3 doubles: 5 to 8 ns).
NUMERIC_VECTOR_DETAIL_NOINLINE inline void* obtain_large(std::size_t bytes) {
    const std::size_t classBytes = large_class_bytes(bytes);
    ThreadCache* const cache = this_threads_cache();
    if (cache != nullptr) {
        if (void* const block = cache->large.take(classBytes)) return block;
    }
    return allocate_large(classBytes);
}

// Gives back a block that obtain_large(bytes) gave, for the thread to keep.
NUMERIC_VECTOR_DETAIL_NOINLINE inline void give_back_large(void* block,
                                                           std::size_t bytes) noexcept {
    const std::size_t classBytes = large_class_bytes(bytes);
    ThreadCache* const cache = this_threads_cache();
    if (cache == nullptr || (cache->phase != ThreadCache::open && !open_thread_cache(*cache)))
        return deallocate_large(block, classBytes);
    cache->large.keep(block, classBytes);
}

// Frees every block that the calling thread keeps; it keeps blocks again
// from then on.
inline void release_kept() noexcept {
    ThreadCache* const cache = this_threads_cache();
    if (cache == nullptr || cache->phase != ThreadCache::open) return;
    cache->close();
    cache->phase = ThreadCache::open;
}

// A block of at least `bytes`, uninitialised; null only where exceptions are
// off.
inline void* obtain(std::size_t bytes) {
    if (bytes > cached_bytes_limit) return obtain_large(bytes);
    const int index = class_of(bytes);
    ThreadCache* const cache = this_threads_cache();
    if (cache == nullptr) return allocate(class_bytes(index));
    Bin& bin = cache->bin(index);
    FreeBlock* const block = bin.head;
    if (block == nullptr) return obtain_missed(*cache, index);
    unhide(block, class_bytes(index));
    bin.head = block->next;
    --bin.blocks;
    cache->held -= class_bytes(index);
    block->~FreeBlock();
    return block;
}

// Gives back a block that obtain(bytes) gave.
inline void give_back(void* block, std::size_t bytes) noexcept {
    if (bytes > cached_bytes_limit) return give_back_large(block, bytes);
    const int index = class_of(bytes);
    const std::size_t blockBytes = class_bytes(index);
    ThreadCache* const cache = this_threads_cache();
    if (cache == nullptr) return deallocate(block);
    Bin& bin = cache->bin(index);
    if ((cache->phase != ThreadCache::open && !open_thread_cache(*cache)) ||
        bin.blocks == blocks_per_class || cache->held + blockBytes > held_bytes_limit)
        return deallocate(block);
    bin.head = ::new (block) FreeBlock{bin.head};
    ++bin.blocks;
    cache->held += blockBytes;
    hide(block, blockBytes);
}

}  // namespace detail::blocks
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
