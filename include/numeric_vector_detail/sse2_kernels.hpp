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

#include <cstring>
#include <type_traits>

#include "absent_kernels.hpp"
#include "config.hpp"
#include "operations.hpp"
#include "register_memory.hpp"
#include "terms.hpp"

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

// Whether a term is one that these loops compute: float or double, with
// SSE2 lanes for every operation, exact ones too, so that nothing of it is
// left to the x87 unit. Leaves take the identity's lanes.
template <typename Operation>
constexpr auto has_lanes(int /*preferred*/)
    -> decltype(Operation::template sse2_lanes<double>(__m128i(), __m128i()), true) {
    return true;
}
template <typename Operation>
constexpr bool has_lanes(...) {
    return false;
}
template <typename Operation>
struct HasLanes : std::bool_constant<has_lanes<Operation>(0)> {};

template <typename Terms>
constexpr bool handles_terms =
    (std::is_same_v<typename Terms::Element, double> ||
     std::is_same_v<typename Terms::Element, float>)&&Terms::template all<HasLanes>;

// result[i] = terms at i. `result` may be any operand's storage: each step
// loads before it stores.
template <typename T, typename Terms>
NUMERIC_VECTOR_DETAIL_SSE2_TARGET void apply(T* result, Terms terms, int n) noexcept {
    constexpr int width = lanes<T>;
    int i = 0;
    for (; n - i >= width; i += width)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(result + i), terms.sse2_lanes(i));
    if (i < n) {
        registers::RegisterElements<T> rest{};
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rest.data()), terms.sse2_first(i, n - i));
        std::memcpy(result + i, rest.data(), static_cast<std::size_t>(n - i) * sizeof(T));
    }
}

// The family of loops, as the kernel choice (kernels.hpp) takes it: vectors
// only, as reductions on these builds keep to the portable loops.
struct Loops {
    static constexpr const char* name = "sse2";

    template <typename Operation, typename T>
    static void combine(T* result, const T* lhs, const T* rhs, int n) noexcept {
        apply(result, terms::apply<Operation>(terms::operand(lhs), terms::operand(rhs)), n);
    }

    template <typename Operation, typename T>
    static void combine_in_place(T* target, const T* operand, int n) noexcept {
        apply(target, terms::apply<Operation>(terms::operand(target), terms::operand(operand)), n);
    }

    template <typename Operation, typename T>
    static void map(T* result, const T* source, T scalar, int n) noexcept {
        apply(result, terms::apply<Operation>(terms::operand(source), terms::operand(scalar)), n);
    }

    template <typename T, typename Terms>
    static void evaluate(T* result, const Terms& terms, int n, bool /*fresh*/) noexcept {
        apply(result, terms, n);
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
