// valarray's functions, argmin(), argmax(), norm() and apply(), at every
// length around the kernels' steps (the short path, the AVX2 loops, their
// last few elements): each against a reference per element, abs and sqrt to
// the bit. Part of the kernel test programs, so that they run on either
// kernel and on the CPU models.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "arithmetic_reference.hpp"
#include "test_support.hpp"

using numeric_vector::Vector;
using test_support::ByIndex;
using test_support::elements_of;
using test_support::make_vector;
using test_support::names_check;

namespace {

// The short path (under 128 bytes), the AVX2 loop of four registers and of
// one, and the masked last lanes, for elements of every width.
// clang-format off
const int lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128,
                       129, 255, 256, 257, 1000, 1003};
// clang-format on

template <typename T>
bool same_bits(T actual, T expected) {
    if constexpr (sizeof(T) > 8) {
        // long double's padding bytes carry no value.
        if (std::isnan(expected))
            return std::isnan(actual) && std::signbit(actual) == std::signbit(expected);
        return actual == expected && std::signbit(actual) == std::signbit(expected);
    } else {
        return std::memcmp(&actual, &expected, sizeof(T)) == 0;
    }
}

// Values that every function meets, the special ones (test_support.hpp),
// then pseudo-random values that reach the domains' edges (|x| < 1 for asin
// and acos, x > 0 for log and sqrt) and beyond.
template <typename T>
std::vector<T> special_values(int n, int salt) {
    const std::vector<T> special = test_support::special_values<T>();
    std::vector<T> values;
    const auto count = static_cast<int>(special.size());
    for (int i = 0; i < n; ++i) {
        const int turn = (i * 37 + salt) % 211;
        values.push_back(turn < count ? special[static_cast<std::size_t>(turn)]
                                      : static_cast<T>(turn - 105) / T(64));
    }
    return values;
}

// One row a function: its name, the vector's and the reference's forms.
template <typename T>
struct Unary {
    const char* name;
    Vector<T> (*vector)(const Vector<T>&);
    T (*reference)(T);
    bool exact;  // the same bits with every kernel and on every target
};

template <typename T>
std::vector<Unary<T>> unary_functions() {
    using V = Vector<T>;
    // clang-format off
    return {
        {"abs", [](const V& a) { using std::abs; return abs(a); }, [](T x) -> T { return std::fabs(x); }, true},
        {"sqrt", [](const V& a) { using std::sqrt; return sqrt(a); }, [](T x) -> T { return std::sqrt(x); }, true},
        {"exp", [](const V& a) { return exp(a); }, [](T x) -> T { return std::exp(x); }, false},
        {"log", [](const V& a) { return log(a); }, [](T x) -> T { return std::log(x); }, false},
        {"log10", [](const V& a) { return log10(a); }, [](T x) -> T { return std::log10(x); }, false},
        {"sin", [](const V& a) { return sin(a); }, [](T x) -> T { return std::sin(x); }, false},
        {"cos", [](const V& a) { return cos(a); }, [](T x) -> T { return std::cos(x); }, false},
        {"tan", [](const V& a) { return tan(a); }, [](T x) -> T { return std::tan(x); }, false},
        {"asin", [](const V& a) { return asin(a); }, [](T x) -> T { return std::asin(x); }, false},
        {"acos", [](const V& a) { return acos(a); }, [](T x) -> T { return std::acos(x); }, false},
        {"atan", [](const V& a) { return atan(a); }, [](T x) -> T { return std::atan(x); }, false},
        {"sinh", [](const V& a) { return sinh(a); }, [](T x) -> T { return std::sinh(x); }, false},
        {"cosh", [](const V& a) { return cosh(a); }, [](T x) -> T { return std::cosh(x); }, false},
        {"tanh", [](const V& a) { return tanh(a); }, [](T x) -> T { return std::tanh(x); }, false},
    };
    // clang-format on
}

