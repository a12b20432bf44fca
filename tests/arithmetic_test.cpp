// The arithmetic beyond addition: what each operation gives where valarray
// leaves it undefined, its checks, and the forms that share storage.

#include <cmath>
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

// Checks Vector's arithmetic, from subtraction to reductions, against literal results or the
// functions in reference::. Most tests fill a table whose results are computed while the table is
// built, then loop over it, printing the form's text when a row fails. The death tests store
// captureless lambdas instead, so that an operation meant to fail runs only inside EXPECT_DEATH.
// Copies of a Vector share storage, so tests that change a vector in place start from a fresh one
// unless the sharing is what they test.
constexpr int max_int = std::numeric_limits<int>::max();
constexpr int min_int = std::numeric_limits<int>::min();

// Turns a compound assignment into an expression that a table row can hold: the target comes by
// value, is changed, and is returned. Callers spell out in_place<int> because a lambda does not
// match a function pointer parameter while T is still being deduced.
template <typename T>
Vector<T> in_place(Vector<T> target, void (*operation)(Vector<T>&)) {
    operation(target);
    return target;
}

// Integers wrap around modulo 2^32 where int would overflow, and MIN / -1,
// which x86's division traps on, is MIN; in every form of each operation.
TEST(IntegerArithmetic, WrapsAroundInEveryForm) {
    using V = Vector<int>;
    struct Case {
        const char* form;
        V result;
        std::vector<int> expected;
    };
    // Expected values are the exact results reduced modulo 2^32 into int's range. MAX * MAX is
    // 2^62 - 2^32 + 1, which leaves 1; 3 * MAX is 3 * 2^31 - 3, which leaves 2^31 - 3, or MAX - 2.
    // Quotients truncate toward zero, so 7 / -2 and -7 / 2 are both -3.
    const Case cases[] = {
        {"MAX + 1", V{max_int} + 1, {min_int}},
        {"1 + MAX", 1 + V{max_int}, {min_int}},
        {"MIN - MAX", V{min_int} - V{max_int}, {1}},
        {"MIN - 1", V{min_int} - 1, {max_int}},
        {"MIN -= 1", in_place<int>(V{min_int}, [](V& a) { a -= 1; }), {max_int}},
        {"-2 - MAX", -2 - V{max_int}, {max_int}},
        {"MAX * MAX", V{max_int} * V{max_int}, {1}},
        {"MAX *= 2", in_place<int>(V{max_int}, [](V& a) { a *= V{2}; }), {-2}},
        {"MIN * -1", V{min_int} * -1, {min_int}},
        {"3 * MAX", 3 * V{max_int}, {max_int - 2}},
        {"-MIN", -V{min_int, max_int, 0}, {min_int, min_int + 1, 0}},
        {"MIN / -1", V{min_int, 7, -7} / V{-1, -2, 2}, {min_int, -3, -3}},
        {"MIN /= -1",
         in_place<int>(V{min_int, 9},
                       [](V& a) {
                           a /= V{-1, 4};
                       }),
         {min_int, 2}},
        {"MIN / s", V{min_int, 1} / -1, {min_int, -1}},
        {"MIN /= s", in_place<int>(V{min_int}, [](V& a) { a /= -1; }), {min_int}},
        {"MIN / a", min_int / V{-1, 1, 3}, {min_int, min_int, -715827882}},
    };
    for (const Case& row : cases) EXPECT_EQ(elements_of(row.result), row.expected) << row.form;

    const V wide{max_int, max_int, 2};
    EXPECT_EQ(wide.sum(), 0) << "MAX + MAX + 2 wraps to 0";
    // 3 MAX wraps to MAX - 2, and the last product, 2 * 1, brings it back to MAX.
    EXPECT_EQ(dot(wide, V{2, 1, 1}), max_int) << "2 MAX + MAX + 2";
    // The parentheses around the member name keep a function-like macro called min or max, as
    // windows.h defines, from expanding here.
    EXPECT_EQ((V{min_int, max_int}.min)(), min_int);
    EXPECT_EQ((V{min_int, max_int}.max)(), max_int);
}

