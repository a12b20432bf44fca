// The arithmetic beyond addition: numeric_vector::Vector against Eigen, and
// for the sums and dot products of double against a plain AVX2 loop with
// four accumulators.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include <numeric_vector>

#include "contenders.hpp"
#include "harness.hpp"

namespace {

using bench::EigenVector;
using bench::make;

const char* const usage =
    "Usage: numeric_vector_arithmetic_bench [--rounds N] [--quick] [--seed N]\n"
    "s = a - b, a * b, a / b, a * 3, a *= s, sum(), dot() and max() of numeric_vector::Vector\n"
    "against Eigen, and sum() and dot() of double against a plain AVX2 loop: ratios of\n"
    "median times as a Markdown table, 101 rounds a case.\n";

// The values index `labels`, so both lists must keep the same order. `max` must stay last, because
// main() derives the number of operations from it.
enum Operation { subtract, multiply, divide, scale, scale_in_place, sum, dot, max };

const char* const labels[] = {"`s = a - b`", "`s = a * b`", "`s = a / b`", "`s = a * 3`",
                              "`a *= s`",    "`a.sum()`",   "`dot(a, b)`", "`(a.max)()`"};

// The reference for sum() and dot() of double: four registers of partial
// sums, the plainest loop that keeps four additions in flight. No contender
// of the other operations.
struct Plain {
    explicit Plain(const std::vector<double>& values) : elements(values) {}
    std::vector<double> elements;
};

#if BENCH_HAS_AVX2
// Adds up a[i], or a[i] * b[i] if `products` is set; without it `b` is never read. The additions
// run in a different order from a left-to-right loop, so the last bits of the total may differ.
BENCH_AVX2 double plain_reduce(const double* a, const double* b, std::size_t n, bool products) {
    __m256d sum0 = _mm256_setzero_pd();
    __m256d sum1 = sum0;
    __m256d sum2 = sum0;
    __m256d sum3 = sum0;
    // A lambda is a function of its own, so it has to carry BENCH_AVX2 itself to use the
    // intrinsics.
    const auto term = [=](std::size_t at) BENCH_AVX2 {
        // Unaligned loads, since a std::vector<double> does not promise a 32-byte boundary.
        const __m256d x = _mm256_loadu_pd(a + at);
        return products ? _mm256_mul_pd(x, _mm256_loadu_pd(b + at)) : x;
    };
    std::size_t i = 0;
    // Each step takes four registers of four doubles. The four sums do not depend on each other,
    // so an addition need not wait for the previous one. With n = 100, six steps cover 96 elements
    // and the scalar loop below adds the last four.
    for (; i + 16 <= n; i += 16) {
        sum0 = _mm256_add_pd(sum0, term(i));
        sum1 = _mm256_add_pd(sum1, term(i + 4));
        sum2 = _mm256_add_pd(sum2, term(i + 8));
        sum3 = _mm256_add_pd(sum3, term(i + 12));
    }
    // Folds sixteen partial sums into one: four registers into one, its upper half onto its lower
    // half, then the second of the two remaining lanes onto the first.
    const __m256d sums = _mm256_add_pd(_mm256_add_pd(sum0, sum1), _mm256_add_pd(sum2, sum3));
    const __m128d half = _mm_add_pd(_mm256_castpd256_pd128(sums), _mm256_extractf128_pd(sums, 1));
    double total = _mm_cvtsd_f64(_mm_add_sd(half, _mm_unpackhi_pd(half, half)));
    for (; i < n; ++i) total += products ? a[i] * b[i] : a[i];
    return total;
}
#else
double plain_reduce(const double* a, const double* b, std::size_t n, bool products) {
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) total += products ? a[i] * b[i] : a[i];
    return total;
}
#endif

// decltype(auto) lets one function return new vectors and scalars by value but the in-place result
// by reference.
template <Operation Op, typename T>
decltype(auto) compute(numeric_vector::Vector<T>& a, const numeric_vector::Vector<T>& b, T s) {
    if constexpr (Op == subtract) {
        return a - b;
    } else if constexpr (Op == multiply) {
        return a * b;
    } else if constexpr (Op == divide) {
        return a / b;
    } else if constexpr (Op == scale) {
        return a * T(3);
    } else if constexpr (Op == scale_in_place) {
        a *= s;
        // The parentheses make the deduced type a reference; a plain `return a;` would copy the
        // vector and add that copy to the measured time.
        return (a);
    } else if constexpr (Op == sum) {
        return a.sum();
    } else if constexpr (Op == dot) {
        return numeric_vector::dot(a, b);
    } else {
        // The parentheses keep a function-like macro named max, as some platform headers define,
        // from expanding here.
        return (a.max)();
    }
}

