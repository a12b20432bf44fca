// What the public operators and functions take: the element type of a vector
// or expression operand, the refusals of a scalar that integer elements
// would truncate and of integer vectors where only floating point makes
// sense, and whether an operand is an expression.

#ifndef NUMERIC_VECTOR_DETAIL_OPERANDS_HPP
#define NUMERIC_VECTOR_DETAIL_OPERANDS_HPP

#include <type_traits>
#include <utility>

#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE

template <typename T>
class Vector;
template <typename Tree>
class Expression;

namespace detail {

// An integer vector with a floating-point scalar: the scalar would be
// converted to the element type, truncated (2.5 to 2, 0.2 to 0) without a
// warning, so the operators refuse it.
template <typename T, typename Scalar>
using IfTruncated = std::enable_if_t<std::is_integral_v<T> && std::is_floating_point_v<Scalar>>;

// The element type of a vector operand, however qualified, as a forwarding
// reference deduces it; no type, so no candidate, for anything else.
template <typename T>
T element_of(const Vector<T>* /*vector*/);
template <typename Tree>
typename Tree::Element element_of(const Expression<Tree>* /*expression*/);
template <typename Operand>
using ElementOf = decltype(element_of(std::declval<std::remove_reference_t<Operand>*>()));

template <typename Lhs, typename Rhs>
using SameElements =
    std::enable_if_t<std::is_same_v<ElementOf<Lhs>, ElementOf<Rhs>>, ElementOf<Lhs>>;

// The scalar of a vector and a floating-point scalar on either side that the
// vector's integer elements would truncate; no type, so no refusal, for
// anything else.
template <typename Lhs, typename Rhs, typename = void>
struct Truncation {};
template <typename Lhs, typename Rhs>
struct Truncation<Lhs, Rhs, IfTruncated<ElementOf<Lhs>, std::decay_t<Rhs>>> {
    using Scalar = std::decay_t<Rhs>;
};
template <typename Lhs, typename Rhs>
struct Truncation<Lhs, Rhs, IfTruncated<ElementOf<Rhs>, std::decay_t<Lhs>>> {
    using Scalar = std::decay_t<Lhs>;
};
template <typename Lhs, typename Rhs>
using TruncatedScalar = typename Truncation<Lhs, Rhs>::Scalar;

template <typename Scalar>
void refuse_truncation() {
    static_assert(sizeof(Scalar) == 0,
                  "a floating-point scalar with an integer Vector would be truncated to the "
                  "element type; convert the scalar, or the vector, explicitly");
}

// valarray's functions but abs take floating-point vectors only.
template <typename T>
constexpr void require_floating_point() noexcept {
    static_assert(std::is_floating_point_v<T>,
                  "numeric_vector: sqrt, exp, log, log10, pow, atan2, the trigonometric and "
                  "hyperbolic functions and norm() take Vector<float>, Vector<double> or "
                  "Vector<long double>: on integer elements each result would be truncated to an "
                  "integer. Convert to Vector<double> first.");
}

// Whether an operand, however qualified, is an expression (lazy()).
template <typename Operand>
struct IsExpression : std::false_type {};
template <typename Tree>
struct IsExpression<Expression<Tree>> : std::true_type {};
template <typename Operand>
constexpr bool is_expression =
    IsExpression<std::remove_cv_t<std::remove_reference_t<Operand>>>::value;

}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
