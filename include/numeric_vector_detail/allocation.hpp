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

#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {

[[noreturn]] NUMERIC_VECTOR_DETAIL_COLD inline void report_unmet_request(std::uint64_t elements,
                                                                         std::size_t elementSize,
                                                                         std::uint64_t bytes) {
    // Nothing is left to do should writing the report fail.
    (void)std::fprintf(stderr,
                       "numeric_vector: storage for %llu elements of %llu bytes "
                       "(%llu bytes in all) cannot be obtained\n",
                       static_cast<unsigned long long>(elements),
                       static_cast<unsigned long long>(elementSize),
                       static_cast<unsigned long long>(bytes));
    (void)std::fflush(stderr);
    std::abort();
}

inline bool addressable(std::uint64_t bytes) noexcept {
    return bytes <= static_cast<std::uint64_t>((std::numeric_limits<std::ptrdiff_t>::max)());
}

// `bytes` aligned to `alignment`, the storage of `elements` elements of
// `elementSize` bytes. Sizes past the address space fail as a new-expression
// for them does.
#if NUMERIC_VECTOR_DETAIL_EXCEPTIONS
inline void* obtain_bytes(std::uint64_t bytes, std::align_val_t alignment,
                          std::uint64_t /*elements*/, std::size_t /*elementSize*/) {
    if (!addressable(bytes)) throw std::bad_array_new_length();
    return ::operator new(static_cast<std::size_t>(bytes), alignment);
}
#else
// The plain form throws std::bad_alloc from a library built with exceptions,
// whatever this build's flags.
inline void* obtain_bytes(std::uint64_t bytes, std::align_val_t alignment, std::uint64_t elements,
                          std::size_t elementSize) {
    void* block = addressable(bytes)
                      ? ::operator new(static_cast<std::size_t>(bytes), alignment, std::nothrow)
                      : nullptr;
    if (block == nullptr) report_unmet_request(elements, elementSize, bytes);
    return block;
}
#endif

}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
