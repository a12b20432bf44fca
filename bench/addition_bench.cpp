// s = a + b and a += b: numeric_vector::Vector against Eigen and the ceiling,
// a plain loop on plain arrays that the compiler vectorises; and at the
// sizes users have, sums and new vectors against Eigen, std::valarray and
// std::vector.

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
    "Usage: numeric_vector_addition_bench [--rounds N] [--quick] [--seed N] [--sweep]\n"
    "s = a + b and a += b of numeric_vector::Vector against Eigen and a plain loop (the\n"
    "ceiling): ratios of median times as a Markdown table, 201 rounds a case; then at 3 to\n"
    "300 elements against Eigen and std::valarray, and default construction against\n"
    "std::vector, in nanoseconds. With --sweep, double from 1 to 10^7 elements in GB/s\n"
    "instead (51 rounds).\n";

// The ceiling's loops. Blocks of 16 elements have a known count, which GCC
// vectorises even at -O2 (Clang vectorises any loop); `__restrict` tells both
// compilers that the target overlaps no other operand.
template <typename T>
inline void sum_loop(T* __restrict s, const T* a, const T* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        for (std::size_t j = 0; j < 16; ++j) s[i + j] = a[i + j] + b[i + j];
    for (; i < n; ++i) s[i] = a[i] + b[i];
}

template <typename T>
inline void add_loop(T* __restrict a, const T* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        for (std::size_t j = 0; j < 16; ++j) a[i + j] += b[i + j];
    for (; i < n; ++i) a[i] += b[i];
}

template <typename T>
BENCH_AVX2 void sum_avx2(T* s, const T* a, const T* b, std::size_t n) {
    sum_loop(s, a, b, n);
}
template <typename T>
BENCH_AVX2 void add_avx2(T* a, const T* b, std::size_t n) {
    add_loop(a, b, n);
}

// The ceiling's operands: arrays from new[]; a sum's is not filled before the
// sum writes it, as Vector's is not.
template <typename T>
struct Plain {
    explicit Plain(std::size_t size) : n(size), p(new T[size]) {}
    explicit Plain(const std::vector<T>& values) : Plain(values.size()) {
        std::copy(values.begin(), values.end(), p.get());
    }
    const T& operator[](std::size_t i) const { return p[i]; }
    friend Plain operator+(const Plain& a, const Plain& b) {
        Plain s(a.n);
        (bench::avx2 ? sum_avx2<T> : sum_loop<T>)(s.p.get(), a.p.get(), b.p.get(), a.n);
        return s;
    }
    Plain& operator+=(const Plain& b) {
        (bench::avx2 ? add_avx2<T> : add_loop<T>)(p.get(), b.p.get(), n);
        return *this;
    }
    std::size_t n;
    std::unique_ptr<T[]> p;
};

// `a` spans -500..499 and `b` is -1, 0 or 1 (both halved for double): every
// sum is exact, and a billion `a += b` keep `a` within int.
template <typename T>
struct Values {
    explicit Values(std::size_t n) : a(n), b(n), sum(n) {
        const T scale = std::is_integral_v<T> ? 1 : 2;
        for (std::size_t i = 0; i < n; ++i) {
            a[i] = static_cast<T>(static_cast<int>(i % 1000) - 500) / scale;
            b[i] = static_cast<T>(static_cast<int>(i * 7 % 3) - 1) / scale;
            sum[i] = a[i] + b[i];
        }
    }
    std::vector<T> a, b, sum;
};

