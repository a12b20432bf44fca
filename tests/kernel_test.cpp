// The kernels at every length around their steps, for each kind of lane:
// every operation against a plain reference, and the floating-point sums and
// dot products against the bits they have on every target. Built twice: as
// is, where operations run on whatever kernel the processor supports, and
// with NUMERIC_VECTOR_BASELINE_KERNELS, where they keep to the portable one.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "arithmetic_reference.hpp"
#include "test_support.hpp"

using numeric_vector::lazy;
using numeric_vector::Vector;
using test_support::ByIndex;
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
    // Named, not deduced: libc++'s vector<bool> gives a proxy, not a bool.
    for (std::size_t i = 0; i < lhs.size(); ++i) sum.push_back(added<T>(lhs[i], rhs[i]));
    return sum;
}

bool cache_line_aligned(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer) % 64 == 0;
}

template <typename T>
class Kernels : public testing::Test {};

// Every type that has lanes, of each width and sign; bool and long double
// have none and keep to the baseline.
using LaneTypes = testing::Types<int, unsigned, double, float, signed char, unsigned char, short,
                                 unsigned short, long long, unsigned long long, bool, long double>;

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

// Every operation's forms, each against the reference of its elements. A
// binary operation has six forms; a unary one has the one, `unary`, and its
// reference ignores the second operand.
template <typename T>
struct Operation {
    const char* name;
    T (*reference)(T, T);
    Vector<T> (*combined)(const Vector<T>&, const Vector<T>&);
    void (*in_place)(Vector<T>&, const Vector<T>&);
    Vector<T> (*scalar_right)(const Vector<T>&, T);
    Vector<T> (*scalar_left)(T, const Vector<T>&);
    void (*in_place_scalar)(Vector<T>&, T);
    Vector<T> (*unary)(const Vector<T>&);
};

template <typename T>
Operation<T> unary(const char* name, T (*reference)(T, T), Vector<T> (*form)(const Vector<T>&)) {
    return {name, reference, nullptr, nullptr, nullptr, nullptr, nullptr, form};
}

// The rows of operations that integers alone have, such as `%`: `rows` is
// called with a T only where T is an integer, since for floating point its
// operators do not compile.
template <typename T, typename Rows>
std::vector<Operation<T>> integer_only(Rows rows) {
    if constexpr (std::is_integral_v<T>) {
        return rows(T());
    } else {
        return {};
    }
}

template <typename T>
std::vector<Operation<T>> operations() {
    using V = Vector<T>;
    std::vector<Operation<T>> rows = {
        {"+", reference::add<T>, [](const V& a, const V& b) { return a + b; },
         [](V& a, const V& b) { a += b; }, [](const V& a, T s) { return a + s; },
         [](T s, const V& a) { return s + a; }, [](V& a, T s) { a += s; }, nullptr},
        {"-", reference::subtract<T>, [](const V& a, const V& b) { return a - b; },
         [](V& a, const V& b) { a -= b; }, [](const V& a, T s) { return a - s; },
         [](T s, const V& a) { return s - a; }, [](V& a, T s) { a -= s; }, nullptr},
        {"*", reference::multiply<T>, [](const V& a, const V& b) { return a * b; },
         [](V& a, const V& b) { a *= b; }, [](const V& a, T s) { return a * s; },
         [](T s, const V& a) { return s * a; }, [](V& a, T s) { a *= s; }, nullptr},
        {"/", reference::divide<T>, [](const V& a, const V& b) { return a / b; },
         [](V& a, const V& b) { a /= b; }, [](const V& a, T s) { return a / s; },
         [](T s, const V& a) { return s / a; }, [](V& a, T s) { a /= s; }, nullptr},
        unary<T>(
            "unary -", [](T a, T) { return reference::negate(a); }, [](const V& a) { return -a; }),
        unary<T>(
            "abs", [](T a, T) { return reference::absolute(a); },
            [](const V& a) { return abs(a); }),
    };
    // Exact, so held to the bits as the arithmetic is; floating point only.
    if constexpr (std::is_floating_point_v<T>)
        rows.push_back(unary<T>(
            "sqrt", [](T a, T) -> T { return std::sqrt(a); }, [](const V& a) { return sqrt(a); }));
    // Integer-only operations (none yet) go here, each row as above with I
    // for T.
    for (const Operation<T>& row : integer_only<T>([](auto integer) {
             using I = decltype(integer);
             return std::vector<Operation<I>>{};
         }))
        rows.push_back(row);
    return rows;
}

