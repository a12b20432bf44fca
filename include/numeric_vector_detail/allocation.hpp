// Obtaining the bytes of a storage, and what a request that cannot be met
// does: it throws what the standard library's own allocation throws, or,
// built without exceptions, ends the process with a report naming the
// request, as a failed check does.

#ifndef NUMERIC_VECTOR_DETAIL_ALLOCATION_HPP
#define NUMERIC_VECTOR_DETAIL_ALLOCATION_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include "check.hpp"
#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {

// unsigned long long, as %llu takes: std::uint64_t is that type on some
// targets, where a cast to it would be useless (-Wuseless-cast).
[[noreturn]] NUMERIC_VECTOR_DETAIL_COLD inline void report_unmet_request(
    unsigned long long elements, std::size_t elementSize, unsigned long long bytes) {
    flush_standard_output();
    // Nothing is left to do should writing the report fail.
    (void)std::fprintf(stderr,
                       "numeric_vector: storage for %llu elements of %llu bytes "
                       "(%llu bytes in all) cannot be obtained\n",
                       elements, static_cast<unsigned long long>(elementSize), bytes);
    (void)std::fflush(stderr);
    std::abort();
}

inline bool addressable(std::uint64_t bytes) noexcept {
    return bytes <= static_cast<std::uint64_t>((std::numeric_limits<std::ptrdiff_t>::max)());
}

// A request that cannot be met, of `bytes` in all for `elements` elements of
// `elementSize` bytes: it fails as a new-expression for them does.
// obtain_bytes gives `bytes` aligned to `alignment`; without exceptions it
// gives null where the plain form would throw std::bad_alloc, as it does from
// a library built with exceptions whatever this build's flags.
#if NUMERIC_VECTOR_DETAIL_EXCEPTIONS
[[noreturn]] NUMERIC_VECTOR_DETAIL_COLD inline void fail_unmet_request(std::uint64_t /*elements*/,
                                                                       std::size_t /*elementSize*/,
                                                                       std::uint64_t /*bytes*/) {
    throw std::bad_array_new_length();
}

inline void* obtain_bytes(std::size_t bytes, std::align_val_t alignment) {
    return ::operator new(bytes, alignment);
}

// What obtain_bytes does where the bytes cannot be had, for the bytes
// obtained elsewhere.
[[noreturn]] NUMERIC_VECTOR_DETAIL_COLD inline void* no_bytes() { throw std::bad_alloc(); }
#else
[[noreturn]] inline void fail_unmet_request(std::uint64_t elements, std::size_t elementSize,
                                            std::uint64_t bytes) {
    report_unmet_request(elements, elementSize, bytes);
}

inline void* obtain_bytes(std::size_t bytes, std::align_val_t alignment) noexcept {
    return ::operator new(bytes, alignment, std::nothrow);
}

inline void* no_bytes() noexcept { return nullptr; }
#endif

}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
