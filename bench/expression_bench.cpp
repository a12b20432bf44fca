// Expressions of several operations, as users write them in a loop:
// numeric_vector::Vector against Eigen, which fuses each expression into one
// loop, and at small sizes std::valarray, which fuses too. Each case is timed
// twice: its contenders interleaved, and each contender alone in a loop of
// its own, which leaves the allocator in the state that a program's loop
// leaves it in. The same, `x += d * k` and a reduction as lazy()
// expressions, against Eigen. Then `t = a * 3; s = t + b;` against its two
// steps timed alone. Unlike the other benchmarks, this one keeps the C
// library's own heap settings: what a program's heap does with large blocks
// is what it measures.

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <valarray>
#include <vector>

#include <Eigen/Core>

#include <numeric_vector>

#include "contenders.hpp"
#include "harness.hpp"

namespace {

using bench::EigenVector;
using bench::make;

const char* const usage =
    "Usage: numeric_vector_expression_bench [--rounds N] [--quick] [--seed N] [--lazy]\n"
    "s = a * 3 + b, s = a + b + c and x = x + d * k of numeric_vector::Vector against\n"
    "Eigen (and std::valarray up to 1,000 elements), interleaved and each alone; the\n"
    "lazy() forms s = lazy(a) * k + b, s = lazy(a) + b + c, x = lazy(x) + lazy(d) * k,\n"
    "x += lazy(d) * k and (lazy(a) - b).norm() (.sum() for int) against Eigen; then\n"
    "t = a * 3; s = t + b against its two steps alone, and loops over vectors of\n"
    "varying sizes against one size: ratios of median times as Markdown tables,\n"
    "31 rounds a case. --lazy: the lazy() table only.\n";

// The eager cases, then the lazy() ones, where Eigen computes the same.
enum Case {
    scaled_sum,
    three_sum,
    update,
    lazy_scaled_sum,
    lazy_three_sum,
    lazy_update,
    lazy_increment,
    lazy_reduction
};

const char* const labels[] = {"`s = a * 3 + b`",       "`s = a + b + c`",
                              "`x = x + d * k`",       "`s = lazy(a) * k + b`",
                              "`s = lazy(a) + b + c`", "`x = lazy(x) + lazy(d) * k`",
                              "`x += lazy(d) * k`",    "`(lazy(a) - b).norm()`"};

template <Case C, typename T>
const char* label_of() {
    if constexpr (C == lazy_reduction && std::is_integral_v<T>) return "`(lazy(a) - b).sum()`";
    return labels[C];
}

constexpr bool is_lazy(Case c) { return c >= lazy_scaled_sum; }

// Whether x is restored before each batch: these cases change it.
constexpr bool updates(Case c) { return c == update || c == lazy_update || c == lazy_increment; }

// k: 0.5 for floating point, 3 for integers, where a floating-point scalar
// does not compile.
template <typename T>
constexpr T update_scale = std::is_integral_v<T> ? T(3) : T(0.5);

// The operands of one contender, and its result: s, or r for a reduction.
template <typename V>
struct Operands {
    V a, b, c, s;
    typename V::value_type r = {};
};

// A Vector as the leaf of a lazy() expression; any other vector as it is.
template <typename V>
decltype(auto) fused(const V& vector) {
    if constexpr (std::is_same_v<V, numeric_vector::Vector<typename V::value_type>>) {
        return numeric_vector::lazy(vector);
    } else {
        return (vector);
    }
}

template <Case C, typename V, typename T>
void compute(Operands<V>& o) {
    if constexpr (C == scaled_sum) {
        o.s = o.a * T(3) + o.b;
    } else if constexpr (C == three_sum) {
        o.s = o.a + o.b + o.c;
    } else if constexpr (C == update) {
        o.s = o.s + o.b * update_scale<T>;
    } else if constexpr (C == lazy_scaled_sum) {
        o.s = fused(o.a) * update_scale<T> + o.b;
    } else if constexpr (C == lazy_three_sum) {
        o.s = fused(o.a) + o.b + o.c;
    } else if constexpr (C == lazy_update) {
        o.s = fused(o.s) + fused(o.b) * update_scale<T>;
    } else if constexpr (C == lazy_increment) {
        o.s += fused(o.b) * update_scale<T>;
    } else if constexpr (std::is_integral_v<T>) {
        o.r = (fused(o.a) - o.b).sum();
    } else {
        o.r = (fused(o.a) - o.b).norm();
    }
}

template <typename V>
std::vector<double> elements_of(const V& vector) {
    std::vector<double> elements;
    for (std::size_t i = 0; i < static_cast<std::size_t>(vector.size()); ++i)
        elements.push_back(static_cast<double>(vector[static_cast<int>(i)]));
    return elements;
}

template <Case C, typename V>
std::vector<double> result_of(const Operands<V>& o) {
    if constexpr (C == lazy_reduction) {
        return {static_cast<double>(o.r)};
    } else {
        return elements_of(o.s);
    }
}

// Equal within `tolerance` of `expected`, relative.
bool agree(const std::vector<double>& result, const std::vector<double>& expected,
           double tolerance) {
    if (result.size() != expected.size()) return false;
    for (std::size_t i = 0; i < result.size(); ++i)
        if (!(std::fabs(result[i] - expected[i]) <= tolerance * std::fabs(expected[i])))
            return false;
    return true;
}

template <typename T>
std::vector<T> values_of(std::size_t n, int seed) {
    std::vector<T> values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = static_cast<T>(
                        static_cast<int>((i * 37 + static_cast<std::size_t>(seed)) % 1000) - 500) /
                    (std::is_integral_v<T> ? T(1) : T(2));
    return values;
}

template <typename V, typename T>
std::shared_ptr<Operands<V>> operands(std::size_t n) {
    return std::make_shared<Operands<V>>(
        Operands<V>{make<V>(values_of<T>(n, 1)), make<V>(values_of<T>(n, 2)),
                    make<V>(values_of<T>(n, 3)), make<V>(values_of<T>(n, 4))});
}

// A contender whose first result is checked against the first contender's.
template <Case C, typename V, typename T>
bench::Contender contender(const char* name, std::size_t n, std::vector<double>& expected) {
    {
        auto o = operands<V, T>(n);
        compute<C, V, T>(*o);
        const std::vector<double> result = result_of<C>(*o);
        // A norm's squares are summed in another order by each contender.
        const double tolerance = C == lazy_reduction && !std::is_integral_v<T> ? 1e-12 : 0;
        if (!expected.empty() && !agree(result, expected, tolerance)) {
            std::fprintf(stderr, "%s: %s of %zu elements differs\n", name, label_of<C, T>(), n);
            std::exit(1);
        }
        if (expected.empty()) expected = result;
    }
    auto o = operands<V, T>(n);
    // `x = x + d * k` starts each batch from the same x, so that its values
    // stay in range.
    const V start = o->s;
    return bench::Contender(
        name,
        [o] {
            // Operands that may have changed and a result that is read: no
            // contender hoists its work out of the loop.
            bench::escape(o.get());
            compute<C, V, T>(*o);
            bench::escape(o.get());
        },
        [o, start] {
            if constexpr (updates(C)) o->s = start;
        });
}

std::string with_thousands(std::size_t n) {
    std::string digits = std::to_string(n);
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

const std::size_t lengths[] = {3, 10, 100, 1000, 20000, 100000, 2000000};

template <Case C, typename T>
void case_rows(std::vector<std::vector<std::string>>& rows, const char* type,
               const bench::Options& options, std::mt19937& random) {
    std::string label = std::string(label_of<C, T>()) + ", `" + type + "`";
    for (const std::size_t n : lengths) {
        const bool valarray = !is_lazy(C) && n <= 1000;
        const auto all_contenders = [&] {
            std::vector<double> expected;
            std::vector<bench::Contender> all;
            all.push_back(contender<C, numeric_vector::Vector<T>, T>("Vector", n, expected));
            all.push_back(contender<C, EigenVector<T>, T>("Eigen", n, expected));
            if constexpr (!is_lazy(C)) {
                if (valarray)
                    all.push_back(contender<C, std::valarray<T>, T>("valarray", n, expected));
            }
            return all;
        };
        std::vector<bench::Contender> together = all_contenders();
        bench::measure(together, options, random);
        std::vector<double> alone;
        for (bench::Contender& c : all_contenders()) {
            std::vector<bench::Contender> one;
            one.push_back(std::move(c));
            bench::measure(one, options, random);
            alone.push_back(one[0].median());
        }
        const double vector = together[0].median();
        std::vector<std::string> row = {label, with_thousands(n),
                                        bench::fixed(vector / together[1].median(), 2),
                                        bench::fixed(alone[0] / alone[1], 2)};
        // The lazy() table has no valarray columns.
        if (!is_lazy(C)) {
            row.push_back(valarray ? bench::fixed(vector / together[2].median(), 2) : "");
            row.push_back(valarray ? bench::fixed(alone[0] / alone[2], 2) : "");
        }
        row.push_back(bench::fixed(vector * 1e9, 0));
        row.push_back(bench::fixed(alone[0] * 1e9, 0));
        rows.push_back(std::move(row));
        label.clear();
    }
}

// The rows of each case, for int and then for double.
template <Case... Cases>
void typed_rows(std::vector<std::vector<std::string>>& rows, const bench::Options& options,
                std::mt19937& random) {
    ((case_rows<Cases, int>(rows, "int", options, random),
      case_rows<Cases, double>(rows, "double", options, random)),
     ...);
}

// `t = a * 3; s = t + b;` with t and s named, against `t = a * 3;` and
// `s = t + b;` each alone in a loop of its own.
template <typename T>
void step_rows(std::vector<std::vector<std::string>>& rows, const char* type,
               const bench::Options& options, std::mt19937& random) {
    using V = numeric_vector::Vector<T>;
    std::string label = std::string("`t = a * 3; s = t + b;`, `") + type + "`";
    for (const std::size_t n : lengths) {
        auto o = operands<V, T>(n);
        const auto alone = [&](auto call) {
            std::vector<bench::Contender> one;
            one.emplace_back("Vector", call);
            bench::measure(one, options, random);
            return one[0].median();
        };
        const double both = alone([o] {
            o->c = o->a * T(3);
            o->s = o->c + o->b;
            bench::escape(&o->s);
        });
        const double first = alone([o] {
            o->c = o->a * T(3);
            bench::escape(&o->c);
        });
        const double second = alone([o] {
            o->s = o->c + o->b;
            bench::escape(&o->s);
        });
        rows.push_back({label, with_thousands(n), bench::fixed(both / (first + second), 2),
                        bench::fixed(both * 1e9, 0), bench::fixed(first * 1e9, 0),
                        bench::fixed(second * 1e9, 0)});
        label.clear();
    }
}

// A loop over eight vectors of one size against one over eight vectors of
// base + 0..7 elements, as a loop over the lines of a file or the rows of a
// ragged data set meets them, for `s = a * 3 + b` and `y = y + a * 0.5`: each
// call takes the next of the eight.
enum SizedCase { sized_scaled_sum, sized_update };

const char* const sized_labels[] = {"`s = a * 3 + b`", "`y = y + a * 0.5`"};

template <typename V>
struct SizedOperands {
    std::vector<V> a, b;  // b is y in `y = y + a * 0.5`
    V s;
    std::size_t next = 0;
};

template <SizedCase C, typename V>
bench::Contender sized_contender(const char* name, std::size_t base, bool varying) {
    auto o = std::make_shared<SizedOperands<V>>();
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t n = base + (varying ? i : 0);
        o->a.push_back(make<V>(values_of<double>(n, 1)));
        o->b.push_back(make<V>(values_of<double>(n, 2)));
    }
    const std::vector<V> start = o->b;
    return bench::Contender(
        name,
        [o] {
            const std::size_t i = o->next;
            o->next = (i + 1) % 8;
            if constexpr (C == sized_scaled_sum) {
                o->s = o->a[i] * 3.0 + o->b[i];
                bench::escape(&o->s);
            } else {
                o->b[i] = o->b[i] + o->a[i] * 0.5;
                bench::escape(&o->b[i]);
            }
        },
        [o, start] {
            if constexpr (C == sized_update) o->b = start;
        });
}

template <SizedCase C>
void sized_rows(std::vector<std::vector<std::string>>& rows, const bench::Options& options,
                std::mt19937& random) {
    std::string label = std::string(sized_labels[C]) + ", `double`";
    for (const std::size_t base : {20000, 100000, 400000, 2000000}) {
        // One contender at a time beside the others' operands: eight vectors
        // of 2,000,000 doubles each for a and b take 256 MB, within a 32-bit
        // address space four times over.
        const auto make_contender = [base](int k) {
            using NV = numeric_vector::Vector<double>;
            switch (k) {
                case 0:
                    return sized_contender<C, NV>("Vector", base, true);
                case 1:
                    return sized_contender<C, NV>("Vector", base, false);
                case 2:
                    return sized_contender<C, EigenVector<double>>("Eigen", base, true);
                default:
                    return sized_contender<C, EigenVector<double>>("Eigen", base, false);
            }
        };
        std::vector<double> together;
        {
            std::vector<bench::Contender> all;
            for (int k = 0; k < 4; ++k) all.push_back(make_contender(k));
            bench::measure(all, options, random);
            for (const bench::Contender& c : all) together.push_back(c.median());
        }
        std::vector<double> alone;
        for (int k = 0; k < 4; ++k) {
            std::vector<bench::Contender> one;
            one.push_back(make_contender(k));
            bench::measure(one, options, random);
            alone.push_back(one[0].median());
        }
        const auto ratio = [](double lhs, double rhs) { return bench::fixed(lhs / rhs, 2); };
        rows.push_back({label, with_thousands(base) + " + 0..7", ratio(together[0], together[1]),
                        ratio(alone[0], alone[1]), ratio(together[0], together[2]),
                        ratio(alone[0], alone[2]), ratio(together[2], together[3]),
                        ratio(alone[2], alone[3]), bench::fixed(alone[0] * 1e6, 0),
                        bench::fixed(alone[2] * 1e6, 0)});
        label.clear();
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench::Options options = bench::parse_options(argc, argv, usage, "--lazy", false);
    if (options.rounds == 0) options.rounds = 31;
    std::mt19937 random(static_cast<unsigned>(options.seed));
    if (!options.flag) {
        std::vector<std::vector<std::string>> rows = {{"case", "elements", "`Vector` / Eigen",
                                                       "alone", "`Vector` / valarray", "alone",
                                                       "`Vector` ns", "alone"}};
        typed_rows<scaled_sum, three_sum, update>(rows, options, random);
        bench::print_table(options,
                           "Expressions: ratios of median times, below 1 where `Vector` is faster; "
                           "interleaved, then (\"alone\") each contender in a loop of its own",
                           rows);
        std::printf("\n");
    }
    std::vector<std::vector<std::string>> lazy = {
        {"case", "elements", "`Vector` / Eigen", "alone", "`Vector` ns", "alone"}};
    typed_rows<lazy_scaled_sum, lazy_three_sum, lazy_update, lazy_increment, lazy_reduction>(
        lazy, options, random);
    bench::print_table(options,
                       "lazy() expressions against Eigen's into the existing vector (k: 3 for "
                       "`int`, 0.5 for `double`): ratios of median times, below 1 where `Vector` "
                       "is faster; interleaved, then (\"alone\") each contender in a loop of its "
                       "own",
                       lazy);
    if (options.flag) return 0;
    std::vector<std::vector<std::string>> steps = {
        {"case", "elements", "both / steps alone", "both ns", "`t = a * 3` ns", "`s = t + b` ns"}};
    step_rows<int>(steps, "int", options, random);
    step_rows<double>(steps, "double", options, random);
    std::printf("\n");
    bench::print_table(
        options, "Two named steps in one loop against each step alone in a loop of its own", steps);
    std::vector<std::vector<std::string>> sized = {
        {"case", "elements", "`Vector` varying / one size", "alone", "`Vector` / Eigen, varying",
         "alone", "Eigen varying / one size", "alone", "`Vector` varying µs", "Eigen varying µs"}};
    sized_rows<sized_scaled_sum>(sized, options, random);
    sized_rows<sized_update>(sized, options, random);
    std::printf("\n");
    bench::print_table(options,
                       "Eight vectors of base + 0..7 elements in turn against eight of one size, "
                       "each call the next of the eight; \"alone\": each contender in a loop of "
                       "its own",
                       sized);
    return 0;
}
