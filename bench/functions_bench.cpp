// valarray's functions on numeric_vector::Vector: abs, sqrt, norm(), argmin()
// and argmax() against Eigen, and every function against a plain loop that
// calls the std:: function for each element into a buffer made beforehand.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// parse_options prints this text for --help and for an argument it does not accept. The 51 rounds
// named here repeat the default that main sets, so the two change together.
const char* const usage =
    "Usage: numeric_vector_functions_bench [--rounds N] [--quick] [--seed N]\n"
    "abs, sqrt, norm(), argmin() and argmax() of numeric_vector::Vector against Eigen, and\n"
    "those and exp, log, log10, pow, atan2, sin, cos, tan, asin, acos, atan, sinh, cosh and\n"
    "tanh against a plain loop over the std:: function: ratios of median times as a\n"
    "Markdown table, 51 rounds a case.\n";

using numeric_vector::Vector;

// Which values a function takes: within its domain, and away from where
// the C library's slow paths lie.
enum class Domain { any, positive, unit };

// One case: a label, its domain, and the same operation three ways. A null
// Eigen form has no Eigen contender.
template <typename T>
struct Function {
    // rows_of reads the label as well as printing it: a backtick followed by `a.` marks a
    // reduction, whose result is one element. A new reduction needs a label of that form, and an
    // elementwise function must not have one.
    const char* label;
    Domain domain;
    // The three forms share one signature so that rows_of can treat them alike; a function of one
    // operand ignores the second. As plain function pointers they take only lambdas without
    // captures.
    Vector<T> (*vector)(const Vector<T>&, const Vector<T>&);
    // Writes into the caller's buffer: n elements, or just the first for a reduction. The other
    // two forms return a new vector instead.
    void (*plain)(T*, const T*, const T*, std::size_t);
    EigenVector<T> (*eigen)(const EigenVector<T>&, const EigenVector<T>&);
};

// The reductions, whose one result goes into a vector of one element.
template <typename T>
Vector<T> one(T value) {
    return Vector<T>{value};
}
template <typename T>
EigenVector<T> eigen_one(T value) {
    // In parentheses, 1 is the size and not a value, so the element is unset until the next line
    // writes it.
    EigenVector<T> result(1);
    result[0] = value;
    return result;
}

// The strict comparison keeps the first of equal minima: {3, 1, 1} gives 1. The index is stored as
// a T, which is exact for double and int at the lengths used here.
template <typename T>
void plain_argmin(T* result, const T* a, const T* /*b*/, std::size_t n) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (a[i] < a[best]) best = i;
    result[0] = static_cast<T>(best);
}
// Mirrors plain_argmin with the operands swapped, so the first of equal maxima wins here too: {5,
// 7, 7} gives 1.
template <typename T>
void plain_argmax(T* result, const T* a, const T* /*b*/, std::size_t n) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (a[best] < a[i]) best = i;
    result[0] = static_cast<T>(best);
}
// Adds the squares from left to right without scaling: {3, 4} gives 9 + 16 = 25, then 5. With
// values in [-4, 4), 100,000 elements sum to at most 1,600,000, far from overflow.
template <typename T>
void plain_norm(T* result, const T* a, const T* /*b*/, std::size_t n) {
    T sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += a[i] * a[i];
    result[0] = std::sqrt(sum);
}

// clang-format off
#define BENCH_UNARY(name, domain, eigen)                                                     \
    Function<T>{"`" #name "(a)`", domain,                                                  \
                [](const Vector<T>& a, const Vector<T>&) { return name(a); },              \
                [](T* s, const T* a, const T*, std::size_t n) {                            \
                    for (std::size_t i = 0; i < n; ++i) s[i] = std::name(a[i]);            \
                },                                                                         \
                eigen}
// clang-format on