// Division by zero is IEEE 754's, never a check; negation flips the sign,
// of zeros and NaN too; min() and max() order -0 below +0.
TEST(FloatingPointArithmetic, FollowsIeee754) {
    using V = Vector<double>;
    const double inf = std::numeric_limits<double>::infinity();
    const V quotients = V{1.0, -1.0, 0.0} / 0.0;
    EXPECT_EQ(quotients[0], inf);
    EXPECT_EQ(quotients[1], -inf);
    // 0.0 / 0.0 is NaN, which compares unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(quotients[2]));
    EXPECT_EQ(elements_of(1.0 / V{0.0, -0.0}), (std::vector<double>{inf, -inf}));
    EXPECT_EQ(elements_of(V{2.0} / V{0.0}), (std::vector<double>{inf}));
    V target{-3.0};
    target /= 0.0;
    EXPECT_EQ(target[0], -inf);

    // Signs are read with signbit because 0.0 == -0.0 holds. Negation computed as 0 - x would fail
    // the first check, since 0.0 - 0.0 is +0.
    const V negated = -V{0.0, -0.0, std::numeric_limits<double>::quiet_NaN()};
    EXPECT_TRUE(std::signbit(negated[0]));
    EXPECT_FALSE(std::signbit(negated[1]));
    EXPECT_TRUE(std::signbit(negated[2])) << "NaN's sign flips too";
    EXPECT_FALSE(std::signbit((0.0 - V{0.0})[0])) << "0 - 0 is +0, unlike -0";

    // The two zeros compare equal, so a plain scan with < that keeps the first of equals would
    // return +0 here and -0 on the next line. Each list puts the wanted zero second to catch that.
    EXPECT_TRUE(std::signbit((V{0.0, -0.0, 1.0}.min)()));
    EXPECT_FALSE(std::signbit((V{-0.0, 0.0, -1.0}.max)()));
}

// One table per element type: every operation against its reference,
// element by element.
template <typename T>
class ElementWise : public testing::Test {};
using ElementTypes = testing::Types<int, double, long double, unsigned, short>;
TYPED_TEST_SUITE(ElementWise, ElementTypes, ByIndex);

