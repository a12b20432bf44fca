// The header where <windows.h>'s min and max macros are defined, as they are
// unless NOMINMAX is. The standard headers come first, as those macros
// require; the header's own code must then not expand them, and min() and
// max() are called as (v.min)() and (v.max)().

#include <algorithm>
#include <array>
#include <atomic>
#include <cfenv>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <istream>
#include <limits>
#include <locale>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif
// As the Windows SDK defines them; MinGW-w64 defines them for C only.
#ifndef min
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif
#ifndef max
#define max(a, b) (((a) > (b)) ? (a) : (b))
#endif

#include <numeric_vector>

namespace {

TEST(WindowsMacros, LeaveMinAndMaxCallable) {
    const numeric_vector::Vector<int> counts{3, -1, 2};
    EXPECT_EQ((counts.min)(), -1);
    EXPECT_EQ((counts.max)(), 3);
    const numeric_vector::Vector<double> values = counts.length() *
                                                  numeric_vector::Vector<double>{0.5, -4};
    EXPECT_EQ((values.min)(), -12.0);
    EXPECT_EQ((values.max)(), 1.5);
    EXPECT_EQ(min(counts[0], counts[2]), 2) << "the macros stay as the program defined them";
}

}  // namespace
