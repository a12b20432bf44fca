// lazy() expressions' reductions against the evaluated vector's, to the bit;
// where each result is written; named expressions that hold their operands.
// Built into the kernel test programs, as lazy_test.cpp is.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "arithmetic_reference.hpp"
#include "lazy_operands.hpp"
#include "test_support.hpp"

using namespace lazy_operands;  // NOLINT(google-build-using-namespace)
using numeric_vector::lazy;
using numeric_vector::Vector;
using test_support::ByIndex;
using test_support::make_vector;

namespace {

template <typename T>
class LazyReductionBits : public testing::Test {};
TYPED_TEST_SUITE(LazyReductionBits, ElementTypes, ByIndex);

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

TYPED_TEST(LazyReductionBits, EveryReductionHasTheEvaluatedVectorsBits) {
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
                const T lazily = reduction.lazily(*operands);
                const T eagerly = reduction.eagerly(*operands);
                EXPECT_TRUE(same_element(lazily, eagerly))
                    << reduction.name << ", " << n << " elements: " << +lazily << " and "
                    << +eagerly;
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

// Elements about the thresholds of the scaled pass, for the norm of 64 of
// them: squares far below the least normal number, whose plain sum is 16
// ulps off (and 4 for float); sums of squares about a half and a third of 64
// times the least normal, where the plain sum has other bits than the
// scaled one; just above it; and sums that just stay finite or overflow.
template <typename T>
std::vector<T> about_norm_thresholds();
template <>
std::vector<double> about_norm_thresholds() {
    return {std::ldexp(1.1, -514), std::ldexp(1.52, -512), std::ldexp(1.2, -512),
            std::ldexp(1.1, -511), std::ldexp(1.1, 508),   std::ldexp(1.1, 509)};
}
template <>
std::vector<float> about_norm_thresholds() {
    return {std::ldexp(1.1F, -66), std::ldexp(1.54F, -64), std::ldexp(1.21F, -64),
            std::ldexp(1.1F, -63), std::ldexp(1.1F, 60),   std::ldexp(1.1F, 61)};
}

// An expression's norm takes the scaled pass where the vector's does, with
// its bits: 64 equal elements, whose norm is exactly 8 times one, within 2
// ulps. A threshold of its own, lower by a factor of 2, 4 or n, fails here.
template <typename T>
void expect_norms_about_thresholds() {
    for (const T element : about_norm_thresholds<T>()) {
        const Vector<T> b = make_vector(std::vector<T>(64, element));
        const Vector<T> a = b * T(2);
        const T lazily = (lazy(a) - b).norm();
        EXPECT_TRUE(reference::near(lazily, element * T(8), 2))
            << std::hexfloat << element << ": " << lazily;
        EXPECT_TRUE(same_element(lazily, (a - b).norm())) << std::hexfloat << element;
    }
}

TEST(LazyReductions, NormsAboutTheScaledPassesThresholds) {
    expect_norms_about_thresholds<float>();
    expect_norms_about_thresholds<double>();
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
