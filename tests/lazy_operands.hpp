// What the lazy() tests share: operands whose elements reach every kind of
// value, the lengths around every step of the kernels, and comparisons of
// bits by the header's NaN rule.

#ifndef NUMERIC_VECTOR_LAZY_OPERANDS_HPP
#define NUMERIC_VECTOR_LAZY_OPERANDS_HPP

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace lazy_operands {

using numeric_vector::Vector;
using test_support::make_vector;

// Around every step: the short path (under 128 bytes), 16-element blocks,
// registers of 32 bytes and steps of four, and their tails.
// clang-format off
inline const int lengths[] = {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129,
                       1000, 20011};
// clang-format on

// Elements that reach every kind of value: for floating point, signed zeros,
// infinities, NaN, subnormals and values that round; for integers the ends
// of the range and -1, and no zero, so that every element divides.
template <typename T>
std::vector<T> values_of(int n, int seed) {
    std::vector<T> values;
    for (int i = 0; i < n; ++i) {
        const int turn = (i * 7 + seed * 13) % 29;
        if constexpr (std::is_floating_point_v<T>) {
            const T specials[] = {T(0.0),
                                  T(-0.0),
                                  std::numeric_limits<T>::infinity(),
                                  -std::numeric_limits<T>::infinity(),
                                  std::numeric_limits<T>::quiet_NaN(),
                                  std::numeric_limits<T>::denorm_min(),
                                  (std::numeric_limits<T>::max)(),
                                  T(1) / T(3)};
            values.push_back(turn < 8 ? specials[turn]
                                      : static_cast<T>(turn - 15) / T(7) + T(seed));
        } else {
            const T specials[] = {(std::numeric_limits<T>::min)(), static_cast<T>(-1),
                                  (std::numeric_limits<T>::max)()};
            const T value = turn < 3 ? specials[turn] : static_cast<T>(turn - 14);
            values.push_back(value == T(0) ? T(5) : value);
        }
    }
    return values;
}

template <typename T>
constexpr T scale = std::is_integral_v<T> ? T(3) : T(0.1);

// Equal bits, but where both are NaN: which NaN comes out where two meet is
// not promised.
template <typename T>
bool same_element(T lhs, T rhs) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(lhs) && std::isnan(rhs)) return true;
    }
    // x86's long double has 10 bytes of value, then padding.
    constexpr std::size_t bytes =
        std::is_same_v<T, long double> && std::numeric_limits<T>::digits == 64 ? 10 : sizeof(T);
    return std::memcmp(&lhs, &rhs, bytes) == 0;
}

template <typename T>
testing::AssertionResult same_elements(const Vector<T>& lazily, const Vector<T>& eagerly) {
    if (lazily.length() != eagerly.length())
        return testing::AssertionFailure()
               << "lengths " << lazily.length() << " and " << eagerly.length();
    for (int i = 0; i < lazily.length(); ++i)
        if (!same_element(lazily[i], eagerly[i]))
            return testing::AssertionFailure()
                   << "element " << i << ": " << +lazily[i] << " and " << +eagerly[i];
    return testing::AssertionSuccess();
}

// A vector of its own with the same bits, -0 and NaN too.
template <typename T>
Vector<T> copy_of(const Vector<T>& vector) {
    return make_vector(test_support::elements_of(vector));
}

template <typename T>
struct Operands {
    Vector<T> a, b, c, d;
};

template <typename T>
Operands<T> operands_of(int n) {
    return {make_vector(values_of<T>(n, 1)), make_vector(values_of<T>(n, 2)),
            make_vector(values_of<T>(n, 3)), make_vector(values_of<T>(n, 4))};
}

// Every type with lanes, of each width and sign, and long double, which has
// none.
using ElementTypes = testing::Types<int, unsigned, double, float, signed char, unsigned char, short,
                                    unsigned short, long long, unsigned long long, long double>;

}  // namespace lazy_operands

#endif