// Integers have abs, argmin() and argmax(), the first three rows here.
template <typename T>
std::vector<Function<T>> functions() {
    using E = EigenVector<T>;
    std::vector<Function<T>> all = {
        BENCH_UNARY(abs, Domain::any, [](const E& a, const E&) { return E(a.cwiseAbs()); }),
        Function<T>{"`a.argmin()`", Domain::any,
                    [](const Vector<T>& a, const Vector<T>&) { return one(T(a.argmin())); },
                    plain_argmin<T>,
                    [](const E& a, const E&) {
                        Eigen::Index i = 0;
                        // The return value, the minimum itself, is dropped; the index written
                        // through the pointer is what gets compared with the other contenders'
                        // results.
                        a.minCoeff(&i);
                        return eigen_one(T(i));
                    }},
        Function<T>{"`a.argmax()`", Domain::any,
                    [](const Vector<T>& a, const Vector<T>&) { return one(T(a.argmax())); },
                    plain_argmax<T>,
                    [](const E& a, const E&) {
                        Eigen::Index i = 0;
                        a.maxCoeff(&i);
                        return eigen_one(T(i));
                    }},
    };
    // For integers this branch is discarded at compile time, so norm() and the floating-point
    // functions are not instantiated for them.
    if constexpr (std::is_floating_point_v<T>)
        all.insert(
            all.end(),
            {
                BENCH_UNARY(sqrt, Domain::positive,
                            [](const E& a, const E&) { return E(a.cwiseSqrt()); }),
                Function<T>{"`a.norm()`", Domain::any,
                            [](const Vector<T>& a, const Vector<T>&) { return one(a.norm()); },
                            plain_norm<T>,
                            [](const E& a, const E&) { return eigen_one(a.norm()); }},
                BENCH_UNARY(exp, Domain::any, nullptr),
                BENCH_UNARY(log, Domain::positive, nullptr),
                BENCH_UNARY(log10, Domain::positive, nullptr),
                Function<T>{"`pow(a, b)`", Domain::positive,
                            [](const Vector<T>& a, const Vector<T>& b) { return pow(a, b); },
                            [](T* s, const T* a, const T* b, std::size_t n) {
                                // Both operands come from [0.01, 8), so no base is negative, which
                                // would give NaN for a fractional exponent, and no result exceeds
                                // 8 to the power 8, or 16,777,216.
                                for (std::size_t i = 0; i < n; ++i) s[i] = std::pow(a[i], b[i]);
                            },
                            nullptr},
                Function<T>{"`pow(a, 2.5)`", Domain::positive,
                            [](const Vector<T>& a, const Vector<T>&) { return pow(a, T(2.5)); },
                            [](T* s, const T* a, const T*, std::size_t n) {
                                for (std::size_t i = 0; i < n; ++i) s[i] = std::pow(a[i], T(2.5));
                            },
                            nullptr},
                Function<T>{"`atan2(a, b)`", Domain::any,
                            [](const Vector<T>& a, const Vector<T>& b) { return atan2(a, b); },
                            [](T* s, const T* a, const T* b, std::size_t n) {
                                // The operands may have either sign, so the results cover all four
                                // quadrants.
                                for (std::size_t i = 0; i < n; ++i) s[i] = std::atan2(a[i], b[i]);
                            },
                            nullptr},
                BENCH_UNARY(sin, Domain::any, nullptr),
                BENCH_UNARY(cos, Domain::any, nullptr),
                BENCH_UNARY(tan, Domain::any, nullptr),
                BENCH_UNARY(asin, Domain::unit, nullptr),
                BENCH_UNARY(acos, Domain::unit, nullptr),
                BENCH_UNARY(atan, Domain::any, nullptr),
                BENCH_UNARY(sinh, Domain::any, nullptr),
                BENCH_UNARY(cosh, Domain::any, nullptr),
                BENCH_UNARY(tanh, Domain::any, nullptr),
            });
    return all;
}

#undef BENCH_UNARY

// Pseudo-random values of the domain: any in [-4, 4), positive in
// [0.01, 8), unit in [-1, 1); integers in [-1000, 1000].
template <typename T>
std::vector<T> values_of(Domain domain, std::size_t n, std::mt19937& random) {
    // The bounds matter only to the floating-point branch below. For an integer T, 0.01 would
    // become 0, but that branch ignores both bounds.
    const T low = domain == Domain::any ? T(-4) : domain == Domain::unit ? T(-1) : T(0.01);
    const T high = domain == Domain::positive ? T(8) : domain == Domain::unit ? T(1) : T(4);
    std::vector<T> values(n);
    if constexpr (std::is_integral_v<T>) {
        // Both ends are included, giving 2,001 possible values. An array of 100,000 therefore
        // holds many duplicates, so the contenders' argmin and argmax must break ties alike to
        // pass the checks in rows_of.
        std::uniform_int_distribution<T> distribution(-1000, 1000);
        for (T& value : values) value = distribution(random);
    } else {
        std::uniform_real_distribution<T> distribution(low, high);
        for (T& value : values) value = distribution(random);
    }
    return values;
}

template <typename T>
Vector<T> make_vector(const std::vector<T>& values) {
    Vector<T> vector;
    vector.allocate(static_cast<int>(values.size()));
    for (const T value : values) vector.append(value);
    return vector;
}

