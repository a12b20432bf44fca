#ifndef NUMERIC_VECTOR_COUNTING_ALLOCATOR_HPP
#define NUMERIC_VECTOR_COUNTING_ALLOCATOR_HPP

// Replaces the global operator new and delete, plain and aligned, with ones
// that count what the program holds. Include it in one file of a program.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace counting_allocator {

inline std::atomic<std::size_t> allocations{0};
inline std::atomic<std::size_t> frees{0};
inline std::atomic<std::ptrdiff_t> live_blocks{0};
inline std::atomic<std::size_t> largest_request{0};

inline void count_allocation(std::size_t bytes) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    live_blocks.fetch_add(1, std::memory_order_relaxed);
    std::size_t largest = largest_request.load(std::memory_order_relaxed);
    while (bytes > largest && !largest_request.compare_exchange_weak(largest, bytes)) {
    }
}

inline void count_free() {
    frees.fetch_add(1, std::memory_order_relaxed);
    live_blocks.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace counting_allocator

// GCC takes the free() in these deletes, once inlined where a new-expression
// allocated, for a mismatch; these news allocate with malloc, though.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t bytes) {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) throw std::bad_alloc();
    counting_allocator::count_allocation(bytes);
    return block;
}

void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    counting_allocator::count_free();
    std::free(block);
}

void operator delete(void* block, std::size_t /*bytes*/) noexcept { operator delete(block); }

void* operator new(std::size_t bytes, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
#ifdef _WIN32
    void* block = _aligned_malloc(bytes == 0 ? 1 : bytes, align);
#else
    // aligned_alloc takes whole multiples of the alignment only.
    void* block = std::aligned_alloc(align, (bytes + align) / align * align);
#endif
    if (block == nullptr) throw std::bad_alloc();
    counting_allocator::count_allocation(bytes);
    return block;
}

void operator delete(void* block, std::align_val_t /*alignment*/) noexcept {
    if (block == nullptr) return;
    counting_allocator::count_free();
#ifdef _WIN32
    _aligned_free(block);
#else
    std::free(block);
#endif
}

void operator delete(void* block, std::size_t /*bytes*/, std::align_val_t alignment) noexcept {
    operator delete(block, alignment);
}

#endif