// A contender for `a += b` (Add) or `s = a + b` on operands of type V,
// checked once. Where two arrays lie relative to each other changes a loop's
// time (a load that matches a pending store in its low 12 bits waits for it:
// up to twice the time at 1,000 doubles), so each contender has several
// copies of its operands, each behind a gap of random size in the heap, and
// takes the next copy every batch: its median holds over layouts.
template <bool Add, typename V, typename T>
void contend(std::vector<bench::Contender>& all, std::string name, const Values<T>& values,
             std::mt19937& random) {
    {
        V a = make<V>(values.a);
        const V b = make<V>(values.b);
        if constexpr (Add) {
            a += b;
        } else {
            a = V(a + b);
        }
        if (!std::equal(values.sum.begin(), values.sum.end(), &a[0])) {
            std::fprintf(stderr, "%s: wrong sum of %zu elements\n", name.c_str(),
                         values.sum.size());
            std::exit(1);
        }
    }
    struct Copies {
        std::vector<std::unique_ptr<char[]>> gaps;
        std::vector<std::pair<V, V>> operands;
        std::size_t next = 0;
    };
    const auto copies = std::make_shared<Copies>();
    const std::size_t bytes = values.a.size() * sizeof(T);
    const std::size_t count = std::clamp<std::size_t>((std::size_t{32} << 20) / bytes, 1, 16);
    copies->operands.reserve(count);
    std::uniform_int_distribution<std::size_t> gap(1, 256);
    for (std::size_t i = 0; i < count; ++i) {
        copies->gaps.push_back(std::make_unique<char[]>(16 * gap(random)));
        V a = make<V>(values.a);
        copies->gaps.push_back(std::make_unique<char[]>(16 * gap(random)));
        copies->operands.emplace_back(std::move(a), make<V>(values.b));
    }
    all.emplace_back(
        std::move(name),
        [copies] {
            auto& [a, b] = copies->operands[copies->next];
            if constexpr (Add) {
                a += b;
                bench::escape(&a);
            } else {
                const V s = a + b;
                bench::escape(&s);
            }
        },
        [copies] { copies->next = (copies->next + 1) % copies->operands.size(); });
}

// Vector, Eigen and the ceiling, in that order.
template <bool Add, typename T>
std::vector<bench::Contender> contenders(std::size_t n, std::mt19937& random) {
    const Values<T> values(n);
    std::vector<bench::Contender> all;
    contend<Add, numeric_vector::Vector<T>>(all, "Vector", values, random);
    contend<Add, EigenVector<T>>(all, "Eigen", values, random);
    contend<Add, Plain<T>>(all, "ceiling", values, random);
    return all;
}

std::string with_thousands(std::size_t n) {
    std::string digits = std::to_string(n);
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

// GB/s of the bytes one call reads and writes: a, b and s (or a twice).
std::string rate(std::size_t n, std::size_t element, double seconds) {
    return bench::fixed(3.0 * static_cast<double>(n * element) / seconds / 1e9, 2);
}

template <bool Add, typename T>
void table_rows(std::vector<std::vector<std::string>>& rows, const char* type,
                const bench::Options& options, std::mt19937& random) {
    std::string label = std::string(Add ? "`a += b`, `" : "`s = a + b`, `") + type + "`";
    for (const std::size_t n : {1000, 100000, 2000000}) {
        std::vector<bench::Contender> all = contenders<Add, T>(n, random);
        bench::measure(all, options, random);
        const double vector = all[0].median();
        rows.push_back({label, with_thousands(n)});
        for (std::size_t c = 1; c < all.size(); ++c)
            rows.back().push_back(bench::fixed(vector / all[c].median(), 2));
        rows.back().push_back(rate(n, sizeof(T), vector));
        label.clear();
    }
}

// Vector's time, then each peer's time and Vector's time over it: one row a
// peer, the case named on the first.
void peer_rows(std::vector<std::vector<std::string>>& rows, const std::string& label,
               const std::vector<bench::Contender>& all) {
    const double vector = all[0].median();
    for (std::size_t c = 1; c < all.size(); ++c) {
        const double peer = all[c].median();
        rows.push_back({c == 1 ? label : "", c == 1 ? bench::fixed(vector * 1e9, 1) : "",
                        all[c].name, bench::fixed(peer * 1e9, 1), bench::fixed(vector / peer, 2)});
    }
}

// At the sizes users have, where the fixed cost of a call outweighs the
// elements: sums against Eigen and std::valarray, each allocating a fresh
// result as Vector does, and a default vector against std::vector's 100 zeros.
template <typename T>
void small_rows(std::vector<std::vector<std::string>>& rows, const char* type,
                const bench::Options& options, std::mt19937& random) {
    const auto sums = [&](auto add) {
        constexpr bool Add = decltype(add)::value;
        for (const std::size_t n : {3, 10, 100, 300}) {
            const Values<T> values(n);
            std::vector<bench::Contender> all;
            contend<Add, numeric_vector::Vector<T>>(all, "Vector", values, random);
            contend<Add, EigenVector<T>>(all, "Eigen", values, random);
            contend<Add, std::valarray<T>>(all, "`std::valarray`", values, random);
            bench::measure(all, options, random);
            peer_rows(rows,
                      std::string(Add ? "`a += b`, `" : "`s = a + b`, `") + type + "`, " +
                          std::to_string(n) + " elements",
                      all);
        }
    };
    sums(std::false_type());
    sums(std::true_type());
    std::vector<bench::Contender> all;
    all.emplace_back("Vector", [] {
        const numeric_vector::Vector<T> vector;
        bench::escape(&vector);
    });
    all.emplace_back(std::string("`std::vector<") + type + ">(100)`", [] {
        const std::vector<T> vector(100);
        bench::escape(vector.data());
    });
    bench::measure(all, options, random);
    peer_rows(rows, std::string("default `Vector<") + type + ">`", all);
}

}  // namespace

