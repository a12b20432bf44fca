#ifndef NUMERIC_VECTOR_COUNTING_ALLOCATOR_HPP
#define NUMERIC_VECTOR_COUNTING_ALLOCATOR_HPP

// Replaces the global operator new and delete, plain and aligned, with ones
// that count what the program holds, in blocks and in bytes, and counts the
// blocks that the library takes from the system with them. Include it in one
// file of a program, after any switch it sets for the library.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

namespace counting_allocator {

inline std::atomic<std::size_t> allocations{0};
inline std::atomic<std::size_t> frees{0};
inline std::atomic<std::ptrdiff_t> live_blocks{0};
inline std::atomic<std::ptrdiff_t> live_bytes{0};
inline std::atomic<std::size_t> largest_request{0};

// Each block is preceded by its size, which an unsized delete needs: `prefix`
// bytes, as many as the block's alignment, so that it keeps that alignment.
inline std::size_t prefix(std::size_t alignment) {
    return alignment > sizeof(std::size_t) ? alignment : sizeof(std::size_t);
}

// The block at `base` + prefix, for a request of `bytes`.
inline void* count_allocation(void* base, std::size_t bytes, std::size_t alignment) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    live_blocks.fetch_add(1, std::memory_order_relaxed);
    live_bytes.fetch_add(static_cast<std::ptrdiff_t>(bytes), std::memory_order_relaxed);
    std::size_t largest = largest_request.load(std::memory_order_relaxed);
    while (bytes > largest && !largest_request.compare_exchange_weak(largest, bytes)) {
    }
    *static_cast<std::size_t*>(base) = bytes;
    return static_cast<char*>(base) + prefix(alignment);
}

// The base of `block`, which count_allocation gave.
inline void* count_free(void* block, std::size_t alignment) {
    void* const base = static_cast<char*>(block) - prefix(alignment);
    frees.fetch_add(1, std::memory_order_relaxed);
    live_blocks.fetch_sub(1, std::memory_order_relaxed);
    live_bytes.fetch_sub(static_cast<std::ptrdiff_t>(*static_cast<std::size_t*>(base)),
                         std::memory_order_relaxed);
    return base;
}

constexpr std::size_t plain_alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// The request with its prefix; a request that leaves no room for one fails.
inline std::size_t with_prefix(std::size_t bytes, std::size_t alignment) {
    if (bytes > (std::numeric_limits<std::size_t>::max)() - 2 * prefix(alignment))
        throw std::bad_alloc();
    return prefix(alignment) + bytes;
}

}  // namespace counting_allocator

// GCC takes the free() in these deletes, once inlined where a new-expression
// allocated, for a mismatch; these news allocate with malloc, though.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t bytes) {
    using counting_allocator::plain_alignment;
    void* base = std::malloc(counting_allocator::with_prefix(bytes, plain_alignment));
    if (base == nullptr) throw std::bad_alloc();
    return counting_allocator::count_allocation(base, bytes, plain_alignment);
}

void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    std::free(counting_allocator::count_free(block, counting_allocator::plain_alignment));
}

void operator delete(void* block, std::size_t /*bytes*/) noexcept { operator delete(block); }

void* operator new(std::size_t bytes, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t total = counting_allocator::with_prefix(bytes, align);
#ifdef _WIN32
    void* base = _aligned_malloc(total, align);
#else
    // aligned_alloc takes whole multiples of the alignment only.
    void* base = std::aligned_alloc(align, (total + align - 1) / align * align);
#endif
    if (base == nullptr) throw std::bad_alloc();
    return counting_allocator::count_allocation(base, bytes, align);
}

void operator delete(void* block, std::align_val_t alignment) noexcept {
    if (block == nullptr) return;
    void* const base = counting_allocator::count_free(block, static_cast<std::size_t>(alignment));
#ifdef _WIN32
    _aligned_free(base);
#else
    std::free(base);
#endif
}

void operator delete(void* block, std::size_t /*bytes*/, std::align_val_t alignment) noexcept {
    operator delete(block, alignment);
}

#include "system_block_counting.hpp"

#endif
