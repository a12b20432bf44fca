// The one place that picks an addition kernel: AVX2 where the processor has
// it and the element type has lanes, else the portable baseline.

#ifndef NUMERIC_VECTOR_DETAIL_KERNELS_HPP
#define NUMERIC_VECTOR_DETAIL_KERNELS_HPP

#include "avx2_kernels.hpp"
#include "baseline_kernels.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::kernels {

// `result` shares no storage with the operands; they may share theirs.
template <typename T>
void sum(T* result, const T* lhs, const T* rhs, int n) noexcept {
    if constexpr (avx2_kernels::handles<T>) {
        if (avx2_kernels::available()) return avx2_kernels::sum(result, lhs, rhs, n);
    }
    baseline_kernels::sum(result, lhs, rhs, n);
}

// `operand` either is `target` itself or shares no storage with it.
template <typename T>
void add_to(T* target, const T* operand, int n) noexcept {
    if constexpr (avx2_kernels::handles<T>) {
        if (avx2_kernels::available()) return avx2_kernels::add_to(target, operand, n);
    }
    baseline_kernels::add_to(target, operand, n);
}

// Which kernels sums run on, for tests and benchmarks.
inline const char* active() noexcept { return avx2_kernels::available() ? "avx2" : "baseline"; }

}  // namespace detail::kernels
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
