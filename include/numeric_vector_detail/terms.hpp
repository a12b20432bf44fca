// What a loop computes at an index, apart from the loop's shape: a vector's
// elements, a scalar, or an operation applied to two such terms. Every loop
// that writes or reduces (baseline_kernels.hpp, avx2_kernels.hpp,
// sse2_kernels.hpp) reads its operands through a term, so that one operation
// on vectors and a whole expression of them (expressions.hpp) run in the same
// loops, with the operation's own element function and lanes. A term reads
// element i of each operand before its element i is written, and no other
// element, so a result may be written over any operand's storage.
//
// Each term gives element i by
// - element(i), on one element, as the portable loops and every short vector
//   take it;
// - block<N>(i), on N elements at once, which the portable loops turn into
//   vector code;
// - lanes(i) and first_lanes(i, count), on a 32-byte register, the latter for
//   the last `count` elements, fewer than a register holds (AVX2);
// - sse2_lanes(i) and sse2_first(i, count), the same on 16 bytes (SSE2, on
//   builds whose own arithmetic is x87).
// A floating-point product is kept rounded to its type before anything
// takes it, so that no compiler fuses it with an addition that follows into
// one multiply-add, which rounds once and so gives other bits.

#ifndef NUMERIC_VECTOR_DETAIL_TERMS_HPP
#define NUMERIC_VECTOR_DETAIL_TERMS_HPP

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "config.hpp"
#include "instructions.hpp"
#include "operation_questions.hpp"
#include "operations.hpp"
#include "register_memory.hpp"

#if NUMERIC_VECTOR_DETAIL_AVX2
#include <immintrin.h>
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
#include <emmintrin.h>
#endif

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {

// Keeps `value`, a product, rounded to its type on its own: the compiler may
// not fuse it with the addition that follows into one multiply-add, which
// rounds once and so gives other bits. GCC fuses across statements under
// -ffp-contract=fast, its default, and ignores #pragma STDC FP_CONTRACT; a
// value that may have changed in memory is one it cannot fuse.
// Other compilers do not fuse across statements unless told to.
#if defined(__GNUC__) || defined(__clang__)
template <typename Value>
inline void keep_rounded(Value& value) noexcept {
    __asm__("" : "+m"(value));
}
#else
template <typename Value>
inline void keep_rounded(Value& /*value*/) noexcept {}
#endif

// The same for one element in a register, where the target has a register
// that holds it as T (the asm constraint's letter for it): no store and
// load, as keep_rounded takes.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__SSE2_MATH__)
#define NUMERIC_VECTOR_DETAIL_FLOAT_REGISTER "+x"
#elif (defined(__GNUC__) || defined(__clang__)) && defined(__aarch64__)
#define NUMERIC_VECTOR_DETAIL_FLOAT_REGISTER "+w"
#endif
#ifdef NUMERIC_VECTOR_DETAIL_FLOAT_REGISTER
template <typename T>
inline void keep_rounded_element(T& value) noexcept {
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>)
        __asm__("" : NUMERIC_VECTOR_DETAIL_FLOAT_REGISTER(value));
    else
        keep_rounded(value);
}
#else
template <typename T>
inline void keep_rounded_element(T& value) noexcept {
    keep_rounded(value);
}
#endif

namespace terms {

// Whether a compiler could fuse a product with an addition after it: not on
// x86 whose floating point is SSE's, unless the build enables the FMA
// instructions (-mfma, -march=haswell; the AVX2 loops' own target does not),
// since there is no instruction to fuse them into, and SSE rounds each result
// to its type. x87 registers, which keep more bits, count as fusing.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2_MATH__) && !defined(__FMA__) && \
    !defined(__FMA4__)
constexpr bool products_may_fuse = false;
#else
constexpr bool products_may_fuse = true;
#endif

// Which results are kept rounded to T before the next operation takes them:
// products where they could fuse, and on builds whose arithmetic is x87 every
// float and double, which its registers hold wider than their type, as the
// eager operators' results are rounded when they are stored. (There the
// processors with SSE2 take the SSE2 loops, whose registers round.)
template <typename T>
constexpr bool held_wider = NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC &&
                            (std::is_same_v<T, double> || std::is_same_v<T, float>);

template <typename Operation, typename T>
constexpr bool keeps_rounded =
    (operations::fusable<Operation, T> && products_may_fuse) || held_wider<T>;

#if NUMERIC_VECTOR_DETAIL_AVX2
using registers::load;
using registers::load_first;
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
using registers::RegisterElements;
using registers::sse2_load;
#endif

// The elements of a vector. Past the end a register takes ones, which no
// operation traps or raises a floating-point exception on.
template <typename T>
struct Elements {
    using Element = T;
    const T* values;

    // Loaded as the identity operation takes its operand.
    template <template <typename> class Has>
    static constexpr bool all = Has<operations::Unchanged>::value;

    [[nodiscard]] constexpr T element(int i) const noexcept { return values[i]; }

