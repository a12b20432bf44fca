// A program whose files set the library's switches differently: this one
// keeps the defaults, another throws from its failed checks, a third keeps
// to the portable kernels, a fourth is built without exceptions. Each must
// keep its own behaviour although all use the same functions of the library,
// which the linker would otherwise take from whichever file it saw first:
// this one, linked first, at -O0.

#include <climits>
#include <cstdlib>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mixed_switches.hpp"
#include "test_support.hpp"

using numeric_vector::Vector;
using test_support::names_check;
using test_support::names_request;
using test_support::read_line;

namespace {

// A count of doubles whose storage a death test's child cannot get, once it
// has called make_unmeetable(): past a 32-bit address space, or past a limit
// on the child's; 0 where neither holds.
int unmeetable_count() {
    if (sizeof(void*) == 4) return INT_MAX;
#ifdef NUMERIC_VECTOR_TEST_ADDRESS_SPACE_LIMIT
    return test_support::doubles_past_the_limit;
#else
    return 0;
#endif
}

void make_unmeetable() {
#ifdef NUMERIC_VECTOR_TEST_ADDRESS_SPACE_LIMIT
    if (sizeof(void*) > 4) (void)test_support::limit_address_space();
#endif
}

TEST(MixedSwitches, OwnCheckFileThrowsFromEveryCheck) {
    EXPECT_EQ(mixed_switches::failed_checks_in_own_check_file(),
              (std::vector<std::string>{"0 <= index && index < count",
                                        "lhsVector.length() == rhsVector.length()",
                                        "size == vector.length()"}));
}

TEST(MixedSwitchesDeathTest, DefaultFileEndsWithTheReport) {
    const Vector<int> three{1, 2, 3};
    EXPECT_DEATH((void)three[3], names_check("0 <= index && index < count"));
    EXPECT_DEATH((void)(three + Vector<int>{1}),
                 names_check("lhsVector.length() == rhsVector.length()"));
    EXPECT_DEATH((void)read_line<int>("2 1"), names_check("size == vector.length()"));
}

TEST(MixedSwitches, BaselineKernelsFileSumsOnThem) {
    EXPECT_EQ(mixed_switches::kernel_in_baseline_kernels_file(), "baseline")
        << "this file's kernel: " << numeric_vector::detail::kernels::active<int>();
    // Long enough for whole blocks and vector registers, with a rest.
    std::vector<int> lhs(77);
    std::iota(lhs.begin(), lhs.end(), 1);
    const std::vector<int> rhs(lhs.rbegin(), lhs.rend());
    EXPECT_EQ(mixed_switches::sum_in_baseline_kernels_file(lhs, rhs), std::vector<int>(77, 78));

    Vector<int> lhsVector;
    for (const int value : lhs) lhsVector.append(value);
    const Vector<int> doubled = lhsVector + lhsVector;
    EXPECT_EQ(doubled[76], 154) << "this file's own sums";
}

TEST(MixedSwitchesDeathTest, OnlyTheFileWithoutExceptionsEndsOnAnUnmetRequest) {
    const int n = unmeetable_count();
    if (n == 0) GTEST_SKIP() << "needs a 32-bit address space, or native Linux with no sanitizer";
    EXPECT_DEATH(
        {
            make_unmeetable();
            mixed_switches::allocate_in_no_exceptions_file(n);
        },
        names_request(n, sizeof(double)));
    EXPECT_EXIT(
        {
            make_unmeetable();
            try {
                Vector<double> vector;
                vector.allocate(n);
            } catch (const std::bad_alloc&) {
                std::_Exit(3);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(3), "")
        << "this file throws std::bad_alloc";
}

}  // namespace
