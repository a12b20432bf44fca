// Where the blocks of storage come from, and where they go back.
//
// Blocks below 256 KiB come from the aligned operator new. Larger ones come
// from the system itself (mmap, or VirtualAlloc on Windows) and go back to it
// when freed: glibc keeps such blocks in its thread arenas once its threads
// have freed them, and a program's resident memory never fell back after its
// threads had used large vectors. Where a system has neither, all blocks come
// from operator new.

#ifndef NUMERIC_VECTOR_DETAIL_BLOCK_SOURCES_HPP
#define NUMERIC_VECTOR_DETAIL_BLOCK_SOURCES_HPP

#include <cstddef>
#include <new>

#include "allocation.hpp"
#include "config.hpp"

#if NUMERIC_VECTOR_DETAIL_ASAN
#include <sanitizer/asan_interface.h>
#endif
#if NUMERIC_VECTOR_DETAIL_MMAP
#include <sys/mman.h>
#endif
#if NUMERIC_VECTOR_DETAIL_VIRTUAL_ALLOC
// As <windows.h> declares them, which is left out for the macros it defines;
// SIZE_T is unsigned long on 32-bit Windows, where std::size_t is unsigned int.
extern "C" {
#ifdef _WIN64
__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, unsigned long long bytes,
                                                   unsigned long type, unsigned long protection);
__declspec(dllimport) int __stdcall VirtualFree(void* address, unsigned long long bytes,
                                                unsigned long type);
#else
__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, unsigned long bytes,
                                                   unsigned long type, unsigned long protection);
__declspec(dllimport) int __stdcall VirtualFree(void* address, unsigned long bytes,
                                                unsigned long type);
#endif
}
#endif

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::blocks {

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

// From this size on, blocks come from the system: a whole number of pages
// there (and of VirtualAlloc's 64 KiB reservations), so that little of a
// page goes unused. Below it, where a block's few pages cost more to map
// afresh than its use does, a sum of 20,000 doubles a turn took a quarter
// longer on blocks from the system than on the heap's.
constexpr bool system_blocks = NUMERIC_VECTOR_DETAIL_MMAP == 1 ||
                               NUMERIC_VECTOR_DETAIL_VIRTUAL_ALLOC == 1;
constexpr std::size_t system_bytes_threshold = std::size_t{256} << 10;

// Told of each block taken from the system, with its bytes, and of each given
// back, with their negation: tests that count every block a program holds
// set it, as operator new counts the others. Null in programs.
using SystemBlockCounter = void (*)(std::ptrdiff_t bytes) noexcept;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
inline SystemBlockCounter system_block_counter = nullptr;

// The system's own pages: null where they cannot be had.
#if NUMERIC_VECTOR_DETAIL_MMAP
inline void* map_pages(std::size_t bytes) noexcept {
    void* const pages =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}
inline void unmap_pages(void* pages, std::size_t bytes) noexcept { (void)::munmap(pages, bytes); }
#elif NUMERIC_VECTOR_DETAIL_VIRTUAL_ALLOC
inline void* map_pages(std::size_t bytes) noexcept {
    constexpr unsigned long reserve_and_commit = 0x3000;
    constexpr unsigned long read_write = 0x04;
    return VirtualAlloc(nullptr, bytes, reserve_and_commit, read_write);
}
inline void unmap_pages(void* pages, std::size_t /*bytes*/) noexcept {
    constexpr unsigned long release = 0x8000;
    (void)VirtualFree(pages, 0, release);
}
#else
inline void* map_pages(std::size_t /*bytes*/) noexcept { return nullptr; }
inline void unmap_pages(void* /*pages*/, std::size_t /*bytes*/) noexcept {}
#endif

// `bytes` from the system, page-aligned; null only where exceptions are off.
NUMERIC_VECTOR_DETAIL_NOINLINE inline void* take_from_system(std::size_t bytes) {
    void* const block = map_pages(bytes);
    if (block == nullptr) return no_bytes();
    if (system_block_counter != nullptr) system_block_counter(static_cast<std::ptrdiff_t>(bytes));
    return block;
}

NUMERIC_VECTOR_DETAIL_NOINLINE inline void give_to_system(void* block, std::size_t bytes) noexcept {
    if (system_block_counter != nullptr) system_block_counter(-static_cast<std::ptrdiff_t>(bytes));
    unmap_pages(block, bytes);
}

// A block of `bytes` above the small blocks' sizes, from the source for its
// size; null only where exceptions are off.
inline void* allocate_large(std::size_t bytes) {
    if (system_blocks && bytes >= system_bytes_threshold) return take_from_system(bytes);
    return allocate(bytes);
}

// Gives back a block that allocate_large(bytes) gave.
inline void deallocate_large(void* block, std::size_t bytes) noexcept {
    if (system_blocks && bytes >= system_bytes_threshold) return give_to_system(block, bytes);
    deallocate(block);
}

}  // namespace detail::blocks
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
