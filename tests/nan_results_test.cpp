// What the header promises of NaN results, on the kernel of each build and
// at every length around the kernels' steps: a NaN result is a NaN; one quiet
// NaN operand comes out as it went in (negation flips its sign), whichever
// side it is on. Which of two NaN operands comes out is no promise: kernels
// and compilers may swap a commutative operation's operands. And no
// floating-point exception is raised in the lanes past a vector's end.

#include <cfenv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.hpp"

using numeric_vector::lazy;
using numeric_vector::Vector;
using test_support::ByIndex;
using test_support::make_vector;

namespace {

const int nan_lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 64, 65, 129, 1000};

// A value's bits, in an integer of its width (byte order matters on s390x),
// to compare NaNs, which == cannot.
template <typename T>
using BitsOf = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

template <typename T>
BitsOf<T> bits_of(T value) {
    BitsOf<T> bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    return bits;
}

// Quiet NaNs with payloads of their own, of either sign.
template <typename T>
T quiet_nan(BitsOf<T> payload, bool negative) {
    constexpr int bits = static_cast<int>(sizeof(T) * 8);
    constexpr int mantissa = std::numeric_limits<T>::digits - 1;
    BitsOf<T> pattern = ((BitsOf<T>{1} << (bits - 1 - mantissa)) - 1) << mantissa;
    pattern |= BitsOf<T>{1} << (mantissa - 1) | payload;
    if (negative) pattern |= BitsOf<T>{1} << (bits - 1);
    T value{};
    std::memcpy(&value, &pattern, sizeof value);
    return value;
}

// Every form of one operation, each a function of its two operands, every
// element of the vectors holding them.
template <typename T>
struct Form {
    const char* name;
    Vector<T> (*apply)(const Vector<T>& lhs, const Vector<T>& rhs);
};

template <typename T>
std::vector<Form<T>> forms() {
    // clang-format off
    return {
        {"a + b", [](const Vector<T>& a, const Vector<T>& b) { return a + b; }},
        {"a - b", [](const Vector<T>& a, const Vector<T>& b) { return a - b; }},
        {"a * b", [](const Vector<T>& a, const Vector<T>& b) { return a * b; }},
        {"a / b", [](const Vector<T>& a, const Vector<T>& b) { return a / b; }},
        {"a + s", [](const Vector<T>& a, const Vector<T>& b) { return a + b[0]; }},
        {"a - s", [](const Vector<T>& a, const Vector<T>& b) { return a - b[0]; }},
        {"a * s", [](const Vector<T>& a, const Vector<T>& b) { return a * b[0]; }},
        {"a / s", [](const Vector<T>& a, const Vector<T>& b) { return a / b[0]; }},
        {"s + b", [](const Vector<T>& a, const Vector<T>& b) { return a[0] + b; }},
        {"s - b", [](const Vector<T>& a, const Vector<T>& b) { return a[0] - b; }},
        {"s * b", [](const Vector<T>& a, const Vector<T>& b) { return a[0] * b; }},
        {"s / b", [](const Vector<T>& a, const Vector<T>& b) { return a[0] / b; }},
        {"a += b", [](const Vector<T>& a, const Vector<T>& b) { Vector<T> r = make_vector(std::vector<T>(a.begin(), a.end())); r += b; return r; }},
        {"a -= b", [](const Vector<T>& a, const Vector<T>& b) { Vector<T> r = make_vector(std::vector<T>(a.begin(), a.end())); r -= b; return r; }},
        {"a *= b", [](const Vector<T>& a, const Vector<T>& b) { Vector<T> r = make_vector(std::vector<T>(a.begin(), a.end())); r *= b; return r; }},
        {"a /= b", [](const Vector<T>& a, const Vector<T>& b) { Vector<T> r = make_vector(std::vector<T>(a.begin(), a.end())); r /= b; return r; }},
        {"a += s", [](const Vector<T>& a, const Vector<T>& b) { Vector<T> r = make_vector(std::vector<T>(a.begin(), a.end())); r += b[0]; return r; }},
        {"a -= s", [](const Vector<T>& a, const Vector<T>& b) { Vector<T> r = make_vector(std::vector<T>(a.begin(), a.end())); r -= b[0]; return r; }},
        {"a *= s", [](const Vector<T>& a, const Vector<T>& b) { Vector<T> r = make_vector(std::vector<T>(a.begin(), a.end())); r *= b[0]; return r; }},
        {"a /= s", [](const Vector<T>& a, const Vector<T>& b) { Vector<T> r = make_vector(std::vector<T>(a.begin(), a.end())); r /= b[0]; return r; }},
    };
    // clang-format on
}

template <typename T>
Vector<T> filled(int n, T value) {
    return make_vector(std::vector<T>(static_cast<std::size_t>(n), value));
}