    template <std::size_t N>
    [[nodiscard]] std::array<T, N> block(int i) const noexcept {
        std::array<T, N> loaded{};
        std::memcpy(loaded.data(), values + i, sizeof(loaded));
        return loaded;
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    [[nodiscard]] NUMERIC_VECTOR_DETAIL_AVX2_INLINE __m256i lanes(int i) const noexcept {
        return load(values + i);
    }
    [[nodiscard]] NUMERIC_VECTOR_DETAIL_AVX2_INLINE __m256i first_lanes(int i,
                                                                        int count) const noexcept {
        return load_first(values + i, count, T(1));
    }
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
    [[nodiscard]] NUMERIC_VECTOR_DETAIL_SSE2_INLINE __m128i sse2_lanes(int i) const noexcept {
        return sse2_load(values + i);
    }
    [[nodiscard]] NUMERIC_VECTOR_DETAIL_SSE2_INLINE __m128i sse2_first(int i,
                                                                       int count) const noexcept {
        RegisterElements<T> rest{};
        rest.fill(T(1));
        std::memcpy(rest.data(), values + i, static_cast<std::size_t>(count) * sizeof(T));
        return sse2_load(rest.data());
    }
#endif
};

// One value at every index: a scalar operand, or the ignored operand of a
// unary operation.
template <typename T>
struct Broadcast {
    using Element = T;
    T value;

    template <template <typename> class Has>
    static constexpr bool all = Has<operations::Unchanged>::value;

    [[nodiscard]] constexpr T element(int /*i*/) const noexcept { return value; }

    template <std::size_t N>
    [[nodiscard]] std::array<T, N> block(int /*i*/) const noexcept {
        std::array<T, N> values{};
        values.fill(value);
        return values;
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    [[nodiscard]] NUMERIC_VECTOR_DETAIL_AVX2_INLINE __m256i lanes(int /*i*/) const noexcept {
        return operations::lanes::broadcast(value);
    }
    [[nodiscard]] NUMERIC_VECTOR_DETAIL_AVX2_INLINE __m256i
    first_lanes(int /*i*/, int /*count*/) const noexcept {
        return operations::lanes::broadcast(value);
    }
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
    [[nodiscard]] NUMERIC_VECTOR_DETAIL_SSE2_INLINE __m128i sse2_lanes(int /*i*/) const noexcept {
        return operations::sse2_lanes::Of<T>::broadcast(value);
    }
    [[nodiscard]] NUMERIC_VECTOR_DETAIL_SSE2_INLINE __m128i
    sse2_first(int /*i*/, int /*count*/) const noexcept {
        return operations::sse2_lanes::Of<T>::broadcast(value);
    }
#endif
};

// Operation(lhs at i, rhs at i); a unary operation ignores rhs, a Broadcast.
template <typename Operation, typename Lhs, typename Rhs>
struct Applied {
    using Element = typename Lhs::Element;
    using T = Element;
    static_assert(std::is_same_v<T, typename Rhs::Element>, "terms of one element type");

    Lhs lhs;
    Rhs rhs;

    // Whether Has<Operation> holds for every operation of the term: the
    // kernels ask it of their lanes.
    template <template <typename> class Has>
    static constexpr bool all =
        Has<Operation>::value&& Lhs::template all<Has>&& Rhs::template all<Has>;

    [[nodiscard]] T element(int i) const noexcept {
        T value = Operation::element(lhs.element(i), rhs.element(i));
        if constexpr (keeps_rounded<Operation, T>) keep_rounded_element(value);
        return value;
    }

    template <std::size_t N>
    [[nodiscard]] std::array<T, N> block(int i) const noexcept {
        return block_of(lhs.template block<N>(i), rhs.template block<N>(i),
                        std::make_integer_sequence<int, static_cast<int>(N)>());
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    [[nodiscard]] NUMERIC_VECTOR_DETAIL_AVX2_INLINE __m256i lanes(int i) const noexcept {
        return rounded(Operation::template lanes<T>(lhs.lanes(i), rhs.lanes(i)));
    }
    [[nodiscard]] NUMERIC_VECTOR_DETAIL_AVX2_INLINE __m256i first_lanes(int i,
                                                                        int count) const noexcept {
        return rounded(
            Operation::template lanes<T>(lhs.first_lanes(i, count), rhs.first_lanes(i, count)));
    }
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
    [[nodiscard]] NUMERIC_VECTOR_DETAIL_SSE2_INLINE __m128i sse2_lanes(int i) const noexcept {
        return sse2_rounded(
            Operation::template sse2_lanes<T>(lhs.sse2_lanes(i), rhs.sse2_lanes(i)));
    }
    [[nodiscard]] NUMERIC_VECTOR_DETAIL_SSE2_INLINE __m128i sse2_first(int i,
                                                                       int count) const noexcept {
        return sse2_rounded(
            Operation::template sse2_lanes<T>(lhs.sse2_first(i, count), rhs.sse2_first(i, count)));
    }
#endif

private:
    template <typename Block, int... K>
    static Block block_of(const Block& lhsBlock, const Block& rhsBlock,
                          std::integer_sequence<int, K...> /*block*/) noexcept {
        Block values = {Operation::element(lhsBlock[K], rhsBlock[K])...};
        if constexpr (keeps_rounded<Operation, T>) keep_rounded(values);
        return values;
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i rounded(__m256i value) noexcept {
        if constexpr (operations::fusable<Operation, T>) __asm__("" : "+x"(value));
        return value;
    }
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i sse2_rounded(__m128i value) noexcept {
        if constexpr (operations::fusable<Operation, T>) __asm__("" : "+x"(value));
        return value;
    }
#endif
};

template <typename Operation, typename Lhs, typename Rhs>
Applied<Operation, Lhs, Rhs> apply(Lhs lhs, Rhs rhs) noexcept {
    return {lhs, rhs};
}

// An operand of one operation as the loops took it before terms: a pointer
// to a vector's elements, or a scalar.
template <typename T>
Elements<std::remove_const_t<T>> operand(T* values) noexcept {
    return {values};
}
template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
Broadcast<T> operand(T scalar) noexcept {
    return {scalar};
}

}  // namespace terms
}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
