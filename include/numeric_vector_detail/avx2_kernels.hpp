// The AVX2 addition kernels, for x86 processors that have AVX2; the choice is
// made once, at run time, by available(). Each gives every element exactly
// what add_elements gives. Where the compiler cannot build them (another
// processor, another compiler, or NUMERIC_VECTOR_BASELINE_KERNELS defined),
// available() is false and nothing else is defined.

#ifndef NUMERIC_VECTOR_DETAIL_AVX2_KERNELS_HPP
#define NUMERIC_VECTOR_DETAIL_AVX2_KERNELS_HPP

#include <cstddef>
#include <type_traits>

#include "baseline_kernels.hpp"
#include "config.hpp"

#if NUMERIC_VECTOR_DETAIL_AVX2
#include <immintrin.h>

#define NUMERIC_VECTOR_DETAIL_AVX2_TARGET __attribute__((target("avx2")))

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::avx2_kernels {

// Integers add modulo 2^bits in any lane width, which is add_elements' wrap
// around; bool has no such lanes.
template <typename T>
constexpr bool handles = std::is_same_v<T, double> || std::is_same_v<T, float> ||
                         (std::is_integral_v<T> && !std::is_same_v<T, bool>);

inline bool available() noexcept {
    if constexpr (config::compiled_for_avx2) return true;
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported;
}

// One step adds a 32-byte register of lanes.
template <typename T>
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256i add_lanes(__m256i lhs, __m256i rhs) noexcept {
    if constexpr (std::is_same_v<T, double>) {
        return _mm256_castpd_si256(
            _mm256_add_pd(_mm256_castsi256_pd(lhs), _mm256_castsi256_pd(rhs)));
    } else if constexpr (std::is_same_v<T, float>) {
        return _mm256_castps_si256(
            _mm256_add_ps(_mm256_castsi256_ps(lhs), _mm256_castsi256_ps(rhs)));
    } else if constexpr (sizeof(T) == 1) {
        return _mm256_add_epi8(lhs, rhs);
    } else if constexpr (sizeof(T) == 2) {
        return _mm256_add_epi16(lhs, rhs);
    } else if constexpr (sizeof(T) == 4) {
        return _mm256_add_epi32(lhs, rhs);
    } else {
        return _mm256_add_epi64(lhs, rhs);
    }
}

// Streaming (non-temporal) stores write whole lines past the caches, which
// saves reading each destination line first; `to` is 32-byte aligned
// (storage is 64-byte aligned and steps are whole registers).
template <bool Streaming>
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline void store_lanes(void* to, __m256i value) noexcept {
    if constexpr (Streaming) {
        _mm256_stream_si256(static_cast<__m256i*>(to), value);
    } else {
        _mm256_storeu_si256(static_cast<__m256i*>(to), value);
    }
}

// result[i] = lhs[i] + rhs[i], four registers at a time, which measured
// fastest. `result` may be `lhs` itself, or `rhs`: each step loads before it
// stores.
template <typename T, bool Streaming>
NUMERIC_VECTOR_DETAIL_AVX2_TARGET void sum_in_steps(T* result, const T* lhs, const T* rhs,
                                                    int n) noexcept {
    constexpr int lanes = static_cast<int>(sizeof(__m256i) / sizeof(T));
    const auto sumAt = [=](int at) NUMERIC_VECTOR_DETAIL_AVX2_TARGET {
        return add_lanes<T>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lhs + at)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rhs + at)));
    };
    int i = 0;
    for (; n - i >= 4 * lanes; i += 4 * lanes) {
        const __m256i sum0 = sumAt(i);
        const __m256i sum1 = sumAt(i + lanes);
        const __m256i sum2 = sumAt(i + 2 * lanes);
        const __m256i sum3 = sumAt(i + 3 * lanes);
        store_lanes<Streaming>(result + i, sum0);
        store_lanes<Streaming>(result + i + lanes, sum1);
        store_lanes<Streaming>(result + i + 2 * lanes, sum2);
        store_lanes<Streaming>(result + i + 3 * lanes, sum3);
    }
    for (; n - i >= lanes; i += lanes) store_lanes<Streaming>(result + i, sumAt(i));
    for (; i < n; ++i) result[i] = add_elements(lhs[i], rhs[i]);
    // The streamed lines are seen by every thread before anything after.
    if constexpr (Streaming) _mm_sfence();
}

// From this many bytes written on, a new sum streams: about where sums stop
// fitting the last-level cache together with their operands. In-place
// addition never streams: its target's lines are read anyway, and streaming
// them out made a += b at 2,000,000 elements 1.5 to 1.9 times the ceiling.
constexpr std::size_t streaming_bytes = std::size_t{4} << 20;

// `result` shares no storage with the operands; they may share theirs.
template <typename T>
void sum(T* result, const T* lhs, const T* rhs, int n) noexcept {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
    if (bytes >= streaming_bytes)
        sum_in_steps<T, true>(result, lhs, rhs, n);
    else
        sum_in_steps<T, false>(result, lhs, rhs, n);
}

// In-place addition is the sum with the target as its left operand.
template <typename T>
void add_to(T* target, const T* operand, int n) noexcept {
    sum_in_steps<T, false>(target, target, operand, n);
}

}  // namespace detail::avx2_kernels
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#else

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::avx2_kernels {

template <typename T>
constexpr bool handles = false;

constexpr bool available() noexcept { return false; }

template <typename T>
void sum(T* /*result*/, const T* /*lhs*/, const T* /*rhs*/, int /*n*/) noexcept {}

template <typename T>
void add_to(T* /*target*/, const T* /*operand*/, int /*n*/) noexcept {}

}  // namespace detail::avx2_kernels
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
#endif