template <typename T>
std::vector<T> each(const std::vector<T>& lhs, const std::vector<T>& rhs, T (*operation)(T, T)) {
    std::vector<T> result;
    for (std::size_t i = 0; i < lhs.size(); ++i) result.push_back(operation(lhs[i], rhs[i]));
    return result;
}

template <typename T>
std::vector<T> each(const std::vector<T>& values, T scalar, T (*operation)(T, T)) {
    return each(values, std::vector<T>(values.size(), scalar), operation);
}

// Divisors for dividends: a sample without zeros, and -1 wherever the
// dividend is its type's least, so that MIN / -1 comes up in whole registers
// and in the last few elements alike.
template <typename T>
std::vector<T> divisors_for(const std::vector<T>& dividends, int salt) {
    std::vector<T> divisors = sample<T>(static_cast<int>(dividends.size()), salt);
    for (std::size_t i = 0; i < divisors.size(); ++i) {
        if (divisors[i] == T(0)) divisors[i] = T(-1);
        if constexpr (std::is_integral_v<T>) {
            if (dividends[i] == std::numeric_limits<T>::min()) divisors[i] = T(-1);
        }
    }
    return divisors;
}

// The lengths short of the streaming ones, where every form of every
// operation is checked; the streaming lengths are for the writing loop itself.
bool streaming_length(int n) { return n >= (1 << 20); }

TYPED_TEST(Kernels, EveryOperationMatchesItsReference) {
    using T = TypeParam;
    for (const int n : lengths) {
        if (streaming_length(n)) continue;
        const std::vector<T> lhsValues = sample<T>(n, 3);
        const std::vector<T> rhsValues = divisors_for(lhsValues, 58);
        const Vector<T> lhs = make_vector(lhsValues);
        const Vector<T> rhs = make_vector(rhsValues);
        for (const Operation<T>& operation : operations<T>()) {
            const auto context = [&](const char* form) {
                return testing::Message()
                       << form << " with " << operation.name << ", " << n << " elements";
            };
            const std::vector<T> expected = each(lhsValues, rhsValues, operation.reference);
            if (operation.unary != nullptr) {
                EXPECT_TRUE(reference::same(elements_of(operation.unary(lhs)),
                                            each(lhsValues, T(), operation.reference)))
                    << context("op a");
                EXPECT_TRUE(elements_of(lhs) == lhsValues) << context("operand kept by op a");
                continue;
            }
            EXPECT_TRUE(reference::same(elements_of(operation.combined(lhs, rhs)), expected))
                << context("a op b");

            Vector<T> target = make_vector(lhsValues);
            operation.in_place(target, rhs);
            EXPECT_TRUE(reference::same(elements_of(target), expected)) << context("a op= b");
            EXPECT_TRUE(elements_of(rhs) == rhsValues) << context("operand kept by a op= b");

            Vector<T> self = make_vector(rhsValues);
            operation.in_place(self, self);
            EXPECT_TRUE(
                reference::same(elements_of(self), each(rhsValues, rhsValues, operation.reference)))
                << context("a op= a");

            for (const T scalar : {T(3), T(-1)}) {
                EXPECT_TRUE(reference::same(elements_of(operation.scalar_right(lhs, scalar)),
                                            each(lhsValues, scalar, operation.reference)))
                    << context("a op s") << ", s = " << +scalar;
                const auto scalarFirst = [&](T element, T s) {
                    return operation.reference(s, element);
                };
                std::vector<T> expectedLeft;
                for (const T element : rhsValues)
                    expectedLeft.push_back(scalarFirst(element, scalar));
                EXPECT_TRUE(
                    reference::same(elements_of(operation.scalar_left(scalar, rhs)), expectedLeft))
                    << context("s op a") << ", s = " << +scalar;
                Vector<T> scaled = make_vector(lhsValues);
                operation.in_place_scalar(scaled, scalar);
                EXPECT_TRUE(reference::same(elements_of(scaled),
                                            each(lhsValues, scalar, operation.reference)))
                    << context("a op= s") << ", s = " << +scalar;
            }
        }
    }
}