// A function of two vectors alone leaves its scalar forms null.
template <typename T>
struct Binary {
    const char* name;
    Vector<T> (*vectors)(const Vector<T>&, const Vector<T>&);
    Vector<T> (*scalar_right)(const Vector<T>&, T);
    Vector<T> (*scalar_left)(T, const Vector<T>&);
    T (*reference)(T, T);
    bool exact;  // as Unary's
};

template <typename T>
std::vector<Binary<T>> binary_functions() {
    using V = Vector<T>;
    return {
        {"pow", [](const V& a, const V& b) { return pow(a, b); },
         [](const V& a, T s) { return pow(a, s); }, [](T s, const V& a) { return pow(s, a); },
         [](T x, T y) -> T { return std::pow(x, y); }, false},
        {"atan2", [](const V& a, const V& b) { return atan2(a, b); },
         [](const V& a, T s) { return atan2(a, s); }, [](T s, const V& a) { return atan2(s, a); },
         [](T x, T y) -> T { return std::atan2(x, y); }, false},
    };
}

// What the C library's function gives is the reference; where the test and
// the header both call it, it gives the same bits, save with x87 arithmetic,
// where a result may be rounded once more on its way to memory. abs and sqrt
// are held to the bits, NaN's included: abs clears the sign bit alone, and
// sqrt gives a NaN operand back, or the processor's one NaN for a negative.
template <typename T>
bool same_as_reference(const Vector<T>& actual, const std::vector<T>& expected, bool exact) {
    const std::vector<T> elements = elements_of(actual);
    if (elements.size() != expected.size()) return false;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // An infinity is itself, also where x87 arithmetic allows a tolerance.
        if (!exact && std::isinf(expected[i]) && elements[i] == expected[i]) continue;
        if (exact ? !same_bits(elements[i], expected[i])
                  : !reference::same(elements[i], expected[i]))
            return false;
    }
    return true;
}

template <typename T>
class FloatingFunctions : public testing::Test {};
using FloatingTypes = testing::Types<double, float, long double>;
TYPED_TEST_SUITE(FloatingFunctions, FloatingTypes, ByIndex);

TYPED_TEST(FloatingFunctions, EveryFunctionMatchesItsReference) {
    using T = TypeParam;
    for (const int n : lengths) {
        const std::vector<T> values = special_values<T>(n, 0);
        const std::vector<T> others = special_values<T>(n, 100);
        const Vector<T> a = make_vector(values);
        const Vector<T> b = make_vector(others);
        for (const Unary<T>& function : unary_functions<T>()) {
            std::vector<T> expected;
            for (const T value : values) expected.push_back(function.reference(value));
            // Exact on x87 too for abs; sqrt there may be rounded twice.
            const bool exact = function.exact &&
                               (reference::exact_arithmetic || std::string(function.name) == "abs");
            EXPECT_TRUE(same_as_reference(function.vector(a), expected, exact))
                << function.name << ", " << n << " elements";
        }
        for (const Binary<T>& function : binary_functions<T>()) {
            std::vector<T> both;
            std::vector<T> right;
            std::vector<T> left;
            for (std::size_t i = 0; i < values.size(); ++i) {
                both.push_back(function.reference(values[i], others[i]));
                right.push_back(function.reference(values[i], T(2.5)));
                left.push_back(function.reference(T(-0.75), values[i]));
            }
            const bool exact = function.exact && reference::exact_arithmetic;
            EXPECT_TRUE(same_as_reference(function.vectors(a, b), both, exact))
                << function.name << "(a, b), " << n << " elements";
            if (function.scalar_right == nullptr) continue;
            EXPECT_TRUE(same_as_reference(function.scalar_right(a, T(2.5)), right, exact))
                << function.name << "(a, s), " << n << " elements";
            EXPECT_TRUE(same_as_reference(function.scalar_left(T(-0.75), a), left, exact))
                << function.name << "(s, a), " << n << " elements";
        }
    }
}