// The first element, if any, whose bits are not `expected`'s, or that is
// no NaN where `expected` is none (any NaN will do).
template <typename T>
std::string mismatch(const Vector<T>& result, const T* expected) {
    for (int i = 0; i < result.length(); ++i) {
        const T element = result[i];
        const bool wrong = expected == nullptr ? element == element
                                               : bits_of(element) != bits_of(*expected);
        if (wrong)
            return "element " + std::to_string(i) + " has bits " + std::to_string(bits_of(element));
    }
    return "";
}

template <typename T>
class NanResults : public testing::Test {};
using NanTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(NanResults, NanTypes, ByIndex);

TYPED_TEST(NanResults, OneQuietNanOperandComesOutAsItWentIn) {
    using T = TypeParam;
    const T nans[] = {quiet_nan<T>(0x5a5, false), quiet_nan<T>(0x3c3, true)};
    const T numbers[] = {T(1.5), T(0), -std::numeric_limits<T>::infinity()};
    for (const Form<T>& form : forms<T>()) {
        for (const int n : nan_lengths) {
            for (const T nan : nans) {
                for (const T number : numbers) {
                    EXPECT_EQ(mismatch(form.apply(filled(n, nan), filled(n, number)), &nan), "")
                        << form.name << " with a NaN, b " << number << ", " << n << " elements";
                    EXPECT_EQ(mismatch(form.apply(filled(n, number), filled(n, nan)), &nan), "")
                        << form.name << " with a " << number << ", b NaN, " << n << " elements";
                }
            }
        }
    }
}

TYPED_TEST(NanResults, NegationFlipsANansSign) {
    using T = TypeParam;
    for (const int n : nan_lengths) {
        for (const bool negative : {false, true}) {
            const T flipped = quiet_nan<T>(0x5a5, !negative);
            EXPECT_EQ(mismatch(-filled(n, quiet_nan<T>(0x5a5, negative)), &flipped), "")
                << n << " elements";
        }
    }
}

// Two NaN operands, or numbers whose result IEEE 754 leaves undefined: a NaN,
// whichever bits it has.
TYPED_TEST(NanResults, TwoNanOperandsAndInvalidOperationsGiveNan) {
    using T = TypeParam;
    const T infinity = std::numeric_limits<T>::infinity();
    struct Operands {
        T lhs, rhs;
        const char* forms;  // the operations that are invalid on them
    };
    const Operands cases[] = {{quiet_nan<T>(0x5a5, false), quiet_nan<T>(0x3c3, true), "+-*/"},
                              {quiet_nan<T>(0x3c3, true), quiet_nan<T>(0x5a5, false), "+-*/"},
                              {infinity, infinity, "-/"},
                              {infinity, -infinity, "+"},
                              {T(0), T(0), "/"},
                              {T(0), infinity, "*"}};
    for (const Form<T>& form : forms<T>()) {
        for (const Operands& operands : cases) {
            if (std::string(operands.forms).find(form.name[2]) == std::string::npos) continue;
            for (const int n : nan_lengths)
                EXPECT_EQ(mismatch(form.apply(filled(n, operands.lhs), filled(n, operands.rhs)),
                                   static_cast<const T*>(nullptr)),
                          "")
                    << form.name << " with " << operands.lhs << " and " << operands.rhs << ", " << n
                    << " elements";
        }
    }
}

// Lanes past a vector's end hold ones, on which no operation raises a flag:
// numbers divided by numbers that are not zero raise neither divide-by-zero
// nor invalid, at every length of last lanes, whole registers and steps.
// Catches zeros loaded past the end.
// clang's default floating-point model (-ffp-exception-behavior=ignore)
// lets it compute lanes no code asked for: it widens two-element divisions to
// four lanes with zeros above, so flags are no promise there, as C++ allows
// without FENV_ACCESS. GCC keeps them (-ftrapping-math, its default).
TYPED_TEST(NanResults, NoFlagIsRaisedPastTheEnd) {
#ifdef __clang__
    GTEST_SKIP() << "clang computes lanes of its own in its default floating-point model, "
                    "so no flag is a promise there (GCC builds run this test)";
#endif
    using T = TypeParam;
    std::vector<Form<T>> all = forms<T>();
    all.push_back({"lazy(a) / b",
                   [](const Vector<T>& a, const Vector<T>& b) { return Vector<T>(lazy(a) / b); }});
    all.push_back({"s / lazy(b) - a", [](const Vector<T>& a, const Vector<T>& b) {
                       return Vector<T>(a[0] / lazy(b) - a);
                   }});
    for (const Form<T>& form : all) {
        for (int n = 1; n <= 40; ++n) {
            const Vector<T> lhs = filled(n, T(1.5));
            const Vector<T> rhs = filled(n, T(-3));
            std::feclearexcept(FE_ALL_EXCEPT);
            const Vector<T> result = form.apply(lhs, rhs);
            const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID);
            EXPECT_EQ(raised, 0) << form.name << ", " << n << " elements";
            EXPECT_EQ(result.length(), n) << form.name;
        }
    }
}

}  // namespace
