// The one place that picks a family of loops for an operation, with_loops:
// AVX2 where the processor has it and the operation has lanes for the
// element type, SSE2 for what builds whose arithmetic is x87 write, else the
// portable baseline. Every entry for vectors of 128 bytes and more goes
// through it. Shorter vectors, as most that users write are, take none: they
// are worked here, inline, since the call into a kernel would cost more than
// the arithmetic; so are the C library's functions (call_each), which have no
// lanes.

#ifndef NUMERIC_VECTOR_DETAIL_KERNELS_HPP
#define NUMERIC_VECTOR_DETAIL_KERNELS_HPP

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "avx2_kernels.hpp"
#include "baseline_kernels.hpp"
#include "config.hpp"
#include "operation_questions.hpp"
#include "operations.hpp"
#include "sse2_kernels.hpp"
#include "terms.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::kernels {

// The choice, for T and the operations a loop applies: `run` is called with
// the family chosen, the Loops of its namespace, whose members are its
// shapes of loop. The SSE2 loops write vectors only (ElementWise).
template <bool ElementWise, typename T, typename... Operations, typename Run>
inline auto with_loops(Run run) noexcept {
    static_assert((operations::check<Operations, T>() && ...),
                  "an operation states its properties");
    if constexpr ((avx2_kernels::handles<Operations, T> && ...)) {
        if (avx2_kernels::available()) return run(avx2_kernels::Loops());
    }
    if constexpr (ElementWise && (sse2_kernels::handles<Operations, T> && ...)) {
        if (sse2_kernels::available()) return run(sse2_kernels::Loops());
    }
    return run(baseline_kernels::Loops());
}

// The same choice for a term (terms.hpp), by the operations it applies.
template <bool ElementWise, typename Terms, typename Run>
inline auto with_loops_for(Run run) noexcept {
    if constexpr (avx2_kernels::handles_terms<Terms>) {
        if (avx2_kernels::available()) return run(avx2_kernels::Loops());
    }
    if constexpr (ElementWise && sse2_kernels::handles_terms<Terms>) {
        if (sse2_kernels::available()) return run(sse2_kernels::Loops());
    }
    return run(baseline_kernels::Loops());
}

namespace short_vectors {

template <typename T>
constexpr int block_size = sizeof(T) < 16 ? static_cast<int>(16 / sizeof(T)) : 1;

// Not for an operation that the SSE2 loops take on x87 builds: this path's
// arithmetic would be x87's.
template <typename Operation, typename T>
inline bool apply(int n) noexcept {
    if constexpr (sse2_kernels::handles<Operation, T>) {
        return false;
    } else {
        return static_cast<unsigned>(n) * sizeof(T) < 128;
    }
}

// A block of up to 16 bytes, which compilers turn into vector code. Every
// result of the block is formed before any is written, so `result` may be
// either operand.
template <typename Operation, typename T, typename Rhs, int... K>
inline void block(T* result, const T* lhs, Rhs rhs,
                  std::integer_sequence<int, K...> /*block*/) noexcept {
    const std::array<T, sizeof...(K)> values = {
        Operation::element(lhs[K], baseline_kernels::operand_at(rhs, K))...};
    ((result[K] = std::get<K>(values)), ...);
}

template <typename T>
inline const T* advance(const T* operand, unsigned by) noexcept {
    return operand + by;
}
template <typename T>
inline T advance(T scalar, unsigned /*by*/) noexcept {
    return scalar;
}

// Fewer elements than a block: a part of one for each binary digit of n, from
// `Digit` down. The largest part goes first, so that each starts as aligned as
// its size where the storage is.
template <int Digit, typename Operation, typename T, typename Rhs>
inline void digits_from(T* result, const T* lhs, Rhs rhs, unsigned n) noexcept {
    constexpr unsigned elements = 1U << Digit;
    if (n & elements) {
        block<Operation>(result, lhs, rhs,
                         std::make_integer_sequence<int, static_cast<int>(elements)>());
        result += elements;
        lhs += elements;
        rhs = advance(rhs, elements);
    }
    if constexpr (Digit > 0) digits_from<Digit - 1, Operation>(result, lhs, rhs, n);
}

constexpr int binary_digits(unsigned n) noexcept {
    int digits = 0;
    for (; n != 0; n /= 2) ++digits;
    return digits;
}

// Two shapes, each the quicker where it is used. 64-bit targets count whole
// blocks down and then the elements left. On 32-bit targets the blocks run to
// a distance from the end, and what is left goes a binary digit at a time,
// with no loop: 32-bit x86 has no register to spare for a count, and GCC
// spilled it.
constexpr bool counts_down = sizeof(void*) >= 8;

// result[i] = op(lhs[i], rhs[i]) or op(lhs[i], scalar), by pointers that step:
// indexes took a register more.
template <typename Operation, typename T, typename Rhs>
inline void apply_to(T* result, const T* lhs, Rhs rhs, int n) noexcept {
    constexpr int step = block_size<T>;
    const auto nextBlock = [&] {
        block<Operation>(result, lhs, rhs, std::make_integer_sequence<int, step>());
        result += step;
        lhs += step;
        rhs = advance(rhs, step);
    };
    if constexpr (counts_down) {
        for (auto blocks = static_cast<unsigned>(n) / step; blocks != 0; --blocks) nextBlock();
        for (auto rest = static_cast<unsigned>(n) % step; rest != 0; --rest) {
            *result++ = Operation::element(*lhs++, baseline_kernels::operand_at(rhs, 0));
            rhs = advance(rhs, 1);
        }
    } else {
        T* const end = result + n;
        while (end - result >= step) nextBlock();
        // The distance left, not n: n would take one more register across the loop.
        if constexpr (step > 1)
            digits_from<binary_digits(step - 1) - 1, Operation>(
                result, lhs, rhs, static_cast<unsigned>(end - result));
    }
}

}  // namespace short_vectors