// Each special value against each other one, in every form: the table above
// seldom puts two of them in one pair, and ±0 against ±0 never.
TYPED_TEST(FloatingFunctions, BinaryFunctionsTakeEveryPairOfSpecialValues) {
    using T = TypeParam;
    const std::vector<T> special = test_support::special_values<T>();
    std::vector<T> lhsValues;
    std::vector<T> rhsValues;
    for (const T lhs : special) {
        for (const T rhs : special) {
            lhsValues.push_back(lhs);
            rhsValues.push_back(rhs);
        }
    }
    const Vector<T> a = make_vector(lhsValues);
    const Vector<T> b = make_vector(rhsValues);
    for (const Binary<T>& function : binary_functions<T>()) {
        const bool exact = function.exact && reference::exact_arithmetic;
        std::vector<T> both;
        for (std::size_t i = 0; i < lhsValues.size(); ++i)
            both.push_back(function.reference(lhsValues[i], rhsValues[i]));
        EXPECT_TRUE(same_as_reference(function.vectors(a, b), both, exact)) << function.name;
        if (function.scalar_right == nullptr) continue;
        for (const T scalar : special) {
            std::vector<T> right;
            std::vector<T> left;
            for (const T value : lhsValues) {
                right.push_back(function.reference(value, scalar));
                left.push_back(function.reference(scalar, value));
            }
            EXPECT_TRUE(same_as_reference(function.scalar_right(a, scalar), right, exact))
                << function.name << "(a, " << scalar << ")";
            EXPECT_TRUE(same_as_reference(function.scalar_left(scalar, a), left, exact))
                << function.name << "(" << scalar << ", a)";
        }
    }
}

// Integer abs wraps around, as negation does: abs(MIN) is MIN. Unsigned
// elements are their own magnitude.
template <typename T>
class IntegerAbs : public testing::Test {};
using IntegerTypes =
    testing::Types<int, signed char, short, long long, unsigned, unsigned char, unsigned long long>;
TYPED_TEST_SUITE(IntegerAbs, IntegerTypes, ByIndex);

TYPED_TEST(IntegerAbs, WrapsAroundAtTheLeast) {
    using T = TypeParam;
    using Limits = std::numeric_limits<T>;
    for (const int n : lengths) {
        std::vector<T> values;
        for (int i = 0; i < n; ++i) {
            const int turn = (i * 37 + 5) % 101;
            values.push_back(turn == 0   ? (Limits::min)()
                             : turn == 1 ? (Limits::max)()
                             : turn == 2 ? static_cast<T>((Limits::min)() + 1)
                                         : static_cast<T>(turn - 50));
        }
        std::vector<T> expected;
        for (const T value : values) {
            if constexpr (std::is_signed_v<T>) {
                expected.push_back(value < 0 ? reference::negate(value) : value);
            } else {
                expected.push_back(value);
            }
        }
        EXPECT_EQ(elements_of(abs(make_vector(values))), expected) << n << " elements";
    }
    if constexpr (std::is_signed_v<T>) {
        const Vector<T> extremes{(Limits::min)(), static_cast<T>(-1), T(0), (Limits::max)()};
        EXPECT_EQ(elements_of(abs(extremes)),
                  (std::vector<T>{(Limits::min)(), T(1), T(0), (Limits::max)()}));
    }
}

// argmin() and argmax() by their definition: the first index whose element
// none other comes before under (min)()'s order, where NaN comes before
// everything and -0 before +0.
template <typename T>
int first_extreme(const std::vector<T>& values, bool least) {
    const auto before = [least](T x, T y) {
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(y)) return false;
            if (std::isnan(x)) return true;
            if (x == y) return std::signbit(x) != std::signbit(y) && std::signbit(x) == least;
        }
        return least ? x < y : y < x;
    };
    int best = 0;
    for (int i = 1; i < static_cast<int>(values.size()); ++i)
        if (before(values[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(best)]))
            best = i;
    return best;
}

template <typename T>
class ArgExtremes : public testing::Test {};
using ExtremeTypes = testing::Types<double, float, int, unsigned short, signed char, long long,
                                    unsigned long long, long double>;
TYPED_TEST_SUITE(ArgExtremes, ExtremeTypes, ByIndex);