// Eigen's operators return lazy expressions. Building an EigenVector<T> from them forces the
// evaluation inside this call and leaves nothing that refers to temporaries.
template <Operation Op, typename T>
decltype(auto) compute(EigenVector<T>& a, const EigenVector<T>& b, T s) {
    if constexpr (Op == subtract) {
        return EigenVector<T>(a - b);
    } else if constexpr (Op == multiply) {
        // `*` on Eigen matrices is the matrix product, so the element-wise product and quotient
        // need the cwise functions.
        return EigenVector<T>(a.cwiseProduct(b));
    } else if constexpr (Op == divide) {
        return EigenVector<T>(a.cwiseQuotient(b));
    } else if constexpr (Op == scale) {
        return EigenVector<T>(a * T(3));
    } else if constexpr (Op == scale_in_place) {
        a *= s;
        return (a);
    } else if constexpr (Op == sum) {
        return a.sum();
    } else if constexpr (Op == dot) {
        return a.dot(b);
    } else {
        return a.maxCoeff();
    }
}

// Meant for `sum` and `dot` alone: any other operation would silently be computed as a sum.
template <Operation Op, typename T>
double compute(Plain& a, const Plain& b, T /*s*/) {
    return plain_reduce(a.elements.data(), b.elements.data(), a.elements.size(), Op == dot);
}

// Brings scalars and vectors of either library into one form for comparison; a scalar becomes a
// single element. An int converts to double exactly, so int results can still be compared for
// equality.
template <typename R>
std::vector<double> elements_of(const R& result) {
    if constexpr (std::is_arithmetic_v<R>) {
        return {static_cast<double>(result)};
    } else {
        std::vector<double> elements;
        for (Eigen::Index i = 0; i < static_cast<Eigen::Index>(result.size()); ++i)
            elements.push_back(static_cast<double>(result[static_cast<int>(i)]));
        return elements;
    }
}

// `a` spans -500..499 and `b` is 1..7 or -1..-7 (halved for double): no
// zero divisor, no denormal, and `a *= s` with s = -1 keeps `a` as it is in
// magnitude.
template <typename T>
struct Values {
    explicit Values(std::size_t n) : a(n), b(n) {
        const T scale = std::is_integral_v<T> ? 1 : 2;
        for (std::size_t i = 0; i < n; ++i) {
            // 37 and 1000 share no factor, so 1000 consecutive elements take every value once, in
            // scattered order. i = 27 gives 999 - 500 = 499, the largest, which is thus present at
            // every length used here.
            a[i] = static_cast<T>(static_cast<int>(i * 37 % 1000) - 500) / scale;
            const int magnitude = static_cast<int>(i % 7) + 1;
            // The signs alternate while the magnitudes repeat every 7, so 14 consecutive elements
            // hold each of 1..7 and -1..-7 once: 1, -2, 3, -4, 5, -6, 7, -1, 2 and so on.
            b[i] = static_cast<T>(i % 2 == 0 ? magnitude : -magnitude) / scale;
        }
    }
    std::vector<T> a, b;
    T s = T(-1);
};

