// The storage that vectors share: one allocation holds the elements, followed
// by an atomic reference count of the vectors that hold it. Vectors keep the
// allocation's own address, so leak checkers see every block as owned.
//
// Allocating costs more than a whole small sum (on glibc, an allocation on a
// cache line bypasses its per-thread cache), so each thread keeps a few blocks
// of each size up to 16 KiB that its vectors free last, 256 KiB at most, for
// its next vectors of about the same size; the thread's end returns them to
// the allocator.
//
// Larger blocks cost more still when they go back to the system: glibc's
// aligned allocation returns each to it, and takes fresh pages, faulted in
// one by one, for the next. So each thread also keeps the last four blocks
// above 16 KiB that its vectors freed, 64 MiB in all at most, each for its
// next vector of exactly that size: a loop that keeps up to four vectors of
// any size alive (up to 16 MiB each) asks the allocator for nothing once it
// runs. The thread's end frees them too, and
// numeric_vector::release_kept_storage() frees every block the calling thread
// keeps, small and large, at once. The allocator's own settings stay the
// program's.

#ifndef NUMERIC_VECTOR_DETAIL_SHARED_STORAGE_HPP
#define NUMERIC_VECTOR_DETAIL_SHARED_STORAGE_HPP

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "allocation.hpp"
#include "config.hpp"

#if NUMERIC_VECTOR_DETAIL_ASAN
#include <sanitizer/asan_interface.h>
#endif
#if NUMERIC_VECTOR_DETAIL_WINDOWS_THREAD_SLOTS
#include <cstdlib>