TYPED_TEST(Kernels, ReductionsMatchTheirReferences) {
    using T = TypeParam;
    for (const int n : lengths) {
        if (streaming_length(n)) continue;
        const std::vector<T> lhsValues = sample<T>(n, 3);
        const std::vector<T> rhsValues = sample<T>(n, 58);
        const Vector<T> lhs = make_vector(lhsValues);
        EXPECT_TRUE(reference::same(lhs.sum(), reference::ordered_sum(lhsValues))) << n;
        EXPECT_TRUE(reference::same(dot(lhs, make_vector(rhsValues)),
                                    reference::ordered_dot(lhsValues, rhsValues)))
            << n;
        if (n == 0) continue;
        EXPECT_EQ((lhs.min)(), reference::least(lhsValues)) << n;
        EXPECT_EQ((lhs.max)(), reference::greatest(lhsValues)) << n;
    }
}

// New vectors from 4 MiB on are streamed past the caches, by the one loop
// that writes every new vector, with a second vector or with a scalar.
TYPED_TEST(Kernels, StreamedResultsMatchTheirReferences) {
    using T = TypeParam;
    for (const int n : lengths) {
        if (!streaming_length(n)) continue;
        const std::vector<T> lhsValues = sample<T>(n, 3);
        const std::vector<T> rhsValues = sample<T>(n, 58);
        const Vector<T> lhs = make_vector(lhsValues);
        const Vector<T> difference = lhs - make_vector(rhsValues);
        EXPECT_TRUE(reference::same(elements_of(difference),
                                    each(lhsValues, rhsValues, reference::subtract<T>)))
            << n;
        EXPECT_TRUE(
            reference::same(elements_of(lhs * T(3)), each(lhsValues, T(3), reference::multiply<T>)))
            << n;
    }
}

// NaN and signed zeros at every place of a vector, lanes and last elements
// alike.
template <typename T>
class FloatingKernels : public testing::Test {};
using FloatingTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(FloatingKernels, FloatingTypes, ByIndex);

// Where the build's floating point is x87, float and double's + - * / take
// the SSE2 loops on a processor with SSE2 and without AVX2, or with the
// portable kernels chosen; a runner that knows the processor names the
// kernel in NUMERIC_VECTOR_EXPECTED_ROUNDING_KERNEL.
const char* expected_rounding(const char* kernel) {
    const char* const told = std::getenv("NUMERIC_VECTOR_EXPECTED_ROUNDING_KERNEL");
    if (told != nullptr && *told != '\0') return told;
#if (defined(__GNUC__) || defined(__clang__)) && defined(__i386__) && !defined(__SSE2_MATH__)
    __builtin_cpu_init();
    if (std::string(kernel) != "avx2" && __builtin_cpu_supports("sse2") != 0) return "sse2";
#endif
    return kernel;
}

// Results that x87 arithmetic, which rounds to its 64-bit significand and
// then to double, gets one unit in the last place wrong: each expected value
// is IEEE 754's correctly rounded one (as SSE2 gives it, one rounding). Every
// element of every length, short ones, whole registers and last elements, in
// every form, must have its bits on every target, x87 builds included
// wherever the processor has SSE2. Float's cases lie as near a tie as
// double's; a 64-bit significand is wide enough to round them right.
template <typename T>
struct RoundingCase {
    const char* operation;
    T lhs;
    T rhs;
    T expected;
};

