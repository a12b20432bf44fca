// lazy() expressions against the eager expressions they spell: the same bits
// for every element and every reduction, at the lengths around each kernel's
// steps and tails, for every element type; where each result is written;
// element-wise aliasing; named expressions that hold their operands. Built
// into the kernel test programs, so that it runs on every kernel they run
// on: the one the processor supports, the portable one, and the processors
// that qemu emulates.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.hpp"

using numeric_vector::lazy;
using numeric_vector::Vector;
using test_support::ByIndex;
using test_support::make_vector;

namespace {

// Around every step: the short path (under 128 bytes), 16-element blocks,
// registers of 32 bytes and steps of four, and their tails.
// clang-format off
const int lengths[] = {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129,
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

// A form as the eager operators and as lazy() spell it, each giving its
// result; `target` is where the lazy form writes, a vector of its own
// unless the form says otherwise.
template <typename T>
struct Form {
    const char* name;
    Vector<T> (*eagerly)(const Operands<T>&);
    Vector<T> (*lazily)(const Operands<T>&);
};

template <typename T>
std::vector<Form<T>> forms() {
    std::vector<Form<T>> all = {
        {"s = a * k + b", [](const Operands<T>& o) { return Vector<T>(o.a * scale<T> + o.b); },
         [](const Operands<T>& o) {
             Vector<T> s = lazy(o.a) * scale<T> + o.b;
             return s;
         }},
        {"s = a + b + c", [](const Operands<T>& o) { return Vector<T>(o.a + o.b + o.c); },
         [](const Operands<T>& o) { return Vector<T>(lazy(o.a) + o.b + o.c); }},
        {"k - a * b", [](const Operands<T>& o) { return Vector<T>(scale<T> - o.a * o.b); },
         [](const Operands<T>& o) { return Vector<T>(scale<T> - lazy(o.a) * lazy(o.b)); }},
        {"-(a - b) / c", [](const Operands<T>& o) { return Vector<T>(-(o.a - o.b) / o.c); },
         [](const Operands<T>& o) { return Vector<T>(-(lazy(o.a) - o.b) / lazy(o.c)); }},
        {"k / a + abs(b)",
         [](const Operands<T>& o) { return Vector<T>(scale<T> / o.a + abs(o.b)); },
         [](const Operands<T>& o) { return Vector<T>(scale<T> / lazy(o.a) + abs(lazy(o.b))); }},
        {"(a * b) * (a + c)",
         [](const Operands<T>& o) { return Vector<T>((o.a * o.b) * (o.a + o.c)); },
         [](const Operands<T>& o) { return Vector<T>((lazy(o.a) * o.b) * (lazy(o.a) + o.c)); }},
        {"abs(-a) - k", [](const Operands<T>& o) { return Vector<T>(abs(-o.a) - scale<T>); },
         [](const Operands<T>& o) { return Vector<T>(abs(-lazy(o.a)) - scale<T>); }},
        {"a / k * d", [](const Operands<T>& o) { return Vector<T>(o.a / scale<T> * o.d); },
         [](const Operands<T>& o) { return Vector<T>(lazy(o.a) / scale<T> * o.d); }},
        {"a + d * k, d eager", [](const Operands<T>& o) { return Vector<T>(o.a + o.d * scale<T>); },
         [](const Operands<T>& o) { return Vector<T>(lazy(o.a) + o.d * scale<T>); }},
        {"lazy(a) alone", [](const Operands<T>& o) { return Vector<T>(copy_of(o.a)); },
         [](const Operands<T>& o) { return Vector<T>(lazy(o.a)); }},
        // Into the target's own storage, which the expression reads.
        {"x = x + d * k", [](const Operands<T>& o) { return Vector<T>(o.a + o.d * scale<T>); },
         [](const Operands<T>& o) {
             Vector<T> x = copy_of(o.a);
             x = lazy(x) + lazy(o.d) * scale<T>;
             return x;
         }},
        {"x = d - x", [](const Operands<T>& o) { return Vector<T>(o.d - o.a); },
         [](const Operands<T>& o) {
             Vector<T> x = copy_of(o.a);
             x = lazy(o.d) - x;
             return x;
         }},
        {"x = x * x + x", [](const Operands<T>& o) { return Vector<T>(o.a * o.a + o.a); },
         [](const Operands<T>& o) {
             Vector<T> x = copy_of(o.a);
             x = lazy(x) * x + x;
             return x;
         }},
        {"x += d * k", [](const Operands<T>& o) { return Vector<T>(o.a + o.d * scale<T>); },
         [](const Operands<T>& o) {
             Vector<T> x = copy_of(o.a);
             x += lazy(o.d) * scale<T>;
             return x;
         }},
        {"x -= x * b", [](const Operands<T>& o) { return Vector<T>(o.a - o.a * o.b); },
         [](const Operands<T>& o) {
             Vector<T> x = copy_of(o.a);
             x -= lazy(x) * o.b;
             return x;
         }},
        {"x *= d + k", [](const Operands<T>& o) { return Vector<T>(o.a * (o.d + scale<T>)); },
         [](const Operands<T>& o) {
             Vector<T> x = copy_of(o.a);
             x *= lazy(o.d) + scale<T>;
             return x;
         }},
        {"x /= c * k", [](const Operands<T>& o) { return Vector<T>(o.a / (o.c * scale<T>)); },
         [](const Operands<T>& o) {
             Vector<T> x = copy_of(o.a);
             x /= lazy(o.c) * scale<T>;
             return x;
         }},
    };
    if constexpr (std::is_floating_point_v<T>) {
        all.push_back({"sqrt(abs(a)) * b",
                       [](const Operands<T>& o) { return Vector<T>(sqrt(abs(o.a)) * o.b); },
                       [](const Operands<T>& o) { return Vector<T>(sqrt(abs(lazy(o.a))) * o.b); }});
    }
    return all;
}

template <typename T>
class LazyBits : public testing::Test {};

// Every type with lanes, of each width and sign, and long double, which has
// none.
using ElementTypes = testing::Types<int, unsigned, double, float, signed char, unsigned char, short,
                                    unsigned short, long long, unsigned long long, long double>;
TYPED_TEST_SUITE(LazyBits, ElementTypes, ByIndex);

TYPED_TEST(LazyBits, EveryFormHasTheEagerFormsBits) {
    using T = TypeParam;
    std::vector<int> all(std::begin(lengths), std::end(lengths));
    // Past the size from which a new result streams (4 MiB).
    if (std::is_same_v<T, double>) all.push_back(600011);
    for (const int n : all) {
        const Operands<T> o = operands_of<T>(n);
        for (const Form<T>& form : forms<T>())
            EXPECT_TRUE(same_elements(form.lazily(o), form.eagerly(o)))
                << form.name << ", " << n << " elements";
    }
}

// A reduction as an expression runs it and as the evaluated vector gives it.
template <typename T>
struct Reduction {
    const char* name;
    T (*lazily)(const Operands<T>&);
    T (*eagerly)(const Operands<T>&);
    bool needs_elements;  // min and max check "0 < count"
};

template <typename T>
std::vector<Reduction<T>> reductions() {
    std::vector<Reduction<T>> all = {
        {"(a - b).sum()", [](const Operands<T>& o) { return (lazy(o.a) - o.b).sum(); },
         [](const Operands<T>& o) { return (o.a - o.b).sum(); }, false},
        {"(a * k + b).sum()",
         [](const Operands<T>& o) { return (lazy(o.a) * scale<T> + o.b).sum(); },
         [](const Operands<T>& o) { return (o.a * scale<T> + o.b).sum(); }, false},
        {"(a * b).min()", [](const Operands<T>& o) { return (lazy(o.a) * o.b).min(); },
         [](const Operands<T>& o) { return (o.a * o.b).min(); }, true},
        {"(a - b).max()", [](const Operands<T>& o) { return (lazy(o.a) - o.b).max(); },
         [](const Operands<T>& o) { return (o.a - o.b).max(); }, true},
        {"abs(a).max()", [](const Operands<T>& o) { return abs(lazy(o.a)).max(); },
         [](const Operands<T>& o) { return abs(o.a).max(); }, true},
        {"dot(a * k, b)", [](const Operands<T>& o) { return dot(lazy(o.a) * scale<T>, o.b); },
         [](const Operands<T>& o) { return dot(o.a * scale<T>, o.b); }, false},
        {"dot(b, a + c)", [](const Operands<T>& o) { return dot(o.b, lazy(o.a) + o.c); },
         [](const Operands<T>& o) { return dot(o.b, o.a + o.c); }, false},
        {"dot(a - b, c * d)",
         [](const Operands<T>& o) { return dot(lazy(o.a) - o.b, lazy(o.c) * o.d); },
         [](const Operands<T>& o) { return dot(o.a - o.b, o.c * o.d); }, false},
    };
    if constexpr (std::is_floating_point_v<T>) {
        all.push_back({"(a - b).norm()",
                       [](const Operands<T>& o) { return (lazy(o.a) - o.b).norm(); },
                       [](const Operands<T>& o) { return (o.a - o.b).norm(); }, false});
        all.push_back({"(a * k).norm()",
                       [](const Operands<T>& o) { return (lazy(o.a) * scale<T>).norm(); },
                       [](const Operands<T>& o) { return (o.a * scale<T>).norm(); }, false});
    }
    return all;
}

TYPED_TEST(LazyBits, EveryReductionHasTheEvaluatedVectorsBits) {
    using T = TypeParam;
    for (const int n : lengths) {
        // Finite elements too, for sums and norms that are not NaN.
        Operands<T> o = operands_of<T>(n);
        Operands<T> finite = o;
        if constexpr (std::is_floating_point_v<T>) {
            for (Vector<T>* v : {&finite.a, &finite.b, &finite.c, &finite.d}) {
                Vector<T> copy = copy_of(*v);
                for (T& x : copy)
                    if (!std::isfinite(x)) x = T(1.5);
                *v = copy;
            }
        }
        for (const Operands<T>* operands : {&o, &finite})
            for (const Reduction<T>& reduction : reductions<T>()) {
                if (n == 0 && reduction.needs_elements) continue;
                EXPECT_TRUE(same_element(reduction.lazily(*operands), reduction.eagerly(*operands)))
                    << reduction.name << ", " << n << " elements";
            }
    }
}

// Norms whose squares overflow or underflow take the scaled pass.
TEST(LazyReductions, NormsOfExtremeMagnitudesAreTheEvaluatedVectors) {
    for (const double magnitude : {1e200, 1e-160, 0.0}) {
        const Vector<double> a = make_vector(std::vector<double>(37, magnitude));
        const Vector<double> b = make_vector(std::vector<double>(37, magnitude / 4));
        const double lazily = (lazy(a) - b).norm();
        const double eagerly = (a - b).norm();
        EXPECT_TRUE(same_element(lazily, eagerly)) << magnitude;
    }
}

// Where `s = e` writes: into s's own storage only where s holds it alone and
// it has room for max(100, n) elements; else into new storage, as
// `s = <eager expression>` would, leaving every other vector as it was.
TEST(LazyStorage, AssignmentWritesInPlaceOnlyIntoUnsharedRoomyStorage) {
    const Vector<int> a = make_vector(values_of<int>(150, 1));
    const Vector<int> b = make_vector(values_of<int>(150, 2));
    const Vector<int> expected = a * 2 + b;

    Vector<int> roomy;
    roomy.allocate(150);
    const int* const roomyStorage = roomy.data();
    roomy = lazy(a) * 2 + b;
    EXPECT_EQ(roomy.data(), roomyStorage);
    EXPECT_EQ(roomy, expected);

    // 100 elements of room, for a result of 150.
    Vector<int> small{1, 2, 3};
    const int* const smallStorage = small.data();
    small = lazy(a) * 2 + b;
    EXPECT_NE(small.data(), smallStorage);
    EXPECT_EQ(small, expected);

    // Shared with a copy, which keeps its elements.
    const Vector<int> ones = make_vector(std::vector<int>(150, 1));
    Vector<int> shared = ones + 0;
    const Vector<int> copy = shared;
    shared = lazy(a) * 2 + b;
    EXPECT_NE(shared.data(), copy.data());
    EXPECT_EQ(shared, expected);
    EXPECT_EQ(copy, ones);

    // Shared with a vector that the expression holds.
    Vector<int> held = ones + 0;
    const auto withHeld = lazy(a) + Vector<int>(held);
    const int* const heldStorage = held.data();
    held = withHeld;
    EXPECT_NE(held.data(), heldStorage);
    EXPECT_EQ(held, a + 1);
    EXPECT_EQ(Vector<int>(withHeld), a + 1) << "the held copy of the old storage is unchanged";

    // A moved-from vector, with no storage.
    Vector<int> moved = a + 0;
    const Vector<int> taker = std::move(moved);
    moved = lazy(a) * 2 + b;
    EXPECT_EQ(moved, expected);
}

// After `s = e` and `Vector r = e`, appending goes on as after the eager
// form: the storage holds at least 100 elements.
TEST(LazyStorage, ResultsHaveRoomForAHundredElements) {
    const Vector<double> a{1, 2, 3};
    Vector<double> fresh = lazy(a) * 2;
    Vector<double> assigned;
    assigned = lazy(a) + a;
    Vector<double> moved{4, 5, 6};
    const Vector<double> taker = std::move(moved);
    moved = -lazy(a);
    // Room for the result, but not for 100 elements.
    Vector<double> allocated;
    allocated.allocate(50);
    allocated = lazy(a) - a;
    for (Vector<double>* v : {&fresh, &assigned, &moved, &allocated}) {
        for (int i = 3; i < 100; ++i) v->append(i);
        EXPECT_EQ(v->length(), 100);
    }
}

// Compound assignments write in place, as `s += w` does: into storage that
// copies share too.
TEST(LazyStorage, CompoundAssignmentsWriteInPlaceEvenWhereShared) {
    Vector<double> s{1, 2, 3};
    const Vector<double> copy = s;
    const double* const storage = s.data();
    const Vector<double> d{10, 20, 30};
    s += lazy(d) * 0.5;
    EXPECT_EQ(s.data(), storage);
    EXPECT_EQ(copy, (Vector<double>{6, 12, 18}));
}

// A named expression refers to its lvalue vectors, read as they are when it
// is evaluated, and holds its rvalue ones, which outlive the statement that
// made them (AddressSanitizer would see a use after free).
TEST(NamedExpressions, ReferToLvaluesAndHoldRvalues) {
    Vector<double> a{1, 2, 3};
    const auto e = [&] {
        Vector<double> local{10, 20, 30};
        return lazy(a) * 2 + local * 1.0 + std::move(local);
    }();
    EXPECT_EQ(Vector<double>(e), (Vector<double>{22, 44, 66}));
    a[0] = 5;
    EXPECT_EQ(Vector<double>(e), (Vector<double>{30, 44, 66}));
    EXPECT_EQ(e.sum(), 140);

    // As an operand of a larger expression, which copies it.
    const Vector<double> b{1, 1, 1};
    const Vector<double> larger = e + lazy(b);
    EXPECT_EQ(larger, (Vector<double>{31, 45, 67}));
    EXPECT_EQ(Vector<double>(e), (Vector<double>{30, 44, 66}));
}

TEST(NamedExpressions, LazyOfAnRvalueEmptiesItAtOnce) {
    Vector<int> c{1, 2, 3};
    const auto e = lazy(std::move(c)) + 1;
    EXPECT_EQ(c.length(), 0);  // NOLINT(bugprone-use-after-move)
    c = Vector<int>{7, 7, 7};
    EXPECT_EQ(Vector<int>(e), (Vector<int>{2, 3, 4}));
}

// A vector's length may change between building an expression and
// evaluating it: the checks and the pass take it as it is then.
TEST(NamedExpressions, TakeTheirVectorsAsTheyAreWhenEvaluated) {
    Vector<int> a{1, 2};
    Vector<int> b{1, 2, 3};
    const auto e = lazy(a) + b;
    a.append(3);
    EXPECT_EQ(Vector<int>(e), (Vector<int>{2, 4, 6}));
    EXPECT_EQ(e.length(), 3);
}

}  // namespace
