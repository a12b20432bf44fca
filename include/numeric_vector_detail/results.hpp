// The eager operators' and functions' results: the operands' checks, a new
// vector or an rvalue operand's storage for the result, and the kernel that
// writes it; an expression operand makes the result an expression.

#ifndef NUMERIC_VECTOR_DETAIL_RESULTS_HPP
#define NUMERIC_VECTOR_DETAIL_RESULTS_HPP

#include <type_traits>
#include <utility>

#include "check.hpp"
#include "config.hpp"
#include "evaluation.hpp"
#include "expressions.hpp"
#include "kernels.hpp"
#include "operands.hpp"
#include "operation_questions.hpp"
#include "operations.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {

// Every result of an operation: its checks, then storage for at least 100
// elements and always the whole result, every element of which one kernel
// writes. An rvalue operand that owns its storage alone, with room for the
// result, takes the result in place instead, after the same checks.
struct Results {
    template <typename Operation, typename T>
    static void check_combined(const Vector<T>& lhsVector, const Vector<T>& rhsVector) {
        check_lengths(lhsVector.length(), rhsVector.length());
        if constexpr (operations::divides_by_rhs<Operation>)
            Vector<T>::check_divisors(rhsVector.elements, rhsVector.count);
    }

    template <typename Operation, typename T>
    static void check_mapped(const Vector<T>& source, T scalar) {
        if constexpr (operations::divides_by_rhs<Operation>) Vector<T>::check_divisor(scalar);
        if constexpr (operations::divides_by_lhs<Operation>)
            Vector<T>::check_divisors(source.elements, source.count);
    }

    // Whether `vector` may take a result of its own length.
    template <typename T>
    static bool reusable(const Vector<T>& vector) noexcept {
        return vector.may_take(vector.count);
    }

    // A result in place of `target`'s elements, written by `write`: the
    // storage goes with it, and `target` is left empty.
    template <typename T, typename Write>
    static Vector<T> into(Vector<T>& target, Write write) {
        write(target.elements);
        return std::move(target);
    }

    // Whether an operand, as a forwarding reference deduces it, is an rvalue
    // that may give up its storage: a const one may not.
    template <typename Operand>
    static constexpr bool movable = !std::is_reference_v<Operand> && !std::is_const_v<Operand>;

    // lhs[i] op rhs[i], into an rvalue operand's storage where it may take
    // it, the left one's first; the right one takes rhs[i] = lhs[i] op
    // rhs[i], each element from the operands in their own order. An operand
    // that shares its storage with the other is the other itself (as in
    // std::move(a) + a): it takes no result, which would change the other
    // operand too.
    // An operand that is an expression makes the result one too, a larger
    // one (Evaluation), with nothing computed or checked yet.
    template <typename Operation, typename Lhs, typename Rhs>
    static auto combined(Lhs&& lhs, Rhs&& rhs) {
        if constexpr (is_expression<Lhs> || is_expression<Rhs>) {
            return Evaluation::lazily(
                expressions::node<Operation>(Evaluation::tree_of(std::forward<Lhs>(lhs)),
                                             Evaluation::tree_of(std::forward<Rhs>(rhs))));
        } else {
            return eagerly<Operation>(std::forward<Lhs>(lhs), std::forward<Rhs>(rhs));
        }
    }

    template <typename Operation, typename Lhs, typename Rhs, typename T = ElementOf<Lhs>>
    static Vector<T> eagerly(Lhs&& lhs, Rhs&& rhs) {
        const Vector<T>& lhsVector = lhs;
        const Vector<T>& rhsVector = rhs;
        check_combined<Operation>(lhsVector, rhsVector);
        const int n = lhsVector.count;
        if (lhsVector.elements != rhsVector.elements) {
            if constexpr (movable<Lhs>) {
                if (reusable(lhsVector)) {
                    const T* const rhsElements = rhsVector.elements;
                    return into(lhs, [rhsElements, n](T* result) {
                        kernels::combine_in_place<Operation>(result, rhsElements, n);
                    });
                }
            }
            if constexpr (movable<Rhs>) {
                if (reusable(rhsVector)) {
                    const T* const lhsElements = lhsVector.elements;
                    return into(rhs, [lhsElements, n](T* result) {
                        kernels::combine_in_place<operations::Reversed<Operation>>(result,
                                                                                   lhsElements, n);
                    });
                }
            }
        }
        return new_combined<Operation>(lhsVector.elements, rhsVector.elements, n);
    }

    // Apart from combined() and mapped(), which so stay small enough for GCC
    // to inline into an expression: with the new vector built in them,
    // `a * 3 + b` of three doubles took 15% longer.
    template <typename Operation, typename T>
    static Vector<T> new_combined(const T* lhs, const T* rhs, int n) {
        Vector<T> result = Vector<T>::for_result(n);
        kernels::combine<Operation>(result.elements, lhs, rhs, n);
        return result;
    }
    template <typename Operation, typename T>
    static Vector<T> new_mapped(const T* source, T scalar, int n) {
        Vector<T> result = Vector<T>::for_result(n);
        kernels::map<Operation>(result.elements, source, scalar, n);
        return result;
    }

    // source[i] op scalar, into an rvalue source's storage where it may take
    // it.
    template <typename Operation, typename Source, typename T = ElementOf<Source>>
    static auto mapped(Source&& source, T scalar) {
        if constexpr (is_expression<Source>) {
            return Evaluation::lazily(
                expressions::node<Operation>(Evaluation::tree_of(std::forward<Source>(source)),
                                             expressions::Constant<T>{scalar}));
        } else {
            return eagerly_mapped<Operation>(std::forward<Source>(source), scalar);
        }
    }

    template <typename Operation, typename Source, typename T = ElementOf<Source>>
    static Vector<T> eagerly_mapped(Source&& source, T scalar) {
        const Vector<T>& sourceVector = source;
        check_mapped<Operation>(sourceVector, scalar);
        const int n = sourceVector.count;
        if constexpr (movable<Source>) {
            if (reusable(sourceVector)) {
                return into(source, [scalar, n](T* result) {
                    kernels::map<Operation>(result, result, scalar, n);
                });
            }
        }
        return new_mapped<Operation>(sourceVector.elements, scalar, n);
    }

    template <typename Operation, typename T>
    static Vector<T> transformed(const Vector<T>& source) {
        Vector<T> result = Vector<T>::for_result(source.count);
        kernels::transform<Operation>(result.elements, source.elements, source.count);
        return result;
    }

    // The C library's functions: floating-point vectors only, a call an
    // element (kernels::call_each).
    template <typename Operation, typename T>
    static Vector<T> function(const Vector<T>& source) {
        return called_each<Operation>(source, T());
    }
    template <typename Operation, typename T>
    static Vector<T> function(const Vector<T>& source, T scalar) {
        return called_each<Operation>(source, scalar);
    }
    template <typename Operation, typename T>
    static Vector<T> function(const Vector<T>& lhsVector, const Vector<T>& rhsVector) {
        require_floating_point<T>();
        check_lengths(lhsVector.length(), rhsVector.length());
        return called_each<Operation>(lhsVector, static_cast<const T*>(rhsVector.elements));
    }

    // `rhs` a scalar or the elements of a vector as long as `source`.
    template <typename Operation, typename T, typename Rhs>
    static Vector<T> called_each(const Vector<T>& source, Rhs rhs) {
        require_floating_point<T>();
        Vector<T> result = Vector<T>::for_result(source.count);
        kernels::call_each<Operation>(result.elements, source.elements, rhs, source.count);
        return result;
    }
};

}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