template <typename T>
std::vector<RoundingCase<T>> rounding_cases();
template <>
std::vector<RoundingCase<double>> rounding_cases() {
    return {
        {"/", 3.0, 0x1.0000000000001p+0, 0x1.7ffffffffffffp+1},
        {"+", 0x1.4468c871bce7p+0, 0x1.0010a93f0d3f2p-53, 0x1.4468c871bce71p+0},
        {"+", 0x1.e5543a76c8819p+0, 0x1.fffcf3cee9332p-54, 0x1.e5543a76c8819p+0},
        {"-", 0x1.1ee0f336b39a3p+0, 0x1.b0c006b93ef63p-43, 0x1.1ee0f336b3641p+0},
        {"-", 0x1.79a994d61cb33p+0, 0x1.ab09dd4fff897p-25, 0x1.79a9940097c49p+0},
        {"*", 0x1.c5ccb7312ebd7p+0, 0x1.c57fae741041cp+0, 0x1.91f2cafbe5999p+1},
        {"*", 0x1.50ee9b403eae3p+0, 0x1.29fe2918d71bfp-2, 0x1.883354f27acf5p-2},
        {"/", 0x1.992dcf20dd459p+0, 0x1.a7c9d8fabd525p+1, 0x1.ee59790b808ddp-2},
        {"/", 0x1.b5db583102402p+0, 0x1.791b570d9fe8ap-2, 0x1.293d85848ca1bp+2},
    };
}
template <>
std::vector<RoundingCase<float>> rounding_cases() {
    return {
        {"+", 0x1.000002p+0F, 0x1.000002p-24F, 0x1.000004p+0F},
        {"-", 0x1.df2d62p+0F, 0x1.fffffap-25F, 0x1.df2d62p+0F},
        {"*", 0x1.674bb6p+0F, 0x1.a39ca6p-2F, 0x1.267664p-1F},
        {"/", 0x1.9ea204p+0F, 0x1.aaa6fep-1F, 0x1.f19382p+0F},
        {"/", 0x1.88b516p+0F, 0x1.a81accp-1F, 0x1.da187ap+0F},
    };
}

// Where x87 arithmetic is the fallback (a processor without SSE2), each
// element is within its bound instead: the correctly rounded value or a
// neighbour.
template <typename T>
bool same_bits(const std::vector<T>& values, T expected, bool exact = true) {
    for (const T value : values) {
        if (std::memcmp(&value, &expected, sizeof(T)) == 0) continue;
        if (exact || (value != std::nextafter(expected, T(0)) &&
                      value != std::nextafter(expected, 2 * expected)))
            return false;
    }
    return true;
}

// The operator a rounding case names, as a function object.
template <typename Run>
void with_operator(const std::string& name, Run run) {
    if (name == "+") return run(std::plus<>());
    if (name == "-") return run(std::minus<>());
    if (name == "*") return run(std::multiplies<>());
    run(std::divides<>());
}