template <typename T>
EigenVector<T> make_eigen(const std::vector<T>& values) {
    // The Map only views the array; converting it to the return type copies the elements, so the
    // result does not depend on `values` afterwards.
    return Eigen::Map<const EigenVector<T>>(values.data(),
                                            static_cast<Eigen::Index>(values.size()));
}

// The results agree to a few units in the last place (Eigen's norm() adds in
// another order), and exactly for the indexes and the plain loop's elements.
template <typename T>
bool agree(const std::vector<T>& result, const std::vector<T>& expected, T tolerance) {
    // Sizes are compared first because the loop indexes both arrays by the length of `result`.
    if (result.size() != expected.size()) return false;
    // The tolerance is relative: with 1e-12, an expected 200 allows a difference of 2e-10, and an
    // expected 0 allows none. Negating `<=` rather than writing `>` makes a NaN count as a
    // disagreement.
    for (std::size_t i = 0; i < result.size(); ++i)
        if (!(std::abs(result[i] - expected[i]) <= tolerance * std::abs(expected[i]))) return false;
    return true;
}

// Several copies of the operands behind gaps of random size, the next copy
// every batch, as the other benchmarks have, so that a median holds over
// layouts.
template <typename Operands>
std::shared_ptr<std::pair<std::vector<Operands>, std::size_t>> copies_of(
    std::size_t bytes, std::mt19937& random, const std::function<Operands()>& make,
    std::vector<std::unique_ptr<char[]>>& gaps) {
    // The second member starts at 0 and is the index of the copy in use. Sharing the pair by
    // pointer lets a contender's `prepare` advance the index that its `call` reads; separate
    // copies would leave the call on one layout.
    auto copies = std::make_shared<std::pair<std::vector<Operands>, std::size_t>>();
    // Up to 32 MiB by the caller's `bytes`, but between 1 and 16 copies: 800,000 bytes would allow
    // 41 and is cut to 16, while 4 MiB would give 8. `bytes` must not be zero. The callers pass
    // the size of one operand, so a pair takes twice that.
    const std::size_t count = std::clamp<std::size_t>((std::size_t{32} << 20) / bytes, 1, 16);
    std::uniform_int_distribution<std::size_t> gap(1, 256);
    for (std::size_t i = 0; i < count; ++i) {
        // A gap is 16 to 4,096 bytes in steps of 16. It is kept in `gaps` because a block freed at
        // once could be reused for the next copy, undoing the shift.
        gaps.push_back(std::make_unique<char[]>(16 * gap(random)));
        copies->first.push_back(make());
    }
    return copies;
}

