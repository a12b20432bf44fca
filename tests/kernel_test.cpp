// The addition kernels at every length around their steps, for each kind of
// lane, against plain element-wise addition. Built twice: as is, where sums
// run on whatever kernel the processor supports, and with
// NUMERIC_VECTOR_BASELINE_KERNELS, where they keep to the portable one.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.hpp"

using numeric_vector::Vector;
using test_support::elements_of;
using test_support::make_vector;

namespace {

// Lengths around every step of the kernels (16 elements a block, up to 128 a
// step), one past the first-level caches, and one past the size from which
// new sums stream (4 MiB).
// clang-format off
const int lengths[] = {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129,
                       1000, 20011, 1 << 20, (1 << 20) + 37};
// clang-format on

template <typename T>
std::vector<T> sample(int n, int salt) {
    std::vector<T> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The integers wrap around near the ends of their range.
        const int turn = (i * 37 + salt) % 101;
        if constexpr (std::is_integral_v<T>)
            values[static_cast<std::size_t>(i)] = turn == 0   ? std::numeric_limits<T>::max()
                                                  : turn == 1 ? std::numeric_limits<T>::min()
                                                              : static_cast<T>(turn - 50);
        else
            values[static_cast<std::size_t>(i)] = static_cast<T>(turn - 50) / T(8);
    }
    return values;
}

template <typename T>
T added(T lhs, T rhs) {
    if constexpr (std::is_same_v<T, bool>) {
        return lhs || rhs;
    } else if constexpr (std::is_integral_v<T>) {
        using Unsigned = std::make_unsigned_t<T>;
        return static_cast<T>(
            static_cast<Unsigned>(static_cast<Unsigned>(lhs) + static_cast<Unsigned>(rhs)));
    } else {
        return lhs + rhs;
    }
}

template <typename T>
std::vector<T> expected_sum(const std::vector<T>& lhs, const std::vector<T>& rhs) {
    std::vector<T> sum;
    for (std::size_t i = 0; i < lhs.size(); ++i) sum.push_back(added(lhs[i], rhs[i]));
    return sum;
}

bool cache_line_aligned(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer) % 64 == 0;
}

template <typename T>
class Kernels : public testing::Test {};

using LaneTypes = testing::Types<int, double, float, signed char, unsigned short, long long, bool>;

// The cases' names by index, as GoogleTest's own; given here, since leaving
// the macro's last argument out is an extension that clang warns about.
struct ByIndex {
    template <typename T>
    static std::string GetName(int index) {
        return std::to_string(index);
    }
};
TYPED_TEST_SUITE(Kernels, LaneTypes, ByIndex);

TYPED_TEST(Kernels, SumsMatchElementWiseAddition) {
    using T = TypeParam;
    for (const int n : lengths) {
        const std::vector<T> lhsValues = sample<T>(n, 3);
        const std::vector<T> rhsValues = sample<T>(n, 58);
        const std::vector<T> sum = expected_sum(lhsValues, rhsValues);
        const Vector<T> lhs = make_vector(lhsValues);
        const Vector<T> rhs = make_vector(rhsValues);

        const Vector<T> result = lhs + rhs;
        EXPECT_TRUE(cache_line_aligned(result.data())) << n;
        EXPECT_TRUE(elements_of(result) == sum) << "a + b, " << n << " elements";

        Vector<T> target = make_vector(lhsValues);
        target += rhs;
        EXPECT_TRUE(elements_of(target) == sum) << "a += b, " << n << " elements";
        EXPECT_TRUE(elements_of(rhs) == rhsValues) << "operand kept, " << n << " elements";

        Vector<T> self = make_vector(lhsValues);
        const Vector<T> copy = self;
        self += copy;
        EXPECT_TRUE(elements_of(self) == expected_sum(lhsValues, lhsValues))
            << "a += a, " << n << " elements";
    }
}

// A runner that knows the processor, such as one on an emulated CPU model,
// names the kernel in NUMERIC_VECTOR_EXPECTED_KERNEL. Without it the
// expectation comes from a feature test like the header's own, which repeats
// a wrong choice rather than catching it.
TEST(Kernels, RunOnTheExpectedKernel) {
    const char* const told = std::getenv("NUMERIC_VECTOR_EXPECTED_KERNEL");
    if (told != nullptr && *told != '\0') {
        EXPECT_STREQ(numeric_vector::detail::kernels::active<int>(), told)
            << "the kernel NUMERIC_VECTOR_EXPECTED_KERNEL names";
        return;
    }
#ifdef NUMERIC_VECTOR_BASELINE_KERNELS
    EXPECT_STREQ(numeric_vector::detail::kernels::active<int>(), "baseline");
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    EXPECT_STREQ(numeric_vector::detail::kernels::active<int>(),
                 __builtin_cpu_supports("avx2") != 0 ? "avx2" : "baseline");
#else
    // The header dispatches on x86 with GCC or clang only: elsewhere (ARM,
    // s390x, MSVC) sums have no kernel but the baseline.
    EXPECT_STREQ(numeric_vector::detail::kernels::active<int>(), "baseline")
        << "no kernel but the baseline on this target";
#endif
}

}  // namespace