TYPED_TEST(ElementWise, EveryOperationMatchesItsReference) {
    using T = TypeParam;
    using V = Vector<T>;
    // Negative values become large ones for unsigned: T(-7) is 2^32 - 7 where unsigned has 32
    // bits. Expected results are therefore computed per type rather than written out.
    const std::vector<T> lhs = {T(7), T(-7), T(100), T(0), T(1), T(-1), T(12)};
    // As long as lhs, and without a zero, because dividing an integer by zero fails a check and
    // would end the whole test.
    const std::vector<T> rhs = {T(2), T(2), T(-3), T(5), T(-1), T(7), T(12)};
    const T s = T(3);
    struct Case {
        const char* form;
        V result;
        std::vector<T> expected;
    };
    const auto each = [&](T (*operation)(T, T)) {
        std::vector<T> result;
        for (std::size_t i = 0; i < lhs.size(); ++i) result.push_back(operation(lhs[i], rhs[i]));
        return result;
    };
    const auto ofEach = [&](T (*operation)(T)) {
        std::vector<T> result;
        for (const T value : lhs) result.push_back(operation(value));
        return result;
    };
    // The flag picks the operand order, which matters for subtraction: for int, the element 7
    // gives 7 - 3 = 4 with false and 3 - 7 = -4 with true.
    const auto withScalar = [&](T (*operation)(T, T), bool scalarFirst) {
        std::vector<T> result;
        for (const T value : lhs)
            result.push_back(scalarFirst ? operation(s, value) : operation(value, s));
        return result;
    };
    const V a = make_vector(lhs);
    const V b = make_vector(rhs);
    // Each call builds its target anew from lhs. A copy of a would share a's storage, so the first
    // in-place row would change a for the rows after it. The operand and scalar arrive as
    // arguments because the rows' lambdas, passed as function pointers, cannot capture b or s.
    const auto changed = [&](void (*operation)(V&, const V&, T)) {
        V target = make_vector(lhs);
        operation(target, b, s);
        return target;
    };
    const Case cases[] = {
        {"a - b", a - b, each(reference::subtract<T>)},
        {"a * b", a * b, each(reference::multiply<T>)},
        {"a / b", a / b, each(reference::divide<T>)},
        {"a -= b", changed([](V& t, const V& o, T) { t -= o; }), each(reference::subtract<T>)},
        {"a *= b", changed([](V& t, const V& o, T) { t *= o; }), each(reference::multiply<T>)},
        {"a /= b", changed([](V& t, const V& o, T) { t /= o; }), each(reference::divide<T>)},
        {"a + s", a + s, withScalar(reference::add<T>, false)},
        {"s + a", s + a, withScalar(reference::add<T>, true)},
        {"a - s", a - s, withScalar(reference::subtract<T>, false)},
        {"s - a", s - a, withScalar(reference::subtract<T>, true)},
        {"a * s", a * s, withScalar(reference::multiply<T>, false)},
        {"s * a", s * a, withScalar(reference::multiply<T>, true)},
        {"a / s", a / s, withScalar(reference::divide<T>, false)},
        {"a += s", changed([](V& t, const V&, T k) { t += k; }),
         withScalar(reference::add<T>, false)},
        {"a -= s", changed([](V& t, const V&, T k) { t -= k; }),
         withScalar(reference::subtract<T>, false)},
        {"a *= s", changed([](V& t, const V&, T k) { t *= k; }),
         withScalar(reference::multiply<T>, false)},
        {"a /= s", changed([](V& t, const V&, T k) { t /= k; }),
         withScalar(reference::divide<T>, false)},
        {"-a", -a, ofEach(reference::negate<T>)},
        {"abs(a)", abs(a), ofEach(reference::absolute<T>)},
    };
    for (const Case& row : cases)
        EXPECT_TRUE(reference::same(elements_of(row.result), row.expected)) << row.form;

    // The scalar is divided by b rather than a, as lhs contains a 0 that the integer types could
    // not divide by. For int the quotients are 1, 1, -1, 0, -3, 0, 0.
    std::vector<T> quotients;
    for (const T value : rhs) quotients.push_back(reference::divide(s, value));
    EXPECT_TRUE(reference::same(elements_of(s / b), quotients)) << "s / a";

    EXPECT_TRUE(reference::same(a.sum(), reference::ordered_sum(lhs)));
    EXPECT_TRUE(reference::same(dot(a, b), reference::ordered_dot(lhs, rhs)));
    EXPECT_EQ((a.min)(), reference::least(lhs));
    EXPECT_EQ((a.max)(), reference::greatest(lhs));
    EXPECT_EQ(elements_of(a), lhs) << "operands stay as they were";
    EXPECT_EQ(elements_of(b), rhs) << "operands stay as they were";
}

// The scalar is a T, as valarray's is: the operand converts to it instead of
// taking part in deduction.
TEST(Scalars, ConvertToTheElementType) {
    const Vector<double> x{1.5, -2.0};
    // These compile only if the int or char operand leaves the element type at double; decltype
    // does not evaluate the expressions.
    static_assert(std::is_same_v<decltype(x * 2), Vector<double>>);
    static_assert(std::is_same_v<decltype(2 / x), Vector<double>>);
    static_assert(std::is_same_v<decltype(x - 1 + 'a'), Vector<double>>);
    EXPECT_EQ(elements_of(x * 2), (std::vector<double>{3.0, -4.0}));
    EXPECT_EQ(elements_of(1 - x), (std::vector<double>{-0.5, 3.0}));
    EXPECT_EQ(elements_of(x / 2), (std::vector<double>{0.75, -1.0}));

    Vector<short> counts{1, 2};
    // The elements become 3 and 6, and adding the int 1 still yields a Vector<short>, not a vector
    // of the promoted type.
    counts *= 3;
    EXPECT_EQ(elements_of(counts + 1), (std::vector<short>{4, 7}));
}