// The kernels proper, for vectors of 128 bytes and more; out of line, so that
// the short path in the entries below stays small enough to inline.
namespace long_vectors {

template <typename Operation, typename T>
NUMERIC_VECTOR_DETAIL_NOINLINE void combine(T* result, const T* lhs, const T* rhs, int n) noexcept {
    with_loops<true, T, Operation>(
        [=](auto loops) { decltype(loops)::template combine<Operation>(result, lhs, rhs, n); });
}

template <typename Operation, typename T>
NUMERIC_VECTOR_DETAIL_NOINLINE void combine_in_place(T* target, const T* operand, int n) noexcept {
    with_loops<true, T, Operation>([=](auto loops) {
        decltype(loops)::template combine_in_place<Operation>(target, operand, n);
    });
}

template <typename Operation, typename T>
NUMERIC_VECTOR_DETAIL_NOINLINE void map(T* result, const T* source, T scalar, int n) noexcept {
    with_loops<true, T, Operation>(
        [=](auto loops) { decltype(loops)::template map<Operation>(result, source, scalar, n); });
}

template <typename T, typename Terms>
NUMERIC_VECTOR_DETAIL_NOINLINE void evaluate(T* result, Terms terms, int n, bool fresh) noexcept {
    with_loops_for<true, Terms>(
        [&](auto loops) { decltype(loops)::evaluate(result, terms, n, fresh); });
}

}  // namespace long_vectors

// result[i] = op(lhs[i], rhs[i]). `result` shares no storage with the
// operands; they may share theirs.
template <typename Operation, typename T>
inline void combine(T* result, const T* lhs, const T* rhs, int n) noexcept {
    if (short_vectors::apply<Operation, T>(n))
        return short_vectors::apply_to<Operation>(result, lhs, rhs, n);
    long_vectors::combine<Operation>(result, lhs, rhs, n);
}

// target[i] = op(target[i], operand[i]). `operand` either is `target`
// itself or shares no storage with it.
template <typename Operation, typename T>
inline void combine_in_place(T* target, const T* operand, int n) noexcept {
    if (short_vectors::apply<Operation, T>(n))
        return short_vectors::apply_to<Operation>(target, target, operand, n);
    long_vectors::combine_in_place<Operation>(target, operand, n);
}

// result[i] = op(source[i], scalar). `result` either is `source` itself or
// shares no storage with it.
template <typename Operation, typename T>
inline void map(T* result, const T* source, T scalar, int n) noexcept {
    if (short_vectors::apply<Operation, T>(n))
        return short_vectors::apply_to<Operation>(result, source, scalar, n);
    long_vectors::map<Operation>(result, source, scalar, n);
}

// result[i] = op(source[i]), for a unary operation. `result` either is
// `source` itself or shares no storage with it.
template <typename Operation, typename T>
inline void transform(T* result, const T* source, int n) noexcept {
    static_assert(Operation::unary, "a unary operation; binary ones take combine or map");
    map<Operation>(result, source, T(), n);
}

// result[i] = op(lhs[i], rhs[i] or the scalar), one element after another,
// for the functions of the C library, which have no lanes: a call an
// element, in a loop of its own. Through the baseline's blocks of 16 calls,
// pow of 1,000 doubles took 2.1 times as long as such a loop on 32-bit
// Windows (MinGW's pow); blocks gain a call of the library nothing.
template <typename Operation, typename T, typename Rhs>
inline void call_each(T* result, const T* lhs, Rhs rhs, int n) noexcept {
    static_assert(operations::check<Operation, T>(), "an operation states its properties");
    for (int i = 0; i < n; ++i)
        result[i] = Operation::element(lhs[i], baseline_kernels::operand_at(rhs, i));
}