TYPED_TEST(ArgExtremes, GiveTheFirstExtremeAtEveryLength) {
    using T = TypeParam;
    for (const int n : lengths) {
        if (n == 0) continue;
        const auto check = [&](const std::vector<T>& values, const char* what) {
            const Vector<T> vector = make_vector(values);
            EXPECT_EQ(vector.argmin(), first_extreme(values, true)) << what << ", " << n;
            EXPECT_EQ(vector.argmax(), first_extreme(values, false)) << what << ", " << n;
        };
        // Ties: the extremes recur, every 7 or so elements.
        std::vector<T> ties;
        for (int i = 0; i < n; ++i) ties.push_back(static_cast<T>((i * 5 + 3) % 7));
        check(ties, "ties");
        // One extreme at each place, the rest alike.
        for (const int at : {0, n / 3, n / 2, n - 1}) {
            std::vector<T> flat(static_cast<std::size_t>(n), T(3));
            flat[static_cast<std::size_t>(at)] = T(1);
            check(flat, "the least alone");
            flat[static_cast<std::size_t>(at)] = T(5);
            check(flat, "the greatest alone");
            if constexpr (std::is_floating_point_v<T>) {
                std::vector<T> withNan = ties;
                withNan[static_cast<std::size_t>(at)] = std::numeric_limits<T>::quiet_NaN();
                if (at + 1 < n) withNan.back() = -std::numeric_limits<T>::quiet_NaN();
                const Vector<T> vector = make_vector(withNan);
                EXPECT_EQ(vector.argmin(), at) << "NaN, " << n;
                EXPECT_EQ(vector.argmax(), at) << "NaN, " << n;
                // Zeros of both signs: -0 is the least, +0 the greatest.
                std::vector<T> zeros(static_cast<std::size_t>(n), T(0));
                zeros[static_cast<std::size_t>(at)] = T(-0.0);
                if (at + 1 < n) zeros.back() = T(-0.0);
                check(zeros, "+0 but for -0");
                EXPECT_EQ(make_vector(zeros).argmin(), at) << "-0 among +0, " << n;
                std::vector<T> negativeZeros(static_cast<std::size_t>(n), T(-0.0));
                negativeZeros[static_cast<std::size_t>(at)] = T(0);
                EXPECT_EQ(make_vector(negativeZeros).argmax(), at) << "+0 among -0, " << n;
                EXPECT_EQ(make_vector(negativeZeros).argmin(), at == 0 ? 1 % n : 0)
                    << "-0 among -0, " << n;
                std::vector<T> infinities(static_cast<std::size_t>(n),
                                          std::numeric_limits<T>::infinity());
                infinities[static_cast<std::size_t>(at)] = -std::numeric_limits<T>::infinity();
                check(infinities, "infinities");
            } else {
                std::vector<T> ends = ties;
                ends[static_cast<std::size_t>(at)] = (std::numeric_limits<T>::min)();
                if (at + 1 < n) ends.back() = (std::numeric_limits<T>::max)();
                check(ends, "MIN and MAX");
            }
        }
    }
}

// norm(): the plain sum of squares where it is accurate, with the bits of
// sqrt(dot(a, a)) in dot()'s order, at every length.
template <typename T>
class Norms : public testing::Test {};
TYPED_TEST_SUITE(Norms, FloatingTypes, ByIndex);

TYPED_TEST(Norms, AreTheSquareRootOfTheOrderedSumOfSquares) {
    using T = TypeParam;
    EXPECT_EQ(Vector<T>().norm(), T(0));
    EXPECT_FALSE(std::signbit(Vector<T>().norm()));
    EXPECT_FALSE(std::signbit(Vector<T>{T(-0.0)}.norm()));
    const std::vector<T> data = reference::spread_values<T>(1003 + 7, 4);
    for (const int n : lengths) {
        for (int offset = 0; offset < 8; offset += 7) {
            const std::vector<T> values(data.begin() + offset, data.begin() + offset + n);
            const T expected = std::sqrt(reference::ordered_dot(values, values));
            EXPECT_TRUE(reference::same(make_vector(values).norm(), n == 0 ? T(0) : expected))
                << n << " elements from " << offset;
        }
    }
}