int main(int argc, char** argv) {
    bench::Options options = bench::parse_options(argc, argv, usage, "--sweep");
    if (options.rounds == 0) options.rounds = options.flag ? 51 : 201;
    std::mt19937 random(static_cast<unsigned>(options.seed));
    // Every remainder of the loops once; the cases check their own lengths.
    for (std::size_t n = 1; n < 70; ++n) {
        contenders<false, int>(n, random);
        contenders<true, int>(n, random);
        contenders<false, double>(n, random);
        contenders<true, double>(n, random);
    }
    const std::string ceiling = bench::avx2 ? "; the ceiling in AVX2"
                                            : "; the ceiling in the build's ISA";
    std::vector<std::vector<std::string>> rows;
    if (options.flag) {
        rows = {{"elements", "`Vector` `s = a + b`", "Eigen `s = a + b`", "ceiling `s = a + b`",
                 "`Vector` `a += b`", "Eigen `a += b`", "ceiling `a += b`"}};
        for (int step = 0; step <= 35; ++step) {
            const auto n = static_cast<std::size_t>(std::lround(std::pow(10.0, step / 5.0)));
            rows.push_back({with_thousands(n)});
            const auto columns = [&](std::vector<bench::Contender> all) {
                bench::measure(all, options, random);
                for (const bench::Contender& c : all)
                    rows.back().push_back(rate(n, sizeof(double), c.median()));
            };
            columns(contenders<false, double>(n, random));
            columns(contenders<true, double>(n, random));
        }
        bench::print_table(options, "GB/s of `double`, 24 bytes per element" + ceiling, rows);
        return 0;
    }
    rows = {{"case", "elements", "`Vector` / Eigen", "`Vector` / ceiling", "`Vector` GB/s"}};
    table_rows<false, int>(rows, "int", options, random);
    table_rows<true, int>(rows, "int", options, random);
    table_rows<false, double>(rows, "double", options, random);
    table_rows<true, double>(rows, "double", options, random);
    bench::print_table(options,
                       "Ratios of median times, below 1 where `Vector` is faster" + ceiling, rows);
    rows = {{"case", "`Vector` ns", "peer", "peer ns", "`Vector` / peer"}};
    small_rows<int>(rows, "int", options, random);
    small_rows<double>(rows, "double", options, random);
    std::puts("");
    bench::print_table(
        options,
        "Nanoseconds per call (medians) at small sizes, and `Vector`'s time over each peer's",
        rows);
    return 0;
}