std::string with_thousands(std::size_t n) {
    std::string digits = std::to_string(n);
    // Works from the right, so an inserted comma does not move the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. The index is signed because fewer than three digits
    // make it negative, which ends the loop at once.
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

const std::size_t lengths[] = {1000, 100000};

template <typename T>
void rows_of(std::vector<std::vector<std::string>>& rows, const char* type,
             const bench::Options& options, std::mt19937& random) {
    for (const Function<T>& function : functions<T>()) {
        std::string label = std::string(function.label) + ", `" + type + "`";
        for (const std::size_t n : lengths) {
            // The same generator also feeds the gaps and the shuffles in measure, so the values of
            // later rows depend on the number of rounds as well as on the seed.
            const std::vector<T> a = values_of<T>(function.domain, n, random);
            const std::vector<T> b = values_of<T>(function.domain, n, random);
            const bool reduction = function.label[1] == 'a' && function.label[2] == '.';
            std::vector<T> plainResult(reduction ? 1 : n);
            // This untimed result is the reference that both the Vector and the Eigen results are
            // checked against.
            function.plain(plainResult.data(), a.data(), b.data(), n);
            const Vector<T> vectorResult = function.vector(make_vector(a), make_vector(b));
            const std::vector<T> vectorElements(vectorResult.begin(), vectorResult.end());
            // For double, a reduction may differ by 1e-12 of its value, which for an index up to
            // 99,999 is far below 1 and so still demands equality. For int the cast makes it 0.
            const T tolerance = reduction ? T(1e-12) : T(0);
            if (!agree(vectorElements, plainResult,
                       std::is_same_v<T, float> ? T(1e-5) : tolerance)) {
                std::fprintf(stderr, "%s of %zu elements differs from the plain loop's\n",
                             function.label, n);
                // Stops before this case is timed. Since main prints the table at the end, rows
                // already measured are lost too.
                std::exit(1);
            }
            std::vector<std::unique_ptr<char[]>> gaps;
            // The order is fixed, as the ratios below read it by position: Vector at 0, the plain
            // loop at 1 and Eigen, if present, at 2.
            std::vector<bench::Contender> all;
            {
                using Operands = std::pair<Vector<T>, Vector<T>>;
                auto copies = copies_of<Operands>(
                    n * sizeof(T), random, [&] { return Operands(make_vector(a), make_vector(b)); },
                    gaps);
                const auto call = function.vector;
                all.emplace_back(
                    "Vector",
                    [copies, call] {
                        // The index changes only in `prepare`, between batches, so all calls of a
                        // batch use the same copy.
                        const auto& [x, y] = copies->first[copies->second];
                        // The result is created and destroyed inside the timed call, so its
                        // storage is part of the cost, as it is for Eigen. The plain loop writes
                        // to one buffer made in advance.
                        const Vector<T> result = call(x, y);
                        bench::escape(result.data());
                    },
                    [copies] { copies->second = (copies->second + 1) % copies->first.size(); });
            }
            {
                using Operands = std::pair<std::vector<T>, std::vector<T>>;
                auto copies = copies_of<Operands>(
                    n * sizeof(T), random, [&] { return Operands(a, b); }, gaps);
                // Always n elements, though a reduction writes only the first.
                auto result = std::make_shared<std::vector<T>>(n);
                const auto call = function.plain;
                all.emplace_back(
                    "plain loop",
                    [copies, call, result, n] {
                        const auto& [x, y] = copies->first[copies->second];
                        call(result->data(), x.data(), y.data(), n);
                        bench::escape(result->data());
                    },
                    [copies] { copies->second = (copies->second + 1) % copies->first.size(); });
            }
            // Without an Eigen form the case has two contenders, and the Eigen column stays empty.
            if (function.eigen != nullptr) {
                const auto call = function.eigen;
                const EigenVector<T> eigenResult = call(make_eigen(a), make_eigen(b));
                std::vector<T> eigenElements(eigenResult.data(),
                                             eigenResult.data() + eigenResult.size());
                if (!agree(eigenElements, plainResult,
                           std::is_same_v<T, float> ? T(1e-5) : tolerance)) {
                    std::fprintf(stderr, "%s of %zu elements differs from Eigen's\n",
                                 function.label, n);
                    std::exit(1);
                }
                using Operands = std::pair<EigenVector<T>, EigenVector<T>>;
                auto copies = copies_of<Operands>(
                    n * sizeof(T), random, [&] { return Operands(make_eigen(a), make_eigen(b)); },
                    gaps);
                all.emplace_back(
                    "Eigen",
                    [copies, call] {
                        const auto& [x, y] = copies->first[copies->second];
                        const EigenVector<T> result = call(x, y);
                        bench::escape(result.data());
                    },
                    [copies] { copies->second = (copies->second + 1) % copies->first.size(); });
            }
            // measure shuffles pointers to the contenders and not the vector itself, so the
            // positions still hold afterwards.
            bench::measure(all, options, random);
            const double vector = all[0].median();
            // Medians are in seconds per call: 2e-6 for Vector against 4e-6 for the plain loop
            // prints 0.50 and 2000 ns.
            rows.push_back({label, with_thousands(n),
                            all.size() > 2 ? bench::fixed(vector / all[2].median(), 2) : "",
                            bench::fixed(vector / all[1].median(), 2),
                            bench::fixed(vector * 1e9, 0)});
            // Only the first length of a function shows its label; the next row's cell is left
            // blank.
            label.clear();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The default heap setting is kept because Vector and Eigen allocate a result on every call.
    // With glibc, large results then reuse heap blocks instead of being mapped anew each time.
    bench::Options options = bench::parse_options(argc, argv, usage);
    // Zero means that no count was given; --quick has already set 3 by now, so it is not
    // overridden.
    if (options.rounds == 0) options.rounds = 51;
    std::mt19937 random(static_cast<unsigned>(options.seed));
    std::vector<std::vector<std::string>> rows = {
        {"case", "elements", "`Vector` / Eigen", "`Vector` / plain loop", "`Vector` ns"}};
    rows_of<double>(rows, "double", options, random);
    rows_of<int>(rows, "int", options, random);
    // This only labels the table; it does not choose which loops run.
    const char* const kernels = bench::avx2 ? "; AVX2 at run time" : "; no AVX2 on this processor";
    bench::print_table(
        options, std::string("Ratios of median times, below 1 where `Vector` is faster") + kernels,
        rows);
    return 0;
}
