// lazy() expressions whose exact operations stand above a product that x87
// arithmetic, rounding to its 64-bit significand and then to double, gets
// one unit in the last place wrong. Builds whose floating point is x87 take
// an expression from SSE2 only where every operation in it has SSE2 lanes:
// an exact operation without them sends the whole expression, the product
// too, to x87 registers, even on a processor with SSE2. Elsewhere the
// expressions simply keep their bits.

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "arithmetic_reference.hpp"
#include "test_support.hpp"

using numeric_vector::lazy;
using numeric_vector::Vector;
using test_support::elements_of;
using test_support::make_vector;

namespace {

// Whether SSE2 rounds the product here: everywhere but on an x87 build
// running on a processor without it.
bool rounds_once() {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__i386__) && !defined(__SSE2_MATH__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
#else
    return true;
#endif
}

bool same_bits(const std::vector<double>& values, double expected) {
    for (const double value : values)
        if (std::memcmp(&value, &expected, sizeof value) != 0) return false;
    return true;
}

TEST(LazyRounding, ExactOperationsAboveAProductKeepItsRoundedBits) {
    // IEEE 754's product, which x87 rounds twice to the neighbour below.
    const double lhs = 0x1.c5ccb7312ebd7p+0;
    const double rhs = 0x1.c57fae741041cp+0;
    const double product = 0x1.91f2cafbe5999p+1;
    const bool exact = reference::exact_arithmetic || rounds_once();
    for (const int n :
         {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1000}) {
        const auto count = static_cast<std::size_t>(n);
        const Vector<double> a = make_vector(std::vector<double>(count, lhs));
        const Vector<double> b = make_vector(std::vector<double>(count, rhs));
        const Vector<double> absolute = abs(lazy(a) * b);
        const Vector<double> negated = -(lazy(a) * b);
        const Vector<double> both = abs(-(lazy(a) * lazy(b)));
        if (exact) {
            EXPECT_TRUE(same_bits(elements_of(absolute), product)) << "abs(a * b), " << n;
            EXPECT_TRUE(same_bits(elements_of(negated), -product)) << "-(a * b), " << n;
            EXPECT_TRUE(same_bits(elements_of(both), product)) << "abs(-(a * b)), " << n;
        } else {
            EXPECT_TRUE(reference::same(elements_of(absolute)[0], product)) << n;
        }
    }
}

}  // namespace
