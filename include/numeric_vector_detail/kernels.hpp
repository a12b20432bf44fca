// The one place that picks an addition kernel: AVX2 where the processor has
// it and the element type has lanes, else the portable baseline.

#ifndef NUMERIC_VECTOR_DETAIL_KERNELS_HPP
#define NUMERIC_VECTOR_DETAIL_KERNELS_HPP

#include <array>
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

// Pointers that step, counted down from counts found once: indexes took a
// register more, which 32-bit x86 has none to spare of, and a test of the
// length left each block took a tenth of a short sum's time.
template <typename T>
inline void sum(T* result, const T* lhs, const T* rhs, int n) noexcept {
    constexpr auto block = static_cast<unsigned>(block_size<T>);
    for (unsigned blocks = static_cast<unsigned>(n) / block; blocks != 0;
         --blocks, result += block, lhs += block, rhs += block)
        baseline_kernels::sum_block(result, lhs, rhs, Block<T>());
    for (unsigned rest = static_cast<unsigned>(n) % block; rest != 0;
         --rest, ++result, ++lhs, ++rhs)
        *result = add_elements(*lhs, *rhs);
}

// The operand's block is read whole before any element of the target's is
// written, which keeps adding a vector to itself right without a test for it.
template <typename T, int... K>
inline void add_block(T* target, const T* operand,
                      std::integer_sequence<int, K...> /*block*/) noexcept {
    const std::array<T, sizeof...(K)> values = {operand[K]...};
    ((target[K] = add_elements(target[K], std::get<K>(values))), ...);
}

template <typename T>
inline void add_to(T* target, const T* operand, int n) noexcept {
    constexpr auto block = static_cast<unsigned>(block_size<T>);
    for (unsigned blocks = static_cast<unsigned>(n) / block; blocks != 0;
         --blocks, target += block, operand += block)
        add_block(target, operand, Block<T>());
    for (unsigned rest = static_cast<unsigned>(n) % block; rest != 0; --rest, ++target, ++operand)
        *target = add_elements(*target, *operand);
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