TYPED_TEST(FloatingKernels, RoundOnceAtEveryLength) {
    using T = TypeParam;
    // Only a processor without SSE2 may keep to x87 arithmetic.
    const bool exact = reference::exact_arithmetic ||
                       std::string(expected_rounding("baseline")) != "baseline";
    for (const RoundingCase<T>& example : rounding_cases<T>()) {
        for (const Operation<T>& operation : operations<T>()) {
            if (std::string(operation.name) != example.operation) continue;
            // The table itself, where T's own arithmetic rounds once.
            if (reference::exact_arithmetic) {
                EXPECT_TRUE(same_bits(std::vector<T>{operation.reference(example.lhs, example.rhs)},
                                      example.expected))
                    << "the table's case " << example.operation;
            }
            for (const int n : {1,  2,  3,  4,  5,  7,  8,  9,   15,  16,  17,
                                31, 32, 33, 40, 63, 64, 65, 127, 128, 129, 1000}) {
                const auto count = static_cast<std::size_t>(n);
                const Vector<T> lhs = make_vector(std::vector<T>(count, example.lhs));
                const Vector<T> rhs = make_vector(std::vector<T>(count, example.rhs));
                const auto context = [&](const char* form) {
                    return testing::Message()
                           << std::hexfloat << example.lhs << " " << example.operation << " "
                           << example.rhs << ", " << form << ", " << n << " elements";
                };
                EXPECT_TRUE(
                    same_bits(elements_of(operation.combined(lhs, rhs)), example.expected, exact))
                    << context("a op b");
                // Copies share storage, which in-place operations change.
                Vector<T> target = make_vector(std::vector<T>(count, example.lhs));
                operation.in_place(target, rhs);
                EXPECT_TRUE(same_bits(elements_of(target), example.expected, exact))
                    << context("a op= b");
                EXPECT_TRUE(same_bits(elements_of(operation.scalar_right(lhs, example.rhs)),
                                      example.expected, exact))
                    << context("a op s");
                EXPECT_TRUE(same_bits(elements_of(operation.scalar_left(example.lhs, rhs)),
                                      example.expected, exact))
                    << context("s op a");
                Vector<T> scaled = make_vector(std::vector<T>(count, example.lhs));
                operation.in_place_scalar(scaled, example.rhs);
                EXPECT_TRUE(same_bits(elements_of(scaled), example.expected, exact))
                    << context("a op= s");
                // lazy() too: catches short expressions worked in x87
                // registers, which round twice.
                with_operator(example.operation, [&](auto op) {
                    EXPECT_TRUE(same_bits(elements_of(Vector<T>(op(lazy(lhs), rhs))),
                                          example.expected, exact))
                        << context("lazy(a) op b");
                    EXPECT_TRUE(same_bits(elements_of(Vector<T>(op(lazy(lhs), example.rhs))),
                                          example.expected, exact))
                        << context("lazy(a) op s");
                    EXPECT_TRUE(same_bits(elements_of(Vector<T>(op(example.lhs, lazy(rhs)))),
                                          example.expected, exact))
                        << context("s op lazy(b)");
                    Vector<T> assigned = make_vector(std::vector<T>(count, example.lhs));
                    assigned = op(lazy(assigned), rhs);
                    EXPECT_TRUE(same_bits(elements_of(assigned), example.expected, exact))
                        << context("a = lazy(a) op b, in place");
                });
            }
        }
    }
}

template <typename T>
bool canonical_nan(T value) {
    const T nan = std::numeric_limits<T>::quiet_NaN();
    return std::memcmp(&value, &nan, sizeof(T)) == 0;
}

