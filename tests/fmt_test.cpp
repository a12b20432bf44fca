// {fmt}'s range support (<fmt/ranges.h>) formats a vector, with no code of the
// library's own: its elements, by count, between brackets, each in the format
// given for elements.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <gtest/gtest.h>

#include <numeric_vector>

using numeric_vector::Vector;

namespace {

TEST(Fmt, FormatsAVectorAsARange) {
    const Vector<double> x{1.5, 2, 3};
    EXPECT_EQ(fmt::format("{}", x), "[1.5, 2, 3]");
    EXPECT_EQ(fmt::format("{::.2f}", x), "[1.50, 2.00, 3.00]");
    EXPECT_EQ(fmt::format("{}", x + x), "[3, 4, 6]");
    EXPECT_EQ(fmt::format("{}", Vector<int>()), "[]");

    Vector<int> appended;
    appended.append(-7);
    EXPECT_EQ(fmt::format("{::>3}", appended), "[ -7]") << "the count, not the storage";
}

}  // namespace
