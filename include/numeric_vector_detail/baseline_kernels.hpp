// The portable loops, one for each shape an operation takes: a new vector
// from two operands, one operand changed in place, a vector with a scalar,
// and a reduction. Each applies whatever operation it is given through its
// element function (operations.hpp). They run over blocks of a fixed size,
// each block on pointers of its own and written out element by element:
// compilers turn such a block into vector code even where they vectorise no
// loop of unknown length (GCC at -O2).

#ifndef NUMERIC_VECTOR_DETAIL_BASELINE_KERNELS_HPP
#define NUMERIC_VECTOR_DETAIL_BASELINE_KERNELS_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

#include "config.hpp"
#include "operations.hpp"
#include "terms.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::baseline_kernels {

constexpr int block_size = 16;
using Block = std::make_integer_sequence<int, block_size>;

template <typename BlockOperation, typename ElementOperation>
void in_blocks(int n, BlockOperation block, ElementOperation element) noexcept {
    int i = 0;
    // n - i cannot overflow, where i + block_size would near INT_MAX.
    for (; n - i >= block_size; i += block_size) block(i);
    for (; i < n; ++i) element(i);
}

// The right operand of an element: one of a vector's, or a scalar.
template <typename T>
constexpr T operand_at(const T* operand, int i) noexcept {
    return operand[i];
}
template <typename T>
constexpr T operand_at(T scalar, int /*i*/) noexcept {
    return scalar;
}

// `result` shares no storage with the operands; they may share theirs.
template <typename Operation, typename T, typename Rhs, int... K>
void new_block(T* NUMERIC_VECTOR_DETAIL_RESTRICT result, const T* lhs, Rhs rhs,
               std::integer_sequence<int, K...> /*block*/) noexcept {
    ((result[K] = Operation::element(lhs[K], operand_at(rhs, K))), ...);
}

// `target` shares no storage with `rhs`.
template <typename Operation, typename T, typename Rhs, int... K>
void in_place_block(T* NUMERIC_VECTOR_DETAIL_RESTRICT target, Rhs rhs,
                    std::integer_sequence<int, K...> /*block*/) noexcept {
    ((target[K] = Operation::element(target[K], operand_at(rhs, K))), ...);
}

// The target as both operands, which restrict pointers cannot express.
template <typename Operation, typename T, int... K>
void self_block(T* target, std::integer_sequence<int, K...> /*block*/) noexcept {
    ((target[K] = Operation::element(target[K], target[K])), ...);
}

// The partial results of a reduction take the terms of one block each.
template <typename Combine, typename T, typename Terms, int... K>
void reduce_block(T* NUMERIC_VECTOR_DETAIL_RESTRICT partial, const Terms& terms, int i,
                  std::integer_sequence<int, K...> /*block*/) noexcept {
    const auto block = terms.template block<sizeof...(K)>(i);
    ((partial[K] = Combine::element(partial[K], block[K])), ...);
}

// The family of loops, as the kernel choice (kernels.hpp) takes it.
struct Loops {
    static constexpr const char* name = "baseline";

    // result[i] = op(lhs[i], rhs[i]). `result` shares no storage with the
    // operands; they may share theirs.
    template <typename Operation, typename T>
    static void combine(T* result, const T* lhs, const T* rhs, int n) noexcept {
        in_blocks(
            n, [=](int i) { new_block<Operation>(result + i, lhs + i, rhs + i, Block()); },
            [=](int i) { result[i] = Operation::element(lhs[i], rhs[i]); });
    }

    // target[i] = op(target[i], operand[i]). `operand` either is `target`
    // itself or shares no storage with it.
    template <typename Operation, typename T>
    static void combine_in_place(T* target, const T* operand, int n) noexcept {
        if (operand == target)
            in_blocks(
                n, [=](int i) { self_block<Operation>(target + i, Block()); },
                [=](int i) { target[i] = Operation::element(target[i], target[i]); });
        else
            in_blocks(
                n, [=](int i) { in_place_block<Operation>(target + i, operand + i, Block()); },
                [=](int i) { target[i] = Operation::element(target[i], operand[i]); });
    }

    // result[i] = op(source[i], scalar). `result` either is `source` itself or
    // shares no storage with it.
    template <typename Operation, typename T>
    static void map(T* result, const T* source, T scalar, int n) noexcept {
        if (result == source)
            in_blocks(
                n, [=](int i) { in_place_block<Operation>(result + i, scalar, Block()); },
                [=](int i) { result[i] = Operation::element(result[i], scalar); });
        else
            in_blocks(
                n, [=](int i) { new_block<Operation>(result + i, source + i, scalar, Block()); },
                [=](int i) { result[i] = Operation::element(source[i], scalar); });
    }

    // result[i] = terms at i. Each block is formed whole before it is
    // written, so `result` may be any operand's storage.
    template <typename T, typename Terms>
    static void evaluate(T* result, Terms terms, int n, bool /*fresh*/) noexcept {
        in_blocks(
            n,
            [&](int i) {
                const std::array<T, block_size> block = terms.template block<block_size>(i);
                std::memcpy(result + i, block.data(), sizeof(block));
            },
            [&](int i) { result[i] = terms.element(i); });
    }

    // The reduction by Combine of the terms, in the order that
    // operations::partial_results describes.
    template <typename Combine, typename T, typename Terms>
    static T reduce(Terms terms, int n) noexcept {
        constexpr int count = operations::partial_results<T>;
        using Partials = std::make_integer_sequence<int, count>;
        std::array<T, std::size_t{count}> storage{};
        T* const partial = storage.data();
        std::fill_n(partial, count, Combine::template identity<T>());
        int i = 0;
        for (; n - i >= count; i += count) reduce_block<Combine, T>(partial, terms, i, Partials());
        // Fewer than `count` are left, which the bound says to the compiler too.
        for (int j = 0; j < n - i && j < count; ++j)
            partial[j] = Combine::element(partial[j], terms.element(i + j));
        for (int half = count / 2; half >= 1; half /= 2)
            for (int j = 0; j < half; ++j)
                partial[j] = Combine::element(partial[j], partial[j + half]);
        return partial[0];
    }

    // None here: NaN leaves the extreme to the exact reduction.
    template <typename Quick, typename T>
    static T quick_extreme(const T* /*values*/, int /*n*/) noexcept {
        return std::numeric_limits<T>::quiet_NaN();
    }
};

}  // namespace detail::baseline_kernels
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
