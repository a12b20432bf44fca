// The trees that lazy() expressions build: leaves that refer to a vector or
// hold one, scalars, and nodes of an operation (operations.hpp) on two
// subtrees, a unary one with an ignored scalar. A tree only says what to
// compute: when it is evaluated it runs its checks, depth first and left to
// right, then binds each leaf to the elements its vector has at that moment
// (bind(), which gives a term, terms.hpp) for the kernels to compute in one
// pass.

#ifndef NUMERIC_VECTOR_DETAIL_EXPRESSIONS_HPP
#define NUMERIC_VECTOR_DETAIL_EXPRESSIONS_HPP

#include <type_traits>
#include <utility>

#include "config.hpp"
#include "operation_questions.hpp"
#include "operations.hpp"
#include "terms.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE

template <typename T>
class Vector;

namespace detail::expressions {

// A vector that the expression refers to, as a view refers to its string:
// it is read as it is when the expression is evaluated.
template <typename T>
struct Referred {
    using Element = T;
    const Vector<T>* operand;

    [[nodiscard]] int length() const noexcept { return operand->length(); }
    [[nodiscard]] terms::Elements<T> bind() const noexcept { return {operand->data()}; }
    template <typename Checks>
    void check() const {}
};

// A vector that the expression holds: an rvalue operand, or one that
// lazy() took over, which so lives as long as the expression.
template <typename T>
struct Held {
    using Element = T;
    Vector<T> operand;

    [[nodiscard]] int length() const noexcept { return operand.length(); }
    [[nodiscard]] terms::Elements<T> bind() const noexcept { return {operand.data()}; }
    template <typename Checks>
    void check() const {}
};

// A scalar operand, or the operand that a unary operation ignores.
template <typename T>
struct Constant {
    using Element = T;
    T value;

    [[nodiscard]] terms::Broadcast<T> bind() const noexcept { return {value}; }
    template <typename Checks>
    void check() const {}
};

template <typename Tree>
struct IsConstant : std::false_type {};
template <typename T>
struct IsConstant<Constant<T>> : std::true_type {};
template <typename Tree>
constexpr bool is_constant = IsConstant<Tree>::value;

// Operation on the elements of Lhs, never a constant, and of Rhs: another
// subtree, or a constant (a scalar on the left is the operation Reversed).
template <typename Operation, typename Lhs, typename Rhs>
struct Node {
    using Element = typename Lhs::Element;
    static_assert(!is_constant<Lhs>, "the left operand of a node has elements");
    Lhs lhs;
    Rhs rhs;

    // Every vector of the tree has this length once the checks pass.
    [[nodiscard]] int length() const noexcept { return lhs.length(); }

    [[nodiscard]] auto bind() const noexcept {
        return terms::apply<Operation>(lhs.bind(), rhs.bind());
    }

    // The operands' checks, then this node's, as the eager operator runs
    // them: equal lengths, then for integers divisors that are not zero.
    template <typename Checks>
    void check() const {
        lhs.template check<Checks>();
        rhs.template check<Checks>();
        if constexpr (!is_constant<Rhs>) Checks::lengths(lhs.length(), rhs.length());
        if constexpr (std::is_integral_v<Element>) {
            if constexpr (operations::divides_by_rhs<Operation>) Checks::divisors(rhs);
            if constexpr (operations::divides_by_lhs<Operation>) Checks::divisors(lhs);
        }
    }
};

template <typename Operation, typename Lhs, typename Rhs>
Node<Operation, std::decay_t<Lhs>, std::decay_t<Rhs>> node(Lhs&& lhs, Rhs&& rhs) {
    return {std::forward<Lhs>(lhs), std::forward<Rhs>(rhs)};
}

}  // namespace detail::expressions
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
