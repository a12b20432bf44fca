// Registers to and from memory, for the AVX2 kernels and the terms they read:
// whole registers, and the last few lanes of a vector under a mask, so that
// nothing past its end is read or written; for builds whose floating point is
// x87, SSE2's registers.

#ifndef NUMERIC_VECTOR_DETAIL_REGISTER_MEMORY_HPP
#define NUMERIC_VECTOR_DETAIL_REGISTER_MEMORY_HPP

#include <array>

#include "config.hpp"
#include "instructions.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::registers {

#if NUMERIC_VECTOR_DETAIL_AVX2

template <typename T>
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256i load(const T* from) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

// Elements of 4 and 8 bytes, which floating point has, load and store the
// last few lanes of a vector under a mask. Integers of 1 and 2 bytes, which
// have no masked loads, take their last elements from the element
// function: integer results have no rounding that could differ.
template <typename T>
constexpr bool masked_ends = sizeof(T) == 4 || sizeof(T) == 8;

// All ones in the first `count` lanes.
template <typename T>
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256i first_lanes(int count) noexcept {
    if constexpr (sizeof(T) == 4) {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(count),
                                  _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    } else {
        // Both halves of each 8-byte lane, by 4-byte comparisons: a 64-bit
        // count took 32-bit x86 two stores and a reload that stalled.
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(count),
                                  _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
    }
}

// The `count` elements at `from`, fewer than a register holds, then
// `padding`; nothing past them is read.
template <typename T>
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256i load_first(const T* from, int count,
                                                            T padding) noexcept {
    const __m256i mask = first_lanes<T>(count);
    __m256i loaded{};
    if constexpr (sizeof(T) == 4) {
        loaded = _mm256_maskload_epi32(reinterpret_cast<const int*>(from), mask);
    } else {
        loaded = _mm256_maskload_epi64(reinterpret_cast<const long long*>(from), mask);
    }
    return _mm256_blendv_epi8(operations::lanes::broadcast(padding), loaded, mask);
}

// The first `count` lanes of `value` to `to`; nothing past them is written.
template <typename T>
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline void store_first(T* to, int count,
                                                          __m256i value) noexcept {
    if constexpr (sizeof(T) == 4) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(to), first_lanes<T>(count), value);
    } else {
        _mm256_maskstore_epi64(reinterpret_cast<long long*>(to), first_lanes<T>(count), value);
    }
}

#endif

#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC

template <typename T>
NUMERIC_VECTOR_DETAIL_SSE2_INLINE inline __m128i sse2_load(const T* from) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

// A register's elements in memory, sized as std::array takes it.
template <typename T>
using RegisterElements = std::array<T, 16 / sizeof(T)>;  // an SSE2 register holds 16 bytes

#endif

}  // namespace detail::registers
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