// A contender on operands of type V, whose one untimed result is checked
// against the first contender's (`expected`, empty for the first). Each has
// several copies of its operands behind gaps of random size in the heap and
// takes the next copy every batch, as the addition benchmark does, so that
// its median holds over layouts.
template <Operation Op, typename V, typename T>
void contend(std::vector<bench::Contender>& all, std::string name, const Values<T>& values,
             std::vector<double>& expected, std::mt19937& random) {
    {
        // These operands are separate from the timed copies, since an in-place operation changes
        // `a`.
        V a = make<V>(values.a);
        const V b = make<V>(values.b);
        const std::vector<double> result = elements_of(compute<Op>(a, b, values.s));
        // Sums and dot products of double may round differently in another
        // order; nothing else may differ.
        const double tolerance = std::is_floating_point_v<T> && (Op == sum || Op == dot) ? 1e-9 : 0;
        // The sizes are compared first, so that the loop never reads past the end of `expected`.
        // The tolerance is relative: an expected 2000 allows a difference of 2e-6, while a
        // tolerance of 0 demands equality. A NaN fails in either case.
        bool agree = expected.empty() || result.size() == expected.size();
        for (std::size_t i = 0; agree && !expected.empty() && i < result.size(); ++i)
            agree = std::abs(result[i] - expected[i]) <= tolerance * std::abs(expected[i]);
        if (!agree) {
            std::fprintf(stderr, "%s: %s of %zu elements differs\n", name.c_str(), labels[Op],
                         values.a.size());
            // The table is printed only at the end of main(), so a mismatch ends the run without
            // one.
            std::exit(1);
        }
        if (expected.empty()) expected = result;
    }
    // `gaps` is never read; it keeps the spacer blocks allocated as long as the operands they
    // separate.
    struct Copies {
        std::vector<std::unique_ptr<char[]>> gaps;
        std::vector<std::pair<V, V>> operands;
        std::size_t next = 0;
    };
    // Shared because both closures below outlive this call and must see the same `next`.
    const auto copies = std::make_shared<Copies>();
    const std::size_t bytes = values.a.size() * sizeof(T);
    // As many copies as fit in 32 MiB, but 1 to 16. 100,000 doubles take 800,000 bytes, which
    // gives 41, cut to 16; 5,000,000 would give 0, raised to 1. `bytes` is a divisor, so the
    // vectors must not be empty.
    const std::size_t count = std::clamp<std::size_t>((std::size_t{32} << 20) / bytes, 1, 16);
    // Multiplied by 16 below: gaps of 16 to 4096 bytes, which spread the offsets over a whole 4
    // KiB page.
    std::uniform_int_distribution<std::size_t> gap(1, 256);
    for (std::size_t i = 0; i < count; ++i) {
        copies->gaps.push_back(std::make_unique<char[]>(16 * gap(random)));
        V a = make<V>(values.a);
        copies->gaps.push_back(std::make_unique<char[]>(16 * gap(random)));
        copies->operands.emplace_back(std::move(a), make<V>(values.b));
    }
    const T s = values.s;
    all.emplace_back(
        std::move(name),
        [copies, s] {
            auto& [a, b] = copies->operands[copies->next];
            // A reference to the stored `a` for the in-place operation, otherwise an object that
            // is destroyed when this call ends.
            decltype(auto) result = compute<Op>(a, b, s);
            bench::escape(&result);
        },
        [copies] { copies->next = (copies->next + 1) % copies->operands.size(); });
}

std::string with_thousands(std::size_t n) {
    std::string digits = std::to_string(n);
    // Works from the right, so an insertion does not shift the positions still to come: 100000
    // gets its comma at 3 and the loop stops at 0. The index is signed because fewer than three
    // digits make it negative.
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

const std::size_t lengths[] = {100, 1000, 100000};

template <Operation Op, typename T>
void rows_of(std::vector<std::vector<std::string>>& rows, const char* type,
             const bench::Options& options, std::mt19937& random) {
    std::string label = std::string(labels[Op]) + ", `" + type + "`";
    for (const std::size_t n : lengths) {
        const Values<T> values(n);
        // Fresh for each length: the first contender fills it and the others are held against it.
        std::vector<double> expected;
        std::vector<bench::Contender> all;
        contend<Op, numeric_vector::Vector<T>>(all, "Vector", values, expected, random);
        contend<Op, EigenVector<T>>(all, "Eigen", values, expected, random);
        // Decides at compile time whether all[2] exists; the row below tests it again before
        // reading that entry.
        constexpr bool reference = std::is_same_v<T, double> && (Op == sum || Op == dot);
        if constexpr (reference) contend<Op, Plain>(all, "AVX2 loop", values, expected, random);
        bench::measure(all, options, random);
        const double vector = all[0].median();
        rows.push_back({label, with_thousands(n), bench::fixed(vector / all[1].median(), 2),
                        reference ? bench::fixed(vector / all[2].median(), 2) : "",
                        bench::fixed(vector * 1e9, 0)});
        // Only the first row of an operation shows its name.
        label.clear();
    }
}

// The fold over the comma operator runs left to right, so the rows follow the order of the
// enumerators.
template <typename T, int... Ops>
void type_rows(std::vector<std::vector<std::string>>& rows, const char* type,
               const bench::Options& options, std::mt19937& random,
               std::integer_sequence<int, Ops...> /*operations*/) {
    (rows_of<static_cast<Operation>(Ops), T>(rows, type, options, random), ...);
}

}  // namespace

int main(int argc, char** argv) {
    bench::Options options = bench::parse_options(argc, argv, usage);
    if (options.rounds == 0) options.rounds = 101;
    // One generator serves all cases, so adding or moving a case can change the heap gaps of those
    // after it.
    std::mt19937 random(static_cast<unsigned>(options.seed));
    std::vector<std::vector<std::string>> rows = {
        {"case", "elements", "`Vector` / Eigen", "`Vector` / AVX2 loop", "`Vector` ns"}};
    const auto operations = std::make_integer_sequence<int, max + 1>();
    type_rows<int>(rows, "int", options, random, operations);
    type_rows<double>(rows, "double", options, random, operations);
    const char* const kernels = bench::avx2 ? "; AVX2 at run time" : "; no AVX2 on this processor";
    bench::print_table(
        options, std::string("Ratios of median times, below 1 where `Vector` is faster") + kernels,
        rows);
    return 0;
}
