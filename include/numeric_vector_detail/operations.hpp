// The element-wise operations, each defined once, as Eigen's packet math
// defines its own: `element`, which the portable loops apply to one element,
// and, where AVX2 has the instructions, `lanes`, which the AVX2 loops apply to
// a 32-byte register of elements. The two give every element the same bits.
// The loops (baseline_kernels.hpp, avx2_kernels.hpp) know no operation by
// name, so a new operation needs no new loop.
//
// Integers wrap around modulo 2^bits where T's own arithmetic would overflow;
// floating point is IEEE 754 throughout.

#ifndef NUMERIC_VECTOR_DETAIL_OPERATIONS_HPP
#define NUMERIC_VECTOR_DETAIL_OPERATIONS_HPP

#include <limits>
#include <type_traits>

#include "config.hpp"

#if NUMERIC_VECTOR_DETAIL_AVX2
#include <immintrin.h>
#endif

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::operations {

// The order of every reduction, which both kinds of loop keep: element i
// goes to partial result i mod partial_results<T>, each partial result taking
// its elements in increasing order; then the partial results are combined
// in halves, p[j] = p[j] (+) p[j + half] for half = K/2, K/4, ..., 1, and p[0]
// is the result. For float and double that is four AVX2 registers of
// partial results, which keep four additions in flight; integers give the
// same result in any order.
template <typename T>
constexpr int partial_results = std::is_same_v<T, float> ? 32 : 16;

// Integer arithmetic in the unsigned type that T promotes to, which wraps
// around where T's own would overflow: undefined for signed types, and for
// unsigned short too, whose product is an int.
template <typename T>
constexpr bool wraps = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <typename T>
using Wrapping = std::make_unsigned_t<std::common_type_t<T, unsigned>>;

template <typename T>
constexpr Wrapping<T> wrapping(T value) noexcept {
    return static_cast<Wrapping<T>>(value);
}

#if NUMERIC_VECTOR_DETAIL_AVX2

// Which elements AVX2's lanes hold: every arithmetic type but bool and
// long double.
template <typename T>
constexpr bool lane_type = std::is_same_v<T, double> || std::is_same_v<T, float> ||
                           (std::is_integral_v<T> && !std::is_same_v<T, bool>);

// Registers travel as __m256i whatever their elements; these view them as
// their floating-point types, which costs no instruction.
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256d as_doubles(__m256i lanes) noexcept {
    return _mm256_castsi256_pd(lanes);
}
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256 as_floats(__m256i lanes) noexcept {
    return _mm256_castsi256_ps(lanes);
}
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256i as_lanes(__m256d lanes) noexcept {
    return _mm256_castpd_si256(lanes);
}
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256i as_lanes(__m256 lanes) noexcept {
    return _mm256_castps_si256(lanes);
}

#endif

struct Add {
    template <typename T>
    static constexpr T element(T lhs, T rhs) noexcept {
        if constexpr (wraps<T>) {
            return static_cast<T>(static_cast<Wrapping<T>>(wrapping(lhs) + wrapping(rhs)));
        } else {
            return static_cast<T>(lhs + rhs);
        }
    }

    // -0, not +0, for floating point: -0 + x is x for every x, -0 too.
    template <typename T>
    static constexpr T identity() noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(-0.0);
        } else {
            return T(0);
        }
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    // Integers add modulo 2^bits in any lane width.
    template <typename T>
    static constexpr bool has_lanes = lane_type<T>;

    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i lhs, __m256i rhs) noexcept {
        if constexpr (std::is_same_v<T, double>) {
            return as_lanes(_mm256_add_pd(as_doubles(lhs), as_doubles(rhs)));
        } else if constexpr (std::is_same_v<T, float>) {
            return as_lanes(_mm256_add_ps(as_floats(lhs), as_floats(rhs)));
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
#endif
};

// The left operand as it is: the terms of sum(), min() and max().
struct Left {
    template <typename T>
    static constexpr T element(T lhs, T /*rhs*/) noexcept {
        return lhs;
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    template <typename T>
    static constexpr bool has_lanes = lane_type<T>;

    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i lhs, __m256i /*rhs*/) noexcept {
        return lhs;
    }
#endif
};

// Whether an operation's result, followed by an addition, is one that a
// compiler may fuse with it into a multiply-add: only floating-point
// products.
template <typename Operation, typename T>
constexpr bool fusable = false;

}  // namespace detail::operations
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