TYPED_TEST(FloatingKernels, MinimumAndMaximumFollowIeee754) {
    using T = TypeParam;
    for (const int n : {1, 2, 7, 8, 9, 31, 32, 33, 63, 64, 65, 100}) {
        for (const int at : {0, n / 2, n - 1}) {
            std::vector<T> values = sample<T>(n, 11);
            values[static_cast<std::size_t>(at)] = std::numeric_limits<T>::quiet_NaN();
            const Vector<T> withNan = make_vector(values);
            EXPECT_TRUE(canonical_nan((withNan.min)())) << n << " elements, NaN at " << at;
            EXPECT_TRUE(canonical_nan((withNan.max)())) << n << " elements, NaN at " << at;
            EXPECT_TRUE(canonical_nan(withNan.sum())) << n << " elements, NaN at " << at;
            EXPECT_TRUE(canonical_nan(dot(withNan, withNan))) << n << " elements, NaN at " << at;

            std::vector<T> zeros(static_cast<std::size_t>(n), T(0));
            zeros[static_cast<std::size_t>(at)] = T(-0.0);
            EXPECT_TRUE(std::signbit((make_vector(zeros).min)())) << n << ", -0 at " << at;
            EXPECT_EQ(std::signbit((make_vector(zeros).max)()), n == 1) << n << ", -0 at " << at;
            std::vector<T> negativeZeros(static_cast<std::size_t>(n), T(-0.0));
            negativeZeros[static_cast<std::size_t>(at)] = T(0);
            EXPECT_EQ(std::signbit((make_vector(negativeZeros).min)()), n > 1)
                << n << ", +0 at " << at;
            EXPECT_FALSE(std::signbit((make_vector(negativeZeros).max)())) << n << ", +0 at " << at;
        }
        // NaNs that arithmetic makes, whose bits the processor chooses
        // (x86's default NaN is negative), come out as the one quiet NaN.
        if (n > 1) {
            std::vector<T> infinities = sample<T>(n, 5);
            infinities.front() = std::numeric_limits<T>::infinity();
            infinities.back() = -std::numeric_limits<T>::infinity();
            const Vector<T> opposite = make_vector(infinities);
            EXPECT_TRUE(canonical_nan(opposite.sum())) << n << " elements, inf - inf";
            const Vector<T> zeros = make_vector(std::vector<T>(static_cast<std::size_t>(n), T(0)));
            EXPECT_TRUE(canonical_nan(dot(opposite, zeros))) << n << " elements, inf * 0";
        }
        // Where every element is infinite, the extreme is that infinity: the
        // reductions start from it, not from the largest finite value.
        const T inf = std::numeric_limits<T>::infinity();
        EXPECT_EQ((make_vector(std::vector<T>(static_cast<std::size_t>(n), inf)).min)(), inf)
            << n << " elements, all +inf";
        EXPECT_EQ((make_vector(std::vector<T>(static_cast<std::size_t>(n), -inf)).max)(), -inf)
            << n << " elements, all -inf";
        const Vector<T> negativeZeros =
            make_vector(std::vector<T>(static_cast<std::size_t>(n), T(-0.0)));
        EXPECT_TRUE(std::signbit((negativeZeros.max)())) << n << " elements, all -0";
        EXPECT_TRUE(std::signbit(negativeZeros.sum())) << n << " elements, all -0: -0 + -0 is -0";
    }
}

// The bits of sums and dot products of fixed pseudo-random data, hashed
// over many lengths and over data shifted by up to seven elements: the same
// on every target and with every kernel, so one constant stands for them
// all. x87 arithmetic keeps wider partial sums in the portable kernels, and
// the test's own reference too: there the sums are held to their error bound,
// and only the AVX2 kernels, whose arithmetic is all in SSE registers, to
// the constants.
template <typename T>
struct Golden {
    std::uint64_t sums;
    std::uint64_t dots;
};

template <typename T>
Golden<T> golden_bits();
template <>
Golden<float> golden_bits() {
    return {0xFBDB7BFB03A8BCD2ULL, 0x03132AE94C43307EULL};
}
template <>
Golden<double> golden_bits() {
    return {0x719DD4DBD2FAF6D5ULL, 0x750C3B1DB86A788EULL};
}

