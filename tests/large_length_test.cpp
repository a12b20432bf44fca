// Sums at the largest lengths an int count allows, where index arithmetic that
// adds before it compares would overflow. Needs about 4.5 GB of memory; the
// ctest label large_memory leaves it out (ctest -LE large_memory).

#include <climits>
#include <cstdint>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <numeric_vector>

using numeric_vector::Vector;

namespace {

constexpr std::uint64_t needed_bytes = std::uint64_t{9} << 29;  // 4.5 GiB

// Why this machine cannot hold the test, or an empty text where it can.
std::string lacking_memory() {
    if (sizeof(void*) < 8) return "needs a 64-bit address space";
#ifdef __linux__
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kibibytes = 0;
    while (meminfo >> key >> kibibytes)
        if (key == "MemAvailable:" && kibibytes * 1024 < needed_bytes)
            return "needs about 4.5 GB of free memory, has " + std::to_string(kibibytes / 1024) +
                   " MB";
#endif
    return "";
}

// Element i's value: small enough that doubling it cannot wrap, except at the
// end, where two elements wrap around.
signed char value_at(int i, int n) {
    if (i == n - 1) return 100;   // 200 wraps to -56
    if (i == n - 2) return -128;  // -256 wraps to 0
    return static_cast<signed char>(i % 61 - 30);
}

void expect_doubled(const Vector<signed char>& vector, int n, const char* operation) {
    ASSERT_EQ(vector.length(), n) << operation;
    const auto doubled = [n](int i) { return static_cast<signed char>(2 * value_at(i, n)); };
    const int checked[] = {0, 1, 15, 16, 17, n / 2, n - 40, n - 17, n - 16, n - 15, n - 3};
    for (const int i : checked) EXPECT_EQ(vector[i], doubled(i)) << operation << " at " << i;
    EXPECT_EQ(vector[n - 2], 0) << operation;
    EXPECT_EQ(vector[n - 1], -56) << operation;
}

TEST(LargeLength, SumsJustBelowTheLargestCount) {
    const std::string lacking = lacking_memory();
    if (!lacking.empty()) GTEST_SKIP() << lacking;

    const int n = INT_MAX - 15;
    Vector<signed char> a;
    a.allocate(n);
    for (int i = 0; i < n; ++i) a.append(value_at(i, n));

    expect_doubled(a + a, n, "a + a");
    a += a;
    expect_doubled(a, n, "a += a");
}

}  // namespace
