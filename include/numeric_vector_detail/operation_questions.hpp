// The layer's questions of an operation (operations.hpp), each answered by
// the operation's own members: the kernels, the terms, the expressions and the
// public operators ask them, never the members themselves.

#ifndef NUMERIC_VECTOR_DETAIL_OPERATION_QUESTIONS_HPP
#define NUMERIC_VECTOR_DETAIL_OPERATION_QUESTIONS_HPP

#include <type_traits>

#include "config.hpp"
#include "operations.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::operations {

// Whether Operation states its properties. It reads every one, so that the
// layer, which asserts it in every kernel entry, does not compile with an
// operation that states none.
template <typename Operation, typename T>
constexpr bool check() noexcept {
    static_assert(std::is_same_v<decltype(Operation::divisor), const Divisor>,
                  "divisor: a Divisor");
    static_assert(std::is_same_v<decltype(Operation::product), const bool>, "product: a bool");
    static_assert(std::is_same_v<decltype(Operation::rounds), const bool>, "rounds: a bool");
    static_assert(std::is_same_v<decltype(Operation::unary), const bool>, "unary: a bool");
    return std::is_arithmetic_v<T>;
}

// Whether an operation's result, followed by an addition, is one that a
// compiler may fuse with it into a multiply-add: floating-point products.
template <typename Operation, typename T>
constexpr bool fusable = Operation::product&& std::is_floating_point_v<T>;

// Whether an operation divides by its right operand, or by its left, which
// for integers must not be zero.
template <typename Operation>
constexpr bool divides_by_rhs = Operation::divisor == Divisor::rhs;
template <typename Operation>
constexpr bool divides_by_lhs = Operation::divisor == Divisor::lhs;

}  // namespace detail::operations
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