TYPED_TEST(FloatingKernels, SumsAndDotProductsHaveTheSameBitsOnEveryTarget) {
    using T = TypeParam;
    const bool exact = reference::exact_arithmetic ||
                       std::string(numeric_vector::detail::kernels::active<T>()) == "avx2";
    std::vector<int> counts;
    for (int n = 0; n <= 80; ++n) counts.push_back(n);
    for (const int n : {127, 128, 129, 1000, 4097, 65539}) counts.push_back(n);
    const std::vector<T> lhsData = reference::spread_values<T>(65539 + 7, 1);
    const std::vector<T> rhsData = reference::spread_values<T>(65539 + 7, 2);
    std::uint64_t sums = 0xCBF29CE484222325ULL;
    std::uint64_t dots = sums;
    for (const int n : counts) {
        for (int offset = 0; offset < 8; ++offset) {
            const auto from = [&](const std::vector<T>& data) {
                return std::vector<T>(data.begin() + offset, data.begin() + offset + n);
            };
            const std::vector<T> lhsValues = from(lhsData);
            const std::vector<T> rhsValues = from(rhsData);
            const T sum = make_vector(lhsValues).sum();
            const T product = dot(make_vector(lhsValues), make_vector(rhsValues));
            sums = reference::hash_bits(sums, sum);
            dots = reference::hash_bits(dots, product);
            if (reference::exact_arithmetic) {
                EXPECT_TRUE(reference::same(sum, reference::ordered_sum(lhsValues)))
                    << n << " elements from " << offset;
                EXPECT_TRUE(reference::same(product, reference::ordered_dot(lhsValues, rhsValues)))
                    << n << " elements from " << offset;
            } else {
                long double exactSum = 0;
                long double magnitudes = 0;
                long double exactDot = 0;
                long double productMagnitudes = 0;
                for (std::size_t i = 0; i < lhsValues.size(); ++i) {
                    exactSum += lhsValues[i];
                    magnitudes += std::fabs(lhsValues[i]);
                    const long double term = static_cast<long double>(lhsValues[i]) * rhsValues[i];
                    exactDot += term;
                    productMagnitudes += std::fabs(term);
                }
                const long double bound = (n + 2) * std::numeric_limits<T>::epsilon();
                EXPECT_LE(std::fabs(sum - exactSum), bound * magnitudes) << n << " from " << offset;
                EXPECT_LE(std::fabs(product - exactDot), bound * productMagnitudes)
                    << n << " from " << offset;
            }
        }
    }
    if (exact) {
        EXPECT_EQ(sums, golden_bits<T>().sums) << std::hex << sums;
        EXPECT_EQ(dots, golden_bits<T>().dots) << std::hex << dots;
    }
}

// A runner that knows the processor, such as one on an emulated CPU model,
// names the kernel in NUMERIC_VECTOR_EXPECTED_KERNEL. Without it the
// expectation comes from a feature test like the header's own, which repeats
// a wrong choice rather than catching it.
TEST(Kernels, RunOnTheExpectedKernel) {
    using numeric_vector::detail::kernels::active;
    const char* expected = "baseline";
    const char* const told = std::getenv("NUMERIC_VECTOR_EXPECTED_KERNEL");
    if (told != nullptr && *told != '\0') {
        expected = told;
    } else {
#if defined(NUMERIC_VECTOR_BASELINE_KERNELS)
        expected = "baseline";
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
        __builtin_cpu_init();
        expected = __builtin_cpu_supports("avx2") != 0 ? "avx2" : "baseline";
#else
        // The header dispatches on x86 with GCC or clang only: elsewhere (ARM,
        // s390x, MSVC) operations have no kernel but the baseline.
        expected = "baseline";
#endif
    }
    // Every type with lanes: one that lost them would keep its results' bits
    // and only run slower. Float and double's rounding operations may take
    // the SSE2 loops instead (x87 builds).
    const std::vector<std::pair<const char*, const char*>> kernels = {
        {"int8_t", active<std::int8_t>()},   {"uint8_t", active<std::uint8_t>()},
        {"int16_t", active<std::int16_t>()}, {"uint16_t", active<std::uint16_t>()},
        {"int32_t", active<std::int32_t>()}, {"uint32_t", active<std::uint32_t>()},
        {"int64_t", active<std::int64_t>()}, {"uint64_t", active<std::uint64_t>()}};
    for (const auto& [type, kernel] : kernels) EXPECT_STREQ(kernel, expected) << type;
    EXPECT_STREQ(active<double>(), expected_rounding(expected)) << "double";
    EXPECT_STREQ(active<float>(), expected_rounding(expected)) << "float";
    EXPECT_STREQ((active<float, numeric_vector::detail::operations::Divide>()),
                 expected_rounding(expected))
        << "float, division";
    // bool and long double have no lanes on any processor.
    EXPECT_STREQ(active<bool>(), "baseline");
    EXPECT_STREQ(active<long double>(), "baseline");
}

}  // namespace