// Where the squares overflow or underflow, the elements are scaled first: the
// norm is right to a few ulps wherever it is representable. Eigen's norm()
// gives infinity for {1e200, 1e200, -1e200}.
TYPED_TEST(Norms, NeitherOverflowNorUnderflow) {
    using T = TypeParam;
    using Limits = std::numeric_limits<T>;
    const T root3 = std::sqrt(T(3));
    // Powers of two whose squares overflow or underflow T, so that the norm
    // of n of them is sqrt(n) times one, rounded once.
    const T huge = std::ldexp(T(1), Limits::max_exponent / 2 + 20);
    const T tiny = std::ldexp(T(1), Limits::min_exponent / 2 - 20);
    const T largest = std::ldexp(T(1), Limits::max_exponent - 3);
    for (const int n : lengths) {
        if (n == 0) continue;
        for (const T magnitude : {huge, tiny, largest, Limits::denorm_min(), (Limits::min)()}) {
            std::vector<T> values(static_cast<std::size_t>(n), magnitude);
            for (std::size_t i = 1; i < values.size(); i += 3) values[i] = -magnitude;
            const T expected = magnitude * std::sqrt(static_cast<T>(n));
            // The exact norm of n equal magnitudes, unless it overflows.
            const bool representable = magnitude < Limits::max() / std::sqrt(static_cast<T>(n));
            const T norm = make_vector(values).norm();
            if (representable)
                EXPECT_TRUE(reference::near(norm, expected, 1))
                    << magnitude << " x " << n << ": " << norm << " for " << expected;
            else
                EXPECT_EQ(norm, Limits::infinity()) << magnitude << " x " << n;
        }
    }
    if constexpr (std::is_same_v<T, double>) {
        const T large = Vector<T>{1e200, 1e200, -1e200}.norm();
        const T small = Vector<T>{1e-200, 1e-200, -1e-200}.norm();
        EXPECT_TRUE(reference::near(large, root3 * T(1e200), 3)) << large;
        EXPECT_TRUE(reference::near(small, root3 * T(1e-200), 3)) << small;
    }
    // Mixed: one huge element and many small ones, and the largest finite
    // numbers, whose norm overflows.
    std::vector<T> mixed(300, T(1));
    mixed[150] = huge;
    EXPECT_TRUE(reference::near(make_vector(mixed).norm(), huge, 2));
    EXPECT_EQ((Vector<T>{(Limits::max)(), (Limits::max)()}.norm()), Limits::infinity());
    // NaN gives NaN; an infinity, infinity.
    std::vector<T> special(200, T(2));
    special[7] = Limits::infinity();
    EXPECT_EQ(make_vector(special).norm(), Limits::infinity());
    special[190] = -Limits::quiet_NaN();
    EXPECT_TRUE(std::isnan(make_vector(special).norm()));
    EXPECT_EQ(make_vector(std::vector<T>(200, T(0))).norm(), T(0));
    EXPECT_EQ((Vector<T>{T(3), T(-4)}.norm()), T(5));
}

// Squares below the least normal number that sum to a normal one: each square
// lost up to half the least subnormal, together more than half an ulp of
// the sum, so the norm is the scaled one (the largest magnitude brought to
// [1, 2), the scaled squares summed in dot()'s order), to the bit. For double
// these are 3e-156 to 2.1e-155; a plain sum of them is 1e-15 off.
TYPED_TEST(Norms, OfSquaresThatUnderflowAreScaledEvenWhereTheirSumIsNormal) {
    using T = TypeParam;
    const T root = std::sqrt((std::numeric_limits<T>::min)());
    const T low = root / T(50);
    const T high = root * T(7) / T(50);
    for (const int n : {256, 1000, 1003}) {
        std::vector<T> values;
        for (int i = 0; i < n; ++i)
            values.push_back(low + (high - low) * static_cast<T>(i) / static_cast<T>(n - 1));
        const int shift = -std::ilogb(values.back());
        std::vector<T> scaled;
        for (const T value : values) scaled.push_back(std::ldexp(value, shift));
        const T squares = reference::ordered_dot(values, values);
        ASSERT_GE(squares, (std::numeric_limits<T>::min)()) << n;
        const T expected = std::ldexp(std::sqrt(reference::ordered_dot(scaled, scaled)), -shift);
        EXPECT_TRUE(reference::same(make_vector(values).norm(), expected))
            << n << " elements: " << make_vector(values).norm() << " for " << expected;
    }
}