// An operand may be the target itself, or a copy sharing its storage: each
// element is read before it is written, and copies see the change, as with
// +=. A scalar taken from the target keeps the value it had.
TEST(SharedOperands, ReadEachElementBeforeWritingIt) {
    Vector<int> self{2, -3, 4};
    const Vector<int>& itself = self;  // as a caller passes it, unseen as self-assignment
    self *= itself;
    EXPECT_EQ(elements_of(self), (std::vector<int>{4, 9, 16}));
    // Squaring has left no zero in self, so the divisor check passes and each element is divided
    // by its own old value.
    self /= itself;
    EXPECT_EQ(elements_of(self), (std::vector<int>{1, 1, 1}));
    self -= itself;
    EXPECT_EQ(elements_of(self), (std::vector<int>{0, 0, 0}));

    Vector<double> source{1.0, 2.0, 3.0};
    // The copy shares source's storage, so both operands of the next line are the same elements:
    // 1, 2, 3 become 1, 4, 9, and source shows it.
    Vector<double> copy = source;
    copy *= source;
    EXPECT_EQ(elements_of(source), (std::vector<double>{1.0, 4.0, 9.0}));
    copy /= 2.0;
    EXPECT_EQ(elements_of(source), (std::vector<double>{0.5, 2.0, 4.5}));

    Vector<int> scaled{2, 4, 6};
    // The factor is 4, itself an element of the target. If it were read again after element 1 had
    // become 16, the last element would be 96 instead of 24.
    scaled *= scaled[1];
    EXPECT_EQ(elements_of(scaled), (std::vector<int>{8, 16, 24}));
    // Here the divisor is the last element, which a loop running backwards would change first: 2 /
    // 2 leaves 1, and 4 / 1 would then give 4 instead of 2.
    Vector<int> divided{8, 4, 2};
    divided /= divided[2];
    EXPECT_EQ(elements_of(divided), (std::vector<int>{4, 2, 1}));
}

// Every new vector gets storage as a sum does: at least 100 elements, and
// always the whole result.
TEST(NewVectors, HaveStorageForTheWholeResultAndToAppend) {
    const Vector<int> one{5};
    const Vector<int> results[] = {one - one, one * one, one / one, one - 1, 1 - one,
                                   one * 2,   2 * one,   one / 1,   1 / one, -one};
    for (Vector<int> result : results) {
        ASSERT_EQ(result.length(), 1);
        // Each result starts with one element, so the value appended lands at the index equal to
        // it, and 99 appends make exactly 100 elements.
        for (int value = 1; value < 100; ++value) result.append(value);
        EXPECT_EQ(result[99], 99);
    }
    // 150 elements exceed the minimum of 100, so storage of that fixed size could not hold these
    // results.
    std::vector<int> values(150, 3);
    const Vector<int> wide = make_vector(values);
    EXPECT_EQ(elements_of(wide * wide), std::vector<int>(150, 9));
    EXPECT_EQ(elements_of(wide - 1), std::vector<int>(150, 2));
}

// Empty reductions: sum() and dot() are +0; sums of -0 stay -0, as IEEE
// addition gives.
TEST(Reductions, OfEmptyAndZeroVectors) {
    EXPECT_EQ(Vector<int>().sum(), 0);
    EXPECT_EQ(dot(Vector<int>(), Vector<int>()), 0);
    EXPECT_FALSE(std::signbit(Vector<double>().sum()));
    EXPECT_FALSE(std::signbit(dot(Vector<float>(), Vector<float>())));
    // A sum started from +0 would lose the sign, because +0 + -0 is +0. The empty sum must still
    // be +0, so the two cases cannot share a plain +0 start.
    EXPECT_TRUE(std::signbit(Vector<double>{-0.0}.sum()));
    EXPECT_TRUE(std::signbit(dot(Vector<double>{-0.0}, Vector<double>{1.0})));
    EXPECT_FALSE(std::signbit(Vector<double>{-0.0, 0.0}.sum()));
}

