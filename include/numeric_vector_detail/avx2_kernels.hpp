// The AVX2 loops, for x86 processors that have AVX2; the choice is made
// once, at run time, by available(). There are two: one writes a vector from
// a vector and a second operand (another vector, or a scalar in every lane),
// in place or into a new vector; the other reduces. Each applies whatever
// operation it is given through its lanes function (operations.hpp), and
// does so for every element, the last few too, so that each element gets
// the bits that the operation's element function gives it. Where the
// compiler cannot build them (another processor, another compiler, or
// NUMERIC_VECTOR_BASELINE_KERNELS defined), avx2_kernels is absent_kernels,
// whose available() is false.

#ifndef NUMERIC_VECTOR_DETAIL_AVX2_KERNELS_HPP
#define NUMERIC_VECTOR_DETAIL_AVX2_KERNELS_HPP

#include <cstddef>
#include <cstring>
#include <limits>

#include "absent_kernels.hpp"
#include "config.hpp"
#include "instructions.hpp"
#include "operations.hpp"
#include "register_memory.hpp"
#include "terms.hpp"

#if NUMERIC_VECTOR_DETAIL_AVX2
#include <immintrin.h>

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::avx2_kernels {

template <typename Operation, typename T>
constexpr bool handles = Operation::template has_lanes<T>;

inline bool available() noexcept {
    if constexpr (config::compiled_for_avx2) return true;
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported;
}

template <typename T>
constexpr int lanes = static_cast<int>(sizeof(__m256i) / sizeof(T));

using operations::lanes::broadcast;
using registers::first_lanes;
using registers::load;
using registers::load_first;
using registers::masked_ends;
using registers::store_first;

// Whether every operation of a term has lanes for T.
template <typename T>
struct Lanes {
    template <typename Operation>
    struct Of : std::bool_constant<handles<Operation, T>> {};
};
template <typename Terms>
constexpr bool handles_terms = Terms::template all<Lanes<typename Terms::Element>::template Of>;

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

// result[i] = terms at i, four registers at a time, which measured fastest.
// `result` may be any operand's storage: each step loads before it stores.
// The terms by value, as in every loop: a copy of the loop's own, which no
// store through `result` may change, keeps its pointers in registers; read
// through a reference, they were loaded anew each step, and a * 3 + b of
// 1,000 doubles took 1.2 times as long.
template <bool Streaming, typename T, typename Terms>
NUMERIC_VECTOR_DETAIL_AVX2_TARGET void apply_in_steps(T* result, Terms terms, int n) noexcept {
    constexpr int width = lanes<T>;
    int i = 0;
    for (; n - i >= 4 * width; i += 4 * width) {
        const __m256i result0 = terms.lanes(i);
        const __m256i result1 = terms.lanes(i + width);
        const __m256i result2 = terms.lanes(i + 2 * width);
        const __m256i result3 = terms.lanes(i + 3 * width);
        store_lanes<Streaming>(result + i, result0);
        store_lanes<Streaming>(result + i + width, result1);
        store_lanes<Streaming>(result + i + 2 * width, result2);
        store_lanes<Streaming>(result + i + 3 * width, result3);
    }
    for (; n - i >= width; i += width) store_lanes<Streaming>(result + i, terms.lanes(i));
    if constexpr (masked_ends<T>) {
        if (i < n) store_first(result + i, n - i, terms.first_lanes(i, n - i));
    } else {
        for (; i < n; ++i) result[i] = terms.element(i);
    }
    // The streamed lines are seen by every thread before anything after.
    if constexpr (Streaming) _mm_sfence();
}

// From this many bytes written on, a new vector streams: about where it
// stops fitting the last-level cache together with its operands. In-place
// operations never stream: their target's lines are read anyway, and
// streaming them out made a += b at 2,000,000 elements 1.5 to 1.9 times the
// ceiling.
constexpr std::size_t streaming_bytes = std::size_t{4} << 20;

// Into storage that no operand shares.
template <typename T, typename Terms>
void write_new(T* result, const Terms& terms, int n) noexcept {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
    if (bytes >= streaming_bytes)
        apply_in_steps<true>(result, terms, n);
    else
        apply_in_steps<false>(result, terms, n);
}

// The lanes of a register of partial results, halved as
// operations::partial_results describes: its upper 16 bytes onto its lower,
// then 8 bytes, and so on down to one element.
template <typename Combine, typename T, int Bytes = 16>
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256i halve_lanes(__m256i partial) noexcept {
    if constexpr (Bytes < static_cast<int>(sizeof(T))) {
        return partial;
    } else if constexpr (Bytes == 16) {
        return halve_lanes<Combine, T, 8>(
            Combine::template lanes<T>(partial, _mm256_permute2x128_si256(partial, partial, 1)));
    } else {
        return halve_lanes<Combine, T, Bytes / 2>(
            Combine::template lanes<T>(partial, _mm256_srli_si256(partial, Bytes)));
    }
}

// Lane 0, of any width, lies in the low 8 bytes (x86 is little-endian); a
// store of those needs no 32-byte aligned stack, which 32-bit x86 would
// have to make.
template <typename T>
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline T first_element(__m256i lanes) noexcept {
    long long low = 0;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&low), _mm256_castsi256_si128(lanes));
    T element{};
    std::memcpy(&element, &low, sizeof(T));
    return element;
}