// As <windows.h> declares them, which is left out for the macros it defines.
extern "C" {
__declspec(dllimport) unsigned long __stdcall TlsAlloc(void);
__declspec(dllimport) void* __stdcall TlsGetValue(unsigned long index);
__declspec(dllimport) int __stdcall TlsSetValue(unsigned long index, void* value);
__declspec(dllimport) unsigned long __stdcall FlsAlloc(void(__stdcall* callback)(void* value));
__declspec(dllimport) int __stdcall FlsSetValue(unsigned long index, void* value);
}
#endif

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {

namespace blocks {

// A kept block is out of bounds to the program, as a freed one is, where
// AddressSanitizer watches.
#if NUMERIC_VECTOR_DETAIL_ASAN
inline void hide(void* block, std::size_t bytes) noexcept {
    ASAN_POISON_MEMORY_REGION(block, bytes);
}
inline void unhide(void* block, std::size_t bytes) noexcept {
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
}
#else
inline void hide(void* /*block*/, std::size_t /*bytes*/) noexcept {}
inline void unhide(void* /*block*/, std::size_t /*bytes*/) noexcept {}
#endif

// Every block starts on a cache line, where whole vector registers load and
// store elements without a split, as the streaming stores of the largest
// sums need.
constexpr std::align_val_t alignment{64};

// Null only where exceptions are off.
inline void* allocate(std::size_t bytes) { return obtain_bytes(bytes, alignment); }

inline void deallocate(void* block) noexcept { ::operator delete(block, alignment); }

// Size classes: 64 bytes, then four a doubling (80, 96, 112, 128, 160, ...)
// up to 16 KiB, so that a block serves requests down to about a quarter less.
constexpr int smallest_class_log = 6;
constexpr int largest_class_log = 14;
constexpr std::size_t cached_bytes_limit = std::size_t{1} << largest_class_log;
// A limit per class keeps blocks of one size, freed in a burst, from taking
// the room of every other.
constexpr int blocks_per_class = 4;
constexpr std::size_t held_bytes_limit = std::size_t{256} << 10;
constexpr int class_count = 1 + 4 * (largest_class_log - smallest_class_log);

constexpr std::size_t class_bytes_of(int index) noexcept {
    if (index == 0) return std::size_t{1} << smallest_class_log;
    const int shift = smallest_class_log - 2 + (index - 1) / 4;
    return static_cast<std::size_t>(5 + (index - 1) % 4) << shift;
}

// Every class boundary is a multiple of 16 bytes, so a table by 16-byte
// steps gives a request's class in one look-up, where computing it took
// more than the rest of a release.
constexpr std::size_t class_step = 16;

struct ClassTables {
    std::array<unsigned char, cached_bytes_limit / class_step> classes{};
    std::array<std::size_t, class_count> bytes{};
};

constexpr ClassTables make_class_tables() noexcept {
    ClassTables tables;
    int index = 0;
    std::size_t stepEnd = class_step;
    for (unsigned char& entry : tables.classes) {
        while (class_bytes_of(index) < stepEnd) ++index;
        entry = static_cast<unsigned char>(index);
        stepEnd += class_step;
    }
    for (int i = 0; i < class_count; ++i) *(tables.bytes.data() + i) = class_bytes_of(i);
    return tables;
}

inline constexpr ClassTables class_tables = make_class_tables();

// The class of the smallest blocks that hold `bytes`, 1 to
// cached_bytes_limit.
inline int class_of(std::size_t bytes) noexcept {
    return *(class_tables.classes.data() + (bytes - 1) / class_step);
}

inline std::size_t class_bytes(int index) noexcept { return *(class_tables.bytes.data() + index); }

// A free block holds the next one of its class.
struct FreeBlock {
    FreeBlock* next;
};

struct Bin {
    FreeBlock* head;
    unsigned char blocks;
};

// The blocks above cached_bytes_limit that a thread keeps, oldest first, each
// of the size that its vector asked for.
constexpr int large_blocks_kept = 4;
constexpr std::size_t large_bytes_limit = std::size_t{64} << 20;

struct LargeBlocks {
    struct Kept {
        void* block;
        std::size_t bytes;
    };
    std::array<Kept, large_blocks_kept> kept;
    int count;
    std::size_t held;  // bytes, in all kept blocks

    Kept& at(int index) noexcept { return *(kept.data() + index); }

    // A kept block of exactly `bytes`, the latest kept first; nullptr if none.
    void* take(std::size_t bytes) noexcept {
        for (int index = count - 1; index >= 0; --index) {
            if (at(index).bytes != bytes) continue;
            void* const block = at(index).block;
            for (int later = index + 1; later < count; ++later) at(later - 1) = at(later);
            --count;
            held -= bytes;
            unhide(block, bytes);
            return block;
        }
        return nullptr;
    }

    // Keeps `block`, making room by freeing the oldest kept blocks.
    void keep(void* block, std::size_t bytes) noexcept {
        if (bytes > large_bytes_limit) return deallocate(block);
        while (count == large_blocks_kept || held + bytes > large_bytes_limit) free_oldest();
        at(count) = Kept{block, bytes};
        ++count;
        held += bytes;
        hide(block, bytes);
    }

    void free_oldest() noexcept {
        const Kept oldest = at(0);
        for (int later = 1; later < count; ++later) at(later - 1) = at(later);
        --count;
        held -= oldest.bytes;
        unhide(oldest.block, oldest.bytes);
        deallocate(oldest.block);
    }

    void free_all() noexcept {
        while (count > 0) free_oldest();
    }
};

// A thread's blocks. Zero is its state before the thread first uses it.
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

#if NUMERIC_VECTOR_DETAIL_WINDOWS_THREAD_SLOTS
// Each thread's cache on the heap, in a thread slot for reaching it and in a
// fiber slot, whose callback closes and frees it at the thread's end. A
// thread whose cache was freed finds the shared closed one, which keeps
// nothing.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
inline ThreadCache ended_thread_cache{{}, 0, ThreadCache::closed, {}};

struct ThreadCacheSlots {
    static constexpr unsigned long none = 0xFFFFFFFF;
    unsigned long thread;
    unsigned long fiber;
};

inline void __stdcall end_thread_cache(void* cache) noexcept;

inline const ThreadCacheSlots& thread_cache_slots() noexcept {
    static const ThreadCacheSlots slots{TlsAlloc(), FlsAlloc(end_thread_cache)};
    return slots;
}

inline void __stdcall end_thread_cache(void* cache) noexcept {
    if (cache == nullptr || cache == &ended_thread_cache) return;
    static_cast<ThreadCache*>(cache)->close();
    std::free(cache);
    (void)TlsSetValue(thread_cache_slots().thread, &ended_thread_cache);
}

// The calling thread's value in thread slot `index`. TlsGetValue is a call
// into the system for every block taken or given back; the first 64 slots
// are an array in the thread's own information block (TEB), at an offset
// fixed since Windows NT, which is where TlsGetValue reads them too.
inline void* thread_slot_value(unsigned long index) noexcept {
#if defined(__i386__)
    if (index < 64) {
        void* value;
        __asm__ volatile("movl %%fs:0xE10(,%1,4), %0" : "=r"(value) : "r"(index));
        return value;
    }
#elif defined(__x86_64__)
    if (index < 64) {
        void* value;
        const unsigned long long slot = index;
        __asm__ volatile("movq %%gs:0x1480(,%1,8), %0" : "=r"(value) : "r"(slot));
        return value;
    }
#endif
    return TlsGetValue(index);
}

// The calling thread's cache; nullptr where none can be had.
inline ThreadCache* this_threads_cache() noexcept {
    const ThreadCacheSlots& slots = thread_cache_slots();
    if (slots.thread == ThreadCacheSlots::none || slots.fiber == ThreadCacheSlots::none)
        return nullptr;
    if (void* cache = thread_slot_value(slots.thread)) return static_cast<ThreadCache*>(cache);
    void* cache = std::calloc(1, sizeof(ThreadCache));
    if (cache == nullptr) return nullptr;
    if (TlsSetValue(slots.thread, cache) == 0 || FlsSetValue(slots.fiber, cache) == 0) {
        (void)TlsSetValue(slots.thread, nullptr);
        std::free(cache);
        return nullptr;
    }
    return static_cast<ThreadCache*>(cache);
}

// The thread that ends the process closes its cache with the program's
// static objects, so that those destroyed after it free their storage at
// once.
struct ExitingThreadCacheCloser {
    ExitingThreadCacheCloser() = default;
    ExitingThreadCacheCloser(const ExitingThreadCacheCloser&) = delete;
    ExitingThreadCacheCloser(ExitingThreadCacheCloser&&) = delete;
    ExitingThreadCacheCloser& operator=(const ExitingThreadCacheCloser&) = delete;
    ExitingThreadCacheCloser& operator=(ExitingThreadCacheCloser&&) = delete;
    ~ExitingThreadCacheCloser() {
        void* const cache = TlsGetValue(thread_cache_slots().thread);
        (void)FlsSetValue(thread_cache_slots().fiber, nullptr);
        end_thread_cache(cache);
        // Where the thread had no cache yet, the objects destroyed after
        // this one find the closed one too, rather than make a new one.
        (void)TlsSetValue(thread_cache_slots().thread, &ended_thread_cache);
    }
};

// Starts keeping blocks in `cache`; false once its thread is ending.
NUMERIC_VECTOR_DETAIL_COLD inline bool open_thread_cache(ThreadCache& cache) noexcept {
    if (cache.phase == ThreadCache::closed) return false;
    static const ExitingThreadCacheCloser closer;
    (void)closer;
    cache.phase = ThreadCache::open;
    return true;
}
#else
// Plain data, so that reaching it takes no test of whether it was built.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
inline thread_local ThreadCache thread_cache{};

inline ThreadCache* this_threads_cache() noexcept { return &thread_cache; }

// Closes the cache of the thread that destroys it. One closer is a
// thread_local object, destroyed at its thread's end. Another is a static
// one, destroyed with the program's static objects by the thread that ends
// the process: those destroyed after that thread's thread_local objects,
// whose closer then has run or, made that late, never runs, free their
// storage too.
struct ThreadCacheCloser {
    ThreadCacheCloser() = default;
    ThreadCacheCloser(const ThreadCacheCloser&) = delete;
    ThreadCacheCloser(ThreadCacheCloser&&) = delete;
    ThreadCacheCloser& operator=(const ThreadCacheCloser&) = delete;
    ThreadCacheCloser& operator=(ThreadCacheCloser&&) = delete;
    ~ThreadCacheCloser() { thread_cache.close(); }
};

// Starts keeping blocks in `cache`, with the closers that free them at the
// thread's end and the process's; false once the thread is ending.
// The closers' destructors at the thread's and the process's end are their
// purpose: clang's -Wexit-time-destructors is off for them.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wexit-time-destructors"
#endif
NUMERIC_VECTOR_DETAIL_COLD inline bool open_thread_cache(ThreadCache& cache) noexcept {
    if (cache.phase == ThreadCache::closed) return false;
    static thread_local const ThreadCacheCloser closer;
    static const ThreadCacheCloser exiting_closer;
    (void)closer;
    (void)exiting_closer;
    cache.phase = ThreadCache::open;
    return true;
}
#ifdef __clang__
#pragma clang diagnostic pop
#endif
#endif

// A block for a request that the cache could not meet. The first one opens
// the cache: its closers, made before the vector that asked is complete, are
// destroyed after it, even where that vector is a static or thread_local one.
NUMERIC_VECTOR_DETAIL_COLD inline void* obtain_missed(ThreadCache& cache, int index) {
    if (cache.phase == ThreadCache::unused) (void)open_thread_cache(cache);
    return allocate(class_bytes(index));
}

// A block above cached_bytes_limit: one the thread kept, where it has one of
// the size. Out of line, as give_back_large is: inline, they made acquire()
// too large to inline, which cost a small sum a call (3 doubles: 5 to 8 ns).
NUMERIC_VECTOR_DETAIL_NOINLINE inline void* obtain_large(std::size_t bytes) {
    ThreadCache* const cache = this_threads_cache();
    if (cache != nullptr) {
        if (void* const block = cache->large.take(bytes)) return block;
    }
    return allocate(bytes);
}

// Gives back a block that obtain_large(bytes) gave, for the thread to keep.
NUMERIC_VECTOR_DETAIL_NOINLINE inline void give_back_large(void* block,
                                                           std::size_t bytes) noexcept {
    ThreadCache* const cache = this_threads_cache();
    if (cache == nullptr || (cache->phase != ThreadCache::open && !open_thread_cache(*cache)))
        return deallocate(block);
    cache->large.keep(block, bytes);
}

// Frees every block that the calling thread keeps; it keeps blocks again
// from then on.
inline void release_kept() noexcept {
    ThreadCache* const cache = this_threads_cache();
    if (cache == nullptr || cache->phase != ThreadCache::open) return;
    cache->close();
    cache->phase = ThreadCache::open;
}

// A block of at least `bytes`, uninitialised.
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

}  // namespace blocks

template <typename T>
struct SharedStorage {
    using Owners = std::atomic<std::size_t>;

    static std::size_t owners_offset(int capacity) noexcept {
        const std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(T);
        return (bytes + alignof(Owners) - 1) / alignof(Owners) * alignof(Owners);
    }

    static std::size_t block_bytes(int capacity) noexcept {
        return owners_offset(capacity) + sizeof(Owners);
    }

    // Room for `capacity` elements, left uninitialised, with one owner; the
    // caller writes every element a user can see before it is seen.
    static T* acquire(int capacity) {
        const auto bytes = (static_cast<std::uint64_t>(capacity) * sizeof(T) + alignof(Owners)) +
                           sizeof(Owners);
        // Checked before block_bytes, whose size_t arithmetic would wrap.
        if (!addressable(bytes))
            fail_unmet_request(static_cast<std::uint64_t>(capacity), sizeof(T), bytes);
        void* block = blocks::obtain(block_bytes(capacity));
        if (block == nullptr)
            fail_unmet_request(static_cast<std::uint64_t>(capacity), sizeof(T), bytes);
        ::new (static_cast<unsigned char*>(block) + owners_offset(capacity)) Owners(1);
        return static_cast<T*>(block);
    }

    static Owners& owners_of(T* elements, int capacity) noexcept {
        return *std::launder(reinterpret_cast<Owners*>(reinterpret_cast<unsigned char*>(elements) +
                                                       owners_offset(capacity)));
    }

    static void share(T* elements, int capacity) noexcept {
        owners_of(elements, capacity).fetch_add(1, std::memory_order_relaxed);
    }

    static void release(T* elements, int capacity) noexcept {
        Owners& owners = owners_of(elements, capacity);
        // A sole owner has no one to race with, which saves the locked
        // decrement in the common case.
        if (owners.load(std::memory_order_acquire) == 1 ||
            owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            owners.~Owners();
            blocks::give_back(elements, block_bytes(capacity));
        }
    }
};

}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