using ArithmeticDeathTest = testing::Test;

// Googletest runs suites whose names end in DeathTest before the others. The expected texts differ
// by form: two-operand functions compare lhsVector with rhsVector, while compound assignments
// compare their own length() with vector's.
TEST_F(ArithmeticDeathTest, UnequalLengthsFailBeforeAnything) {
    struct Case {
        const char* form;
        void (*action)();
        const char* condition;
    };
    const Case cases[] = {
        {"a - b",
         [] {
             (void)(Vector<int>{1, 2} - Vector<int>{1});
         },
         "lhsVector.length() == rhsVector.length()"},
        {"a * b", [] { (void)(Vector<double>{1} * Vector<double>{}); },
         "lhsVector.length() == rhsVector.length()"},
        {"a / b",
         [] {
             (void)(Vector<int>{1} / Vector<int>{1, 2});
         },
         "lhsVector.length() == rhsVector.length()"},
        {"dot",
         [] {
             (void)dot(Vector<double>{1, 2}, Vector<double>{1, 2, 3});
         },
         "lhsVector.length() == rhsVector.length()"},
        {"a -= b",
         [] {
             Vector<int> a{1};
             a -= Vector<int>{1, 2};
         },
         "length() == vector.length()"},
        {"a *= b",
         [] {
             Vector<double> a{1, 2};
             a *= Vector<double>{1};
         },
         "length() == vector.length()"},
        {"a /= b",
         [] {
             // An empty target leaves no element to write, so the length check must come before
             // any shortcut for zero elements.
             Vector<int> a;
             a /= Vector<int>{1};
         },
         "length() == vector.length()"},
    };
    for (const Case& row : cases)
        EXPECT_DEATH(row.action(), names_check(row.condition)) << row.form;
}

TEST_F(ArithmeticDeathTest, IntegerDivisionByZeroFails) {
    struct Case {
        const char* form;
        void (*action)();
    };
    // The zero's place among the divisors varies: in {1, 0, 1} it is the least, in {-5, 0, -1} the
    // greatest, so looking only at the minimum or only at the maximum would miss one of them. In
    // {3, 0} and {1, 2, 0} it comes last, after valid divisors.
    const Case cases[] = {
        {"a / b",
         [] {
             (void)(Vector<int>{1, 2, 3} / Vector<int>{1, 0, 1});
         }},
        {"a / b, negative divisors",
         [] {
             (void)(Vector<int>{1, 2, 3} / Vector<int>{-5, 0, -1});
         }},
        {"a /= b",
         [] {
             Vector<long long> a{1, 2};
             a /= Vector<long long>{3, 0};
         }},
        {"a / 0", [] { (void)(Vector<int>{1} / 0); }},
        {"s / a",
         [] {
             (void)(7 / Vector<unsigned>{1, 2, 0});
         }},
        {"a /= 0",
         [] {
             Vector<short> a{1};
             a /= 0;
         }},
        {"a /= a",
         [] {
             // Target and divisor are the same storage, so the zero must be found there before any
             // element is written.
             Vector<int> a{0};
             const Vector<int>& itself = a;
             a /= itself;
         }},
    };
    for (const Case& row : cases)
        EXPECT_DEATH(row.action(), names_check("divisor != 0")) << row.form;
}

TEST_F(ArithmeticDeathTest, MinAndMaxOfAnEmptyVectorFail) {
    // Unlike sum(), which gives 0 for no elements, min() and max() have no value to return for an
    // empty vector, so they fail a check instead.
    const Vector<int> empty;
    EXPECT_DEATH((void)(empty.min)(), names_check("0 < count"));
    EXPECT_DEATH((void)(Vector<double>().max)(), names_check("0 < count"));
}

}  // namespace
