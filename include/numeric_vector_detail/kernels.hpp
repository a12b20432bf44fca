// The one place that picks an addition kernel: AVX2 where the processor has
// it and the element type has lanes, else the portable baseline.

#ifndef NUMERIC_VECTOR_DETAIL_KERNELS_HPP
#define NUMERIC_VECTOR_DETAIL_KERNELS_HPP

#include <utility>

#include "avx2_kernels.hpp"
#include "baseline_kernels.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::kernels {

// Vectors shorter than 128 bytes, as most that users write are, are added
// here, inline, in blocks of 16 bytes that compilers turn into vector code:
// the call into a kernel would cost more than the additions.
namespace short_sums {

template <typename T>
constexpr int block_size = sizeof(T) < 16 ? static_cast<int>(16 / sizeof(T)) : 1;
template <typename T>
using Block = std::make_integer_sequence<int, block_size<T>>;

template <typename T>
inline bool apply(int n) noexcept {
    return static_cast<unsigned>(n) * sizeof(T) < 128;
}

template <typename T>
inline void sum(T* result, const T* lhs, const T* rhs, int n) noexcept {
    int i = 0;
    for (; n - i >= block_size<T>; i += block_size<T>)
        baseline_kernels::sum_block(result + i, lhs + i, rhs + i, Block<T>());
    for (; i < n; ++i) result[i] = add_elements(lhs[i], rhs[i]);
}

template <typename T>
inline void add_to(T* target, const T* operand, int n) noexcept {
    int i = 0;
    if (n >= block_size<T> && operand == target) {
        for (; n - i >= block_size<T>; i += block_size<T>)
            baseline_kernels::self_add_block(target + i, Block<T>());
    } else {
        for (; n - i >= block_size<T>; i += block_size<T>)
            baseline_kernels::add_block(target + i, operand + i, Block<T>());
    }
    for (; i < n; ++i) target[i] = add_elements(target[i], operand[i]);
}

}  // namespace short_sums

// `result` shares no storage with the operands; they may share theirs.
template <typename T>
void kernel_sum(T* result, const T* lhs, const T* rhs, int n) noexcept {
    if constexpr (avx2_kernels::handles<T>) {
        if (avx2_kernels::available()) return avx2_kernels::sum(result, lhs, rhs, n);
    }
    baseline_kernels::sum(result, lhs, rhs, n);
}

// `operand` either is `target` itself or shares no storage with it.
template <typename T>
void kernel_add_to(T* target, const T* operand, int n) noexcept {
    if constexpr (avx2_kernels::handles<T>) {
        if (avx2_kernels::available()) return avx2_kernels::add_to(target, operand, n);
    }
    baseline_kernels::add_to(target, operand, n);
}

// Short vectors here, inline; longer ones by a call into the kernels, whose
// choice stays out of the inline path.
template <typename T>
inline void sum(T* result, const T* lhs, const T* rhs, int n) noexcept {
    if (short_sums::apply<T>(n)) return short_sums::sum(result, lhs, rhs, n);
    kernel_sum(result, lhs, rhs, n);
}

template <typename T>
inline void add_to(T* target, const T* operand, int n) noexcept {
    if (short_sums::apply<T>(n)) return short_sums::add_to(target, operand, n);
    kernel_add_to(target, operand, n);
}

// Which kernels sums run on, for tests and benchmarks.
inline const char* active() noexcept { return avx2_kernels::available() ? "avx2" : "baseline"; }

}  // namespace detail::kernels
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