// All ones in each lane where either operand is NaN.
template <typename T>
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256i unordered(__m256i lhs, __m256i rhs) noexcept {
    if constexpr (std::is_same_v<T, double>) {
        return operations::as_lanes(
            _mm256_cmp_pd(operations::as_doubles(lhs), operations::as_doubles(rhs), _CMP_UNORD_Q));
    } else {
        return operations::as_lanes(
            _mm256_cmp_ps(operations::as_floats(lhs), operations::as_floats(rhs), _CMP_UNORD_Q));
    }
}

// The family of loops, as the kernel choice (kernels.hpp) takes it.
struct Loops {
    static constexpr const char* name = "avx2";

    // `result` shares no storage with the operands; they may share theirs.
    template <typename Operation, typename T>
    static void combine(T* result, const T* lhs, const T* rhs, int n) noexcept {
        write_new(result, terms::apply<Operation>(terms::operand(lhs), terms::operand(rhs)), n);
    }

    // An operation in place is one with the target as its left operand.
    template <typename Operation, typename T>
    static void combine_in_place(T* target, const T* operand, int n) noexcept {
        apply_in_steps<false>(
            target, terms::apply<Operation>(terms::operand(target), terms::operand(operand)), n);
    }

    // `result` either is `source` itself or shares no storage with it.
    template <typename Operation, typename T>
    static void map(T* result, const T* source, T scalar, int n) noexcept {
        const auto terms = terms::apply<Operation>(terms::operand(source), terms::operand(scalar));
        if (result == source)
            apply_in_steps<false>(result, terms, n);
        else
            write_new(result, terms, n);
    }

    // result[i] = terms at i. `fresh`: `result` is new storage, which no
    // operand shares.
    template <typename T, typename Terms>
    static void evaluate(T* result, const Terms& terms, int n, bool fresh) noexcept {
        if (fresh)
            write_new(result, terms, n);
        else
            apply_in_steps<false>(result, terms, n);
    }