// result[i] = terms at i (an expression's, expressions.hpp), in one pass.
// `result` may be the storage of any operand that the terms read; `fresh`
// says that it is new storage, which none of them reads. Short vectors are
// worked inline, as the entries above work them, but for float and double on
// builds whose arithmetic is x87, which SSE2 computes at every length.
template <typename T, typename Terms>
inline void evaluate(T* result, const Terms& terms, int n, bool fresh) noexcept {
    if constexpr (!sse2_kernels::handles_terms<Terms>) {
        // A count, not bytes: on 32-bit targets n * sizeof(T) may wrap, for
        // all GCC knows, and it warned of the tail loop overflowing.
        if (static_cast<unsigned>(n) < 128 / sizeof(T)) {
            // Blocks of 16 bytes, which compilers turn into vector code. The
            // copy is the loop's own: no store to `result` can change it.
            const Terms local = terms;
            constexpr int step = short_vectors::block_size<T>;
            int i = 0;
            for (; n - i >= step; i += step) {
                const auto block = local.template block<std::size_t{step}>(i);
                std::memcpy(result + i, block.data(), sizeof(block));
            }
            for (; i < n; ++i) result[i] = local.element(i);
            return;
        }
    }
    long_vectors::evaluate(result, terms, n, fresh);
}

// The reduction by Combine of the terms, in the order of
// operations::partial_results. A NaN result is numeric_limits' quiet NaN,
// whichever NaN the arithmetic made, so that it too has the same bits
// everywhere.
template <typename Combine, typename T, typename Terms>
T reduce_terms(const Terms& terms, int n) noexcept {
    using Reduced = terms::Applied<Combine, Terms, Terms>;
    const T result = with_loops_for<false, Reduced>(
        [&](auto loops) { return decltype(loops)::template reduce<Combine, T>(terms, n); });
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(result)) return std::numeric_limits<T>::quiet_NaN();
    }
    return result;
}

// Whether a reduction of the terms runs on them directly. Builds whose
// arithmetic is x87 keep their portable reductions' partial results wider
// than float and double, so there the terms of such a reduction are first
// written out, as their vector would be, and that is reduced.
template <typename Terms>
bool reduces_directly() noexcept {
    if constexpr (sse2_kernels::handles_terms<Terms>) {
        return avx2_kernels::handles_terms<terms::Applied<operations::Add, Terms, Terms>> &&
               avx2_kernels::available();
    } else {
        return true;
    }
}

// The reduction by Combine of the terms Term(lhs[i], rhs[i]).
template <typename Combine, typename Term, typename T>
T reduce(const T* lhs, const T* rhs, int n) noexcept {
    return reduce_terms<Combine, T>(terms::apply<Term>(terms::operand(lhs), terms::operand(rhs)),
                                    n);
}

// The extreme by avx2_kernels::quick_extreme where AVX2 runs, else NaN,
// which leaves it to the exact reduction.
template <typename Exact, typename T>
T quick_extreme(const T* values, int n) noexcept {
    using Quick = operations::Unordered<Exact>;
    return with_loops<false, T, Quick>(
        [=](auto loops) { return decltype(loops)::template quick_extreme<Quick>(values, n); });
}

// The greatest of n terms, exactly: floating point as -minimum(-x) (see
// greatest below).
template <typename T, typename Terms>
T greatest_of(const Terms& terms, int n) noexcept {
    if constexpr (std::is_floating_point_v<T>) {
        const T leastNegated = reduce_terms<operations::Minimum, T>(
            terms::apply<operations::Negate>(terms, terms::operand(T())), n);
        return std::isnan(leastNegated) ? leastNegated : static_cast<T>(-leastNegated);
    } else {
        return reduce_terms<operations::Maximum, T>(terms, n);
    }
}

// The least of n values.
template <typename T>
T least(const T* values, int n) noexcept {
    if constexpr (std::is_floating_point_v<T>) {
        const T quick = quick_extreme<operations::Minimum>(values, n);
        if (!std::isnan(quick)) return quick;
    }
    return reduce<operations::Minimum, operations::Unchanged>(values, values, n);
}

// The greatest of n values. Exactly, floating point takes it as
// -minimum(-x), the same value and bits (IEEE 754's minimum and maximum
// mirror each other, zeros and NaN included), which AVX2 reaches in fewer
// instructions: two min_pd and an OR a register, where maximum needs a
// comparison more.
template <typename T>
T greatest(const T* values, int n) noexcept {
    if constexpr (std::is_floating_point_v<T>) {
        const T quick = quick_extreme<operations::Maximum>(values, n);
        if (!std::isnan(quick)) return quick;
    }
    return greatest_of<T>(terms::operand(values), n);
}

template <typename T, bool = std::is_signed_v<T>>
struct AsUnsigned {
    using Type = T;
};
template <typename T>
struct AsUnsigned<T, true> {
    using Type = std::make_unsigned_t<T>;
};

// The least of n integers read as unsigned: zero exactly where one of them
// is zero, found by one reduction.
template <typename T>
auto least_as_unsigned(const T* values, int n) noexcept {
    using Unsigned = typename AsUnsigned<T>::Type;
    const auto* view = reinterpret_cast<const Unsigned*>(values);
    return reduce<operations::Minimum, operations::Unchanged>(view, view, n);
}

// Which kernels an operation on T runs on, for tests and benchmarks, when it
// writes a vector: "avx2", "sse2" or "baseline"; by default addition's.
template <typename T, typename Operation = operations::Add>
const char* active() noexcept {
    return with_loops<true, T, Operation>([](auto loops) { return decltype(loops)::name; });
}

}  // namespace detail::kernels
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
