// lazy()'s expressions from the public header's side: building them from
// operands, their checks in the nodes' order, and their evaluation into a
// vector, in place or by a reduction, through the kernels.

#ifndef NUMERIC_VECTOR_DETAIL_EVALUATION_HPP
#define NUMERIC_VECTOR_DETAIL_EVALUATION_HPP

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include "check.hpp"
#include "config.hpp"
#include "expressions.hpp"
#include "kernels.hpp"
#include "operands.hpp"
#include "operation_questions.hpp"
#include "operations.hpp"
#include "terms.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {

// Building, checking and evaluating expressions.
struct Evaluation {
    template <typename Tree>
    static Expression<Tree> lazily(Tree tree) {
        return Expression<Tree>(std::move(tree));
    }

    // What an operand adds to a tree: an expression its own tree, an lvalue
    // vector a reference, an rvalue vector itself, held.
    template <typename Tree>
    static const Tree& tree_of(const Expression<Tree>& expression) noexcept {
        return expression.tree;
    }
    template <typename Tree>
    static Tree&& tree_of(Expression<Tree>&& expression) noexcept {
        return std::move(expression.tree);
    }
    template <typename T>
    static expressions::Referred<T> tree_of(const Vector<T>& vector) noexcept {
        return {&vector};
    }
    template <typename T>
    static expressions::Held<T> tree_of(Vector<T>&& vector) noexcept {
        return {std::move(vector)};
    }
    // A const rvalue gives up nothing: held as a copy, which shares it.
    template <typename T>
    static expressions::Held<T> tree_of(const Vector<T>&& vector) noexcept {
        return {vector};
    }

    // The checks that the nodes call.
    static void lengths(int lhsLength, int rhsLength) { check_lengths(lhsLength, rhsLength); }
    template <typename T>
    static void divisors(const expressions::Constant<T>& scalar) {
        Vector<T>::check_divisor(scalar.value);
    }
    // A vector's, referred to or held.
    template <typename Leaf>
    static void divisors(const Leaf& leaf) {
        Vector<typename Leaf::Element>::check_divisors(leaf.bind().values, leaf.length());
    }
    // A computed divisor: a pass of its own, before anything is written.
    // Element by element rather than through the kernels, which write a
    // result: a failed check reserves no storage.
    template <typename Operation, typename Lhs, typename Rhs>
    static void divisors(const expressions::Node<Operation, Lhs, Rhs>& computed) {
        const auto terms = computed.bind();
        const int n = computed.length();
        using T = typename expressions::Node<Operation, Lhs, Rhs>::Element;
        for (int i = 0; i < n; ++i) Vector<T>::check_divisor(terms.element(i));
    }

    template <typename Tree>
    static void check(const Tree& tree) {
        tree.template check<Evaluation>();
    }
    template <typename Tree>
    static void check(const Expression<Tree>& expression) {
        check(expression.tree);
    }

    template <typename Tree, typename T = typename Tree::Element>
    static Vector<T> fresh(const Expression<Tree>& expression) {
        check(expression.tree);
        return evaluated(expression.tree);
    }

    // Into the target's own storage where it may take the result, as an
    // rvalue operand of the eager operators may (Vector::may_take).
    template <typename T, typename Tree>
    static void assign(Vector<T>& target, const Expression<Tree>& expression) {
        const Tree& tree = expression.tree;
        check(tree);
        const int n = tree.length();
        if (target.may_take(n)) {
            kernels::evaluate(target.elements, tree.bind(), n, false);
            target.count = n;
            return;
        }
        target = evaluated(tree);
    }

    // target[i] op= the expression's element i, once its checks passed.
    template <typename Operation, typename T, typename Tree>
    static void in_place(Vector<T>& target, const Expression<Tree>& expression) {
        const Tree& tree = expression.tree;
        if constexpr (std::is_integral_v<T> && operations::divides_by_rhs<Operation>)
            divisors(tree);
        kernels::evaluate(target.elements,
                          terms::apply<Operation>(terms::operand(target.elements), tree.bind()),
                          target.count, false);
    }

    // Reductions: on the terms directly where the kernels reduce them so
    // (kernels::reduces_directly), else of the evaluated vector.
    template <typename Tree, typename T = typename Tree::Element>
    static T sum(const Tree& tree) {
        check(tree);
        const int n = tree.length();
        if (n == 0) return T(0);
        const auto terms = tree.bind();
        if (!kernels::reduces_directly<decltype(terms)>()) return evaluated(tree).sum();
        return kernels::reduce_terms<operations::Add, T>(terms, n);
    }

    // The least or the greatest element, as (min)() or (max)() of the
    // evaluated vector gives it.
    template <bool Greatest, typename Tree, typename T = typename Tree::Element>
    static T extreme(const Tree& tree) {
        check(tree);
        const int count = tree.length();
        check_count(count);
        const auto terms = tree.bind();
        if (!kernels::reduces_directly<decltype(terms)>()) {
            const Vector<T> vector = evaluated(tree);
            return Greatest ? (vector.max)() : (vector.min)();
        }
        if constexpr (Greatest) {
            return kernels::greatest_of<T>(terms, count);
        } else {
            return kernels::reduce_terms<operations::Minimum, T>(terms, count);
        }
    }

    // As Vector::norm(), whose scaled pass, for sums of squares that
    // overflow or underflow, takes the evaluated vector.
    template <typename Tree, typename T = typename Tree::Element>
    static T norm(const Tree& tree) {
        require_floating_point<T>();
        check(tree);
        const int n = tree.length();
        if (n == 0) return T(0);
        const auto terms = tree.bind();
        if (kernels::reduces_directly<decltype(terms)>()) {
            const T squares = kernels::reduce_terms<operations::Add, T>(
                terms::apply<operations::Multiply>(terms, terms), n);
            const T accurate = (std::numeric_limits<T>::min)() * static_cast<T>(n);
            if (squares >= accurate && squares <= (std::numeric_limits<T>::max)())
                return std::sqrt(squares);
        }
        return evaluated(tree).norm();
    }

    template <typename Lhs, typename Rhs, typename T = typename Lhs::Element>
    static T dot(const Lhs& lhs, const Rhs& rhs) {
        check(lhs);
        check(rhs);
        lengths(lhs.length(), rhs.length());
        const int n = lhs.length();
        if (n == 0) return T(0);
        const auto products = terms::apply<operations::Multiply>(lhs.bind(), rhs.bind());
        if (!kernels::reduces_directly<decltype(products)>()) {
            const Vector<T> lhsVector = evaluated(lhs);
            const Vector<T> rhsVector = evaluated(rhs);
            return kernels::reduce<operations::Add, operations::Multiply>(lhsVector.elements,
                                                                          rhsVector.elements, n);
        }
        return kernels::reduce_terms<operations::Add, T>(products, n);
    }

    // A checked tree's vector.
    template <typename Tree, typename T = typename Tree::Element>
    static Vector<T> evaluated(const Tree& tree) {
        const int n = tree.length();
        Vector<T> result = Vector<T>::for_result(n);
        kernels::evaluate(result.elements, tree.bind(), n, true);
        return result;
    }

    template <typename Operation, typename Tree>
    static auto unary(Expression<Tree>&& expression) {
        using T = typename Tree::Element;
        return lazily(expressions::node<Operation>(std::move(expression.tree),
                                                   expressions::Constant<T>{T()}));
    }
};

}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