// apply(f): f of each element, once each and in order, into a new vector
// with storage to append, as every new vector has.
TEST(Apply, GivesANewVectorOfTheFunctionOfEachElement) {
    const Vector<double> source{1.0, -2.0, 3.0};
    std::vector<double> seen;
    Vector<double> result = source.apply([&seen](double x) {
        seen.push_back(x);
        return x * x + 1;
    });
    EXPECT_EQ(elements_of(result), (std::vector<double>{2.0, 5.0, 10.0}));
    EXPECT_EQ(seen, elements_of(source));
    EXPECT_EQ(elements_of(source), (std::vector<double>{1.0, -2.0, 3.0}));
    for (int i = 3; i < 100; ++i) result.append(i);
    EXPECT_EQ(result[99], 99.0);
    EXPECT_EQ(elements_of(Vector<int>{1, -2}.apply([](int x) { return x * 10; })),
              (std::vector<int>{10, -20}));
    EXPECT_TRUE(Vector<float>().apply([](float x) { return x; }).empty());
    const std::vector<double> many(1000, 4.0);
    EXPECT_EQ(elements_of(make_vector(many).apply([](double x) { return std::sqrt(x); })),
              std::vector<double>(1000, 2.0));
}

// The functions are found by argument-dependent lookup beside the std::
// ones, as valarray's are, and give vectors of the element type.
TEST(Functions, AreFoundBesideTheStandardOnes) {
    const Vector<double> x{4.0, 9.0};
    using std::abs;
    using std::pow;
    using std::sqrt;
    static_assert(std::is_same_v<decltype(sqrt(x)), Vector<double>>);
    static_assert(std::is_same_v<decltype(pow(x, 2)), Vector<double>>);
    static_assert(std::is_same_v<decltype(pow(2, x)), Vector<double>>);
    static_assert(std::is_same_v<decltype(abs(Vector<int>{})), Vector<int>>);
    static_assert(std::is_same_v<decltype(exp(Vector<float>{})), Vector<float>>);
    EXPECT_EQ(elements_of(sqrt(x)), (std::vector<double>{2.0, 3.0}));
    EXPECT_EQ(sqrt(16.0), 4.0) << "the std:: function is still there";
    EXPECT_EQ(elements_of(pow(x, 2)), (std::vector<double>{16.0, 81.0}));
    EXPECT_EQ(elements_of(abs(Vector<int>{-3, 3})), (std::vector<int>{3, 3}));
    // A new vector's storage holds at least 100 elements.
    Vector<double> root = sqrt(x);
    for (int i = 2; i < 100; ++i) root.append(i);
    EXPECT_EQ(root.length(), 100);
}

using FunctionsDeathTest = testing::Test;

TEST_F(FunctionsDeathTest, ArgExtremesOfAnEmptyVectorFail) {
    EXPECT_DEATH((void)Vector<double>().argmin(), names_check("0 < count"));
    EXPECT_DEATH((void)Vector<int>().argmax(), names_check("0 < count"));
}

TEST_F(FunctionsDeathTest, UnequalLengthsFail) {
    const Vector<double> two{1.0, 2.0};
    const Vector<double> three{1.0, 2.0, 3.0};
    EXPECT_DEATH((void)pow(two, three), names_check("lhsVector.length() == rhsVector.length()"));
    EXPECT_DEATH((void)atan2(three, two), names_check("lhsVector.length() == rhsVector.length()"));
}

}  // namespace
