// Every operation's lanes against its own element function, on special values
// paired with each other. A kernel runs the lanes on whole registers and the
// element function on what is left, so where the two disagree an element's
// bits depend on its place in the vector: the public tables, whose operands
// are seldom two special values at once, let such a fault through. Part of
// both kernel test programs, so that the AVX2 lanes, the SSE2 ones of x87
// builds and the portable loops all answer.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "arithmetic_reference.hpp"
#include "test_support.hpp"

using test_support::ByIndex;

namespace {

namespace kernels = numeric_vector::detail::kernels;
namespace operations = numeric_vector::detail::operations;

// A quiet NaN with another payload than the standard one, of either sign.
template <typename T>
T payload_nan(bool negative) {
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    T value = std::numeric_limits<T>::quiet_NaN();
    Bits bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bits |= 1U;
    if (negative) bits |= Bits(1) << (8 * sizeof(T) - 1);
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

template <typename T>
std::vector<T> edge_values() {
    using Limits = std::numeric_limits<T>;
    if constexpr (std::is_floating_point_v<T>) {
        std::vector<T> values = test_support::special_values<T>();
        values.push_back(payload_nan<T>(false));
        values.push_back(payload_nan<T>(true));
        return values;
    } else {
        return {T(0),
                T(1),
                static_cast<T>(-1),
                (Limits::min)(),
                (Limits::max)(),
                static_cast<T>((Limits::min)() + 1),
                T(7)};
    }
}

template <typename T>
bool same_bits(T actual, T expected) {
    return std::memcmp(&actual, &expected, sizeof(T)) == 0;
}

template <typename T>
bool is_nan(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::isnan(value);
    } else {
        return false;
    }
}

// One row an operation: its kernel entry, its element function, and whether
// it is exact, when the lanes give its element function's bits for every
// pair. A rounded one gives them too but for the NaN that two NaN operands
// give, which the header leaves open, and with x87 arithmetic, whose element
// function rounds twice.
template <typename T>
struct Row {
    std::string name;
    void (*kernel)(T* result, const T* lhs, const T* rhs, int n);
    T (*element)(T lhs, T rhs);
    bool exact;
    bool divides_by_rhs;
    bool divides_by_lhs;
};

template <typename Operation, typename T>
Row<T> row(const char* name, bool exact) {
    return {name,
            [](T* result, const T* lhs, const T* rhs, int n) {
                if constexpr (Operation::unary) {
                    kernels::transform<Operation>(result, lhs, n);
                    static_cast<void>(rhs);
                } else {
                    kernels::combine<Operation>(result, lhs, rhs, n);
                }
            },
            [](T lhs, T rhs) { return Operation::element(lhs, Operation::unary ? T() : rhs); },
            exact,
            operations::divides_by_rhs<Operation>,
            operations::divides_by_lhs<Operation>};
}

// Every operation that has lanes on some target; a new one joins here.
template <typename T>
std::vector<Row<T>> rows() {
    namespace op = operations;
    std::vector<Row<T>> all = {
        row<op::Add, T>("+", false),
        row<op::Subtract, T>("-", false),
        row<op::Multiply, T>("*", false),
        row<op::Divide, T>("/", false),
        row<op::Reversed<op::Subtract>, T>("s - a", false),
        row<op::Reversed<op::Divide>, T>("s / a", false),
        row<op::Minimum, T>("minimum", true),
        row<op::Maximum, T>("maximum", true),
        row<op::Negate, T>("unary -", true),
        row<op::Absolute, T>("abs", true),
        row<op::Unchanged, T>("unchanged", true),
    };
    if constexpr (std::is_floating_point_v<T>) all.push_back(row<op::SquareRoot, T>("sqrt", false));
    return all;
}

// Whether `actual` is what the row's element function gives for the pair.
template <typename T>
bool agrees(const Row<T>& row, T lhs, T rhs, T actual) {
    const T expected = row.element(lhs, rhs);
    if (row.exact) return same_bits(actual, expected);
    if (is_nan(expected)) {
        if (!is_nan(actual)) return false;
        // One NaN operand comes out as it was; two give either.
        return (is_nan(lhs) && is_nan(rhs)) || !(is_nan(lhs) || is_nan(rhs)) ||
               same_bits(actual, expected);
    }
    return same_bits(actual, expected) ||
           (!reference::exact_arithmetic && reference::same(actual, expected));
}

template <typename T>
class Lanes : public testing::Test {};
using LaneTypes =
    testing::Types<double, float, int, long long, unsigned short, signed char, unsigned>;
TYPED_TEST_SUITE(Lanes, LaneTypes, ByIndex);

TYPED_TEST(Lanes, AgreeWithTheirElementFunctionOnSpecialValues) {
    using T = TypeParam;
    const std::vector<T> specials = edge_values<T>();
    // Every pair, twice and the second time one place on, so that each
    // comes up at two places of a register and the last few in the tail.
    std::vector<T> lhsValues;
    std::vector<T> rhsValues;
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            lhsValues.push_back(T(1));
            rhsValues.push_back(T(1));
        }
        for (const T lhs : specials) {
            for (const T rhs : specials) {
                lhsValues.push_back(lhs);
                rhsValues.push_back(rhs);
            }
        }
    }
    const int n = static_cast<int>(lhsValues.size());
    for (const Row<T>& row : rows<T>()) {
        std::vector<T> lhs = lhsValues;
        std::vector<T> rhs = rhsValues;
        // Integer division by zero is refused before any kernel runs.
        if constexpr (std::is_integral_v<T>) {
            for (std::size_t i = 0; i < lhs.size(); ++i) {
                if (row.divides_by_rhs && rhs[i] == T(0)) rhs[i] = T(7);
                if (row.divides_by_lhs && lhs[i] == T(0)) lhs[i] = T(7);
            }
        }
        std::vector<T> result(lhs.size());
        row.kernel(result.data(), lhs.data(), rhs.data(), n);
        for (std::size_t i = 0; i < result.size(); ++i) {
            EXPECT_TRUE(agrees(row, lhs[i], rhs[i], result[i]))
                << row.name << " of " << +lhs[i] << " and " << +rhs[i] << " at " << i << ": "
                << +result[i] << ", its element function " << +row.element(lhs[i], rhs[i]);
        }
    }
}

}  // namespace
