// The SSE2 loops, for builds whose floating-point arithmetic is x87 (32-bit
// x86 without -mfpmath=sse). x87 registers round each result twice, to
// their 64-bit significand and then to double, which now and then is one unit
// in the last place off the correctly rounded result; SSE2 rounds once, as
// the AVX2 loops and every other target do. So on these builds every rounding
// operation of float and double (operations' `rounds`) that writes a vector
// takes these loops, at every length, where the processor has SSE2:
// available() tells at run time. Only a processor without it keeps to the
// portable loops in x87 registers. Elsewhere sse2_kernels is absent_kernels,
// which handles nothing.

#ifndef NUMERIC_VECTOR_DETAIL_SSE2_KERNELS_HPP
#define NUMERIC_VECTOR_DETAIL_SSE2_KERNELS_HPP

#include <array>
#include <cstring>
#include <type_traits>

#include "absent_kernels.hpp"
#include "config.hpp"
#include "operations.hpp"

#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
#include <emmintrin.h>

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::sse2_kernels {

template <typename Operation, typename T>
constexpr bool handles = Operation::rounds &&
                         (std::is_same_v<T, double> || std::is_same_v<T, float>);

inline bool available() noexcept {
    if constexpr (config::compiled_for_sse2) return true;
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
    }();
    return supported;
}

template <typename T>
constexpr int lanes = static_cast<int>(sizeof(__m128i) / sizeof(T));

// A register's elements in memory, sized as std::array takes it.
template <typename T>
using RegisterElements = std::array<T, 16 / sizeof(T)>;  // an SSE2 register holds 16 bytes

template <typename T>
NUMERIC_VECTOR_DETAIL_SSE2_INLINE inline __m128i load(const T* from) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

// The second operand: a vector's elements, or a scalar in every lane.
template <typename T>
NUMERIC_VECTOR_DETAIL_SSE2_INLINE inline __m128i operand_lanes(const T* operand, int i) noexcept {
    return load(operand + i);
}
template <typename T>
NUMERIC_VECTOR_DETAIL_SSE2_INLINE inline __m128i operand_lanes(T scalar, int /*i*/) noexcept {
    return operations::sse2_lanes::Of<T>::broadcast(scalar);
}

// The last `count` elements of an operand, fewer than a register holds,
// then ones, which no operation traps or raises a floating-point exception
// on; nothing past them is read.
template <typename T>
RegisterElements<T> first_of(const T* from, int count) noexcept {
    RegisterElements<T> rest{};
    rest.fill(T(1));
    std::memcpy(rest.data(), from, static_cast<std::size_t>(count) * sizeof(T));
    return rest;
}
template <typename T>
RegisterElements<T> first_of(T scalar, int /*count*/) noexcept {
    RegisterElements<T> rest{};
    rest.fill(scalar);
    return rest;
}

template <typename T>
const T* advance(const T* operand, int by) noexcept {
    return operand + by;
}
template <typename T>
T advance(T scalar, int /*by*/) noexcept {
    return scalar;
}

// result[i] = op(lhs[i], rhs at i). `result` may be `lhs` itself, or `rhs`:
// each step loads before it stores.
template <typename Operation, typename T, typename Rhs>
NUMERIC_VECTOR_DETAIL_SSE2_TARGET void apply(T* result, const T* lhs, Rhs rhs, int n) noexcept {
    constexpr int width = lanes<T>;
    int i = 0;
    for (; n - i >= width; i += width)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(result + i),
                         Operation::template sse2_lanes<T>(load(lhs + i), operand_lanes(rhs, i)));
    if (i < n) {
        const RegisterElements<T> lhsRest = first_of(lhs + i, n - i);
        const RegisterElements<T> rhsRest = first_of(advance(rhs, i), n - i);
        RegisterElements<T> rest{};
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(rest.data()),
            Operation::template sse2_lanes<T>(load(lhsRest.data()), load(rhsRest.data())));
        std::memcpy(result + i, rest.data(), static_cast<std::size_t>(n - i) * sizeof(T));
    }
}

// The family of loops, as the kernel choice (kernels.hpp) takes it: vectors
// only, as reductions on these builds keep to the portable loops.
struct Loops {
    static constexpr const char* name = "sse2";

    template <typename Operation, typename T>
    static void combine(T* result, const T* lhs, const T* rhs, int n) noexcept {
        apply<Operation>(result, lhs, rhs, n);
    }

    template <typename Operation, typename T>
    static void combine_in_place(T* target, const T* operand, int n) noexcept {
        apply<Operation>(target, target, operand, n);
    }

    template <typename Operation, typename T>
    static void map(T* result, const T* source, T scalar, int n) noexcept {
        apply<Operation>(result, source, scalar, n);
    }
};

}  // namespace detail::sse2_kernels
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#else

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {
namespace sse2_kernels = absent_kernels;
}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
#endif
