// The portable addition kernels, and the element addition that every kernel
// gives each element. They run over blocks of a fixed size, each block on
// pointers of its own and written out element by element: compilers turn such
// a block into vector code even where they vectorise no loop of unknown
// length (GCC at -O2).

#ifndef NUMERIC_VECTOR_DETAIL_BASELINE_KERNELS_HPP
#define NUMERIC_VECTOR_DETAIL_BASELINE_KERNELS_HPP

#include <type_traits>
#include <utility>

#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {

// Signed overflow is undefined behaviour; sums of signed integers wrap around
// instead, as the hardware's addition does.
template <typename T>
constexpr T add_elements(T lhs, T rhs) noexcept {
    if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        using Unsigned = std::make_unsigned_t<T>;
        return static_cast<T>(
            static_cast<Unsigned>(static_cast<Unsigned>(lhs) + static_cast<Unsigned>(rhs)));
    } else {
        return static_cast<T>(lhs + rhs);
    }
}

namespace baseline_kernels {

constexpr int block_size = 16;
using Block = std::make_integer_sequence<int, block_size>;

template <typename BlockOperation, typename ElementOperation>
void in_blocks(int n, BlockOperation block, ElementOperation element) noexcept {
    int i = 0;
    // n - i cannot overflow, where i + block_size would near INT_MAX.
    for (; n - i >= block_size; i += block_size) block(i);
    for (; i < n; ++i) element(i);
}

// `result` shares no storage with the operands; they may share theirs.
template <typename T, int... K>
void sum_block(T* NUMERIC_VECTOR_DETAIL_RESTRICT result,
               const T* NUMERIC_VECTOR_DETAIL_RESTRICT lhs,
               const T* NUMERIC_VECTOR_DETAIL_RESTRICT rhs,
               std::integer_sequence<int, K...> /*block*/) noexcept {
    ((result[K] = add_elements(lhs[K], rhs[K])), ...);
}

template <typename T, int... K>
void add_block(T* NUMERIC_VECTOR_DETAIL_RESTRICT target,
               const T* NUMERIC_VECTOR_DETAIL_RESTRICT operand,
               std::integer_sequence<int, K...> /*block*/) noexcept {
    ((target[K] = add_elements(target[K], operand[K])), ...);
}

// The target added to itself, which restrict pointers cannot express.
template <typename T, int... K>
void self_add_block(T* target, std::integer_sequence<int, K...> /*block*/) noexcept {
    ((target[K] = add_elements(target[K], target[K])), ...);
}

template <typename T>
void sum(T* result, const T* lhs, const T* rhs, int n) noexcept {
    in_blocks(
        n, [=](int i) { sum_block(result + i, lhs + i, rhs + i, Block()); },
        [=](int i) { result[i] = add_elements(lhs[i], rhs[i]); });
}

template <typename T>
void add_to(T* target, const T* operand, int n) noexcept {
    if (operand == target)
        in_blocks(
            n, [=](int i) { self_add_block(target + i, Block()); },
            [=](int i) { target[i] = add_elements(target[i], target[i]); });
    else
        in_blocks(
            n, [=](int i) { add_block(target + i, operand + i, Block()); },
            [=](int i) { target[i] = add_elements(target[i], operand[i]); });
}

}  // namespace baseline_kernels
}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
