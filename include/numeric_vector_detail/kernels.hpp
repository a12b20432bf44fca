// The one place that picks a kernel for an operation: AVX2 where the
// processor has it and the operation has lanes for the element type, else
// the portable baseline. Each shape of loop has one entry here.

#ifndef NUMERIC_VECTOR_DETAIL_KERNELS_HPP
#define NUMERIC_VECTOR_DETAIL_KERNELS_HPP

#include <cmath>
#include <limits>
#include <type_traits>

#include "avx2_kernels.hpp"
#include "baseline_kernels.hpp"
#include "config.hpp"
#include "operations.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::kernels {

template <typename Operation, typename T>
bool on_avx2() noexcept {
    if constexpr (avx2_kernels::handles<Operation, T>) {
        return avx2_kernels::available();
    } else {
        return false;
    }
}

// result[i] = op(lhs[i], rhs[i]). `result` shares no storage with the
// operands; they may share theirs.
template <typename Operation, typename T>
void combine(T* result, const T* lhs, const T* rhs, int n) noexcept {
    if constexpr (avx2_kernels::handles<Operation, T>) {
        if (avx2_kernels::available()) return avx2_kernels::combine<Operation>(result, lhs, rhs, n);
    }
    baseline_kernels::combine<Operation>(result, lhs, rhs, n);
}

// target[i] = op(target[i], operand[i]). `operand` either is `target`
// itself or shares no storage with it.
template <typename Operation, typename T>
void combine_in_place(T* target, const T* operand, int n) noexcept {
    if constexpr (avx2_kernels::handles<Operation, T>) {
        if (avx2_kernels::available())
            return avx2_kernels::combine_in_place<Operation>(target, operand, n);
    }
    baseline_kernels::combine_in_place<Operation>(target, operand, n);
}

// result[i] = op(source[i], scalar). `result` either is `source` itself or
// shares no storage with it.
template <typename Operation, typename T>
void map(T* result, const T* source, T scalar, int n) noexcept {
    if constexpr (avx2_kernels::handles<Operation, T>) {
        if (avx2_kernels::available())
            return avx2_kernels::map<Operation>(result, source, scalar, n);
    }
    baseline_kernels::map<Operation>(result, source, scalar, n);
}

template <typename Combine, typename Term, typename T>
T reduce_on_either(const T* lhs, const T* rhs, int n) noexcept {
    if constexpr (avx2_kernels::handles<Combine, T> && avx2_kernels::handles<Term, T>) {
        if (avx2_kernels::available()) return avx2_kernels::reduce<Combine, Term>(lhs, rhs, n);
    }
    return baseline_kernels::reduce<Combine, Term>(lhs, rhs, n);
}

// The reduction by Combine of the terms Term(lhs[i], rhs[i]), in the order
// of operations::partial_results. A NaN result is numeric_limits' quiet
// NaN, whichever NaN the arithmetic made, so that it too has the same bits
// everywhere.
template <typename Combine, typename Term, typename T>
T reduce(const T* lhs, const T* rhs, int n) noexcept {
    const T result = reduce_on_either<Combine, Term>(lhs, rhs, n);
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(result)) return std::numeric_limits<T>::quiet_NaN();
    }
    return result;
}

// The greatest of n values. Floating point takes it as -minimum(-x), the
// same value and bits (IEEE 754's minimum and maximum mirror each other,
// zeros and NaN included), which AVX2 reaches in fewer instructions: two
// min_pd and an OR a register, where maximum needs a comparison more.
template <typename T>
T greatest(const T* values, int n) noexcept {
    if constexpr (std::is_floating_point_v<T>) {
        const T least = reduce<operations::Minimum, operations::Negate>(values, values, n);
        return std::isnan(least) ? least : static_cast<T>(-least);
    } else {
        return reduce<operations::Maximum, operations::Left>(values, values, n);
    }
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
    return reduce<operations::Minimum, operations::Left>(view, view, n);
}

// Which kernels an operation on T runs on, for tests and benchmarks; by
// default addition's.
template <typename T, typename Operation = operations::Add>
const char* active() noexcept {
    return on_avx2<Operation, T>() ? "avx2" : "baseline";
}

}  // namespace detail::kernels
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