    // The reduction by Combine of the terms, in the order that
    // operations::partial_results describes. Four registers hold the
    // partial results: register j takes the j-th register of terms of every
    // step, so that its lane l holds partial result j * lanes + l.
    template <typename Combine, typename T, typename Terms>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static T reduce(Terms terms, int n) noexcept {
        constexpr int width = lanes<T>;
        static_assert(!std::is_floating_point_v<T> || 4 * width == operations::partial_results<T>,
                      "the order the baseline keeps");
        const T identity = Combine::template identity<T>();
        __m256i partial0 = broadcast(identity);
        __m256i partial1 = partial0;
        __m256i partial2 = partial0;
        __m256i partial3 = partial0;
        int i = 0;
        for (; n - i >= 4 * width; i += 4 * width) {
            partial0 = Combine::template lanes<T>(partial0, terms.lanes(i));
            partial1 = Combine::template lanes<T>(partial1, terms.lanes(i + width));
            partial2 = Combine::template lanes<T>(partial2, terms.lanes(i + 2 * width));
            partial3 = Combine::template lanes<T>(partial3, terms.lanes(i + 3 * width));
        }
        // What is left goes to the registers in turn, the last one in part.
        const auto takeRest = [&](__m256i& partial) NUMERIC_VECTOR_DETAIL_AVX2_INLINE {
            if (n - i >= width) {
                partial = Combine::template lanes<T>(partial, terms.lanes(i));
                i += width;
            } else if constexpr (masked_ends<T>) {
                if (i < n) {
                    // The lanes past the end take the identity as their term.
                    const __m256i term = _mm256_blendv_epi8(
                        broadcast(identity), terms.first_lanes(i, n - i), first_lanes<T>(n - i));
                    partial = Combine::template lanes<T>(partial, term);
                    i = n;
                }
            }
        };
        takeRest(partial0);
        takeRest(partial1);
        takeRest(partial2);
        takeRest(partial3);
        const __m256i halves =
            Combine::template lanes<T>(Combine::template lanes<T>(partial0, partial2),
                                       Combine::template lanes<T>(partial1, partial3));
        T result = first_element<T>(halve_lanes<Combine, T>(halves));
        // Integers of 1 and 2 bytes: their last elements, in any order.
        if constexpr (!masked_ends<T>) {
            for (; i < n; ++i) result = Combine::element(result, terms.element(i));
        }
        return result;
    }

    // The least or greatest of n floating-point values by one min_pd or max_pd
    // a register (Quick: operations::Unordered), where the exact lanes take
    // three or four, and an unordered comparison a pair of registers. Gives NaN,
    // leaving the answer to the exact reduction, where a value is NaN or the
    // result is a zero: only there does the instruction's answer hang on the
    // order of its operands. Anywhere else the extreme has one value and one
    // pattern of bits. NaN stands for "none" in the value returned, since an
    // answer through a reference took a store and a load more.
    template <typename Quick, typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static T quick_extreme(const T* values, int n) noexcept {
        constexpr int width = lanes<T>;
        const T identity = Quick::template identity<T>();
        // Two registers suffice: min_pd and max_pd take one cycle.
        __m256i extreme0 = broadcast(identity);
        __m256i extreme1 = extreme0;
        __m256i nan = _mm256_setzero_si256();
        int i = 0;
        for (; n - i >= 4 * width; i += 4 * width) {
            const __m256i values0 = load(values + i);
            const __m256i values1 = load(values + i + width);
            const __m256i values2 = load(values + i + 2 * width);
            const __m256i values3 = load(values + i + 3 * width);
            extreme0 =
                Quick::template lanes<T>(extreme0, Quick::template lanes<T>(values0, values2));
            extreme1 =
                Quick::template lanes<T>(extreme1, Quick::template lanes<T>(values1, values3));
            nan = _mm256_or_si256(nan, _mm256_or_si256(unordered<T>(values0, values1),
                                                       unordered<T>(values2, values3)));
        }
        for (; n - i >= width; i += width) {
            const __m256i rest = load(values + i);
            extreme0 = Quick::template lanes<T>(extreme0, rest);
            nan = _mm256_or_si256(nan, unordered<T>(rest, rest));
        }
        if (i < n) {
            const __m256i last = load_first(values + i, n - i, identity);
            extreme1 = Quick::template lanes<T>(extreme1, last);
            nan = _mm256_or_si256(nan, unordered<T>(last, last));
        }
        constexpr T none = std::numeric_limits<T>::quiet_NaN();
        if (_mm256_testz_si256(nan, nan) == 0) return none;
        const __m256i extremes = Quick::template lanes<T>(extreme0, extreme1);
        const T result = first_element<T>(halve_lanes<Quick, T>(extremes));
        // Not NaN here, so not below and not above zero is exactly a zero.
        return result < T(0) || result > T(0) ? result : none;
    }
};

}  // namespace detail::avx2_kernels
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#else

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {
namespace avx2_kernels = absent_kernels;
}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
#endif
