// lazy() expressions against the eager expressions they spell: the same bits
// for every element, at the lengths around each kernel's steps and tails, for
// every element type, with the target written in place where it reads
// itself. Built into the kernel test programs, so that it runs on every kernel
// they run on: the one the processor supports, the portable one, and the
// processors that qemu emulates.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lazy_operands.hpp"
#include "test_support.hpp"

using namespace lazy_operands;  // NOLINT(google-build-using-namespace)
using numeric_vector::lazy;
using numeric_vector::Vector;
using test_support::ByIndex;
using test_support::make_vector;

namespace {

template <typename T>
class LazyBits : public testing::Test {};
TYPED_TEST_SUITE(LazyBits, ElementTypes, ByIndex);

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

}  // namespace
