// Element-wise addition against what a C++ user would pick instead:
// std::valarray (the baseline), a plain loop over std::vector, and Eigen.

#include <cstddef>
#include <string>
#include <valarray>
#include <vector>

#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include <numeric_vector>

#include "ratio_reporter.hpp"

namespace {

using numeric_vector::Vector;

template <typename T>
std::vector<T> sample(std::size_t n, int salt) {
    std::vector<T> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<T>(static_cast<int>(i % 1000) - salt) / T(2);
    return values;
}

template <typename T>
struct Operands {
    explicit Operands(std::size_t n) : a(sample<T>(n, 300)), b(sample<T>(n, 700)) {}
    std::vector<T> a;
    std::vector<T> b;
};

template <typename T>
Vector<T> to_vector(const std::vector<T>& values) {
    Vector<T> vector;
    vector.allocate(static_cast<int>(values.size()));
    for (const T& value : values) vector.append(value);
    return vector;
}

template <typename T>
using EigenVector = Eigen::Matrix<T, Eigen::Dynamic, 1>;

template <typename T>
EigenVector<T> to_eigen(const std::vector<T>& values) {
    return Eigen::Map<const EigenVector<T>>(values.data(), static_cast<Eigen::Index>(values.size()));
}

template <typename T>
std::valarray<T> to_valarray(const std::vector<T>& values) {
    return std::valarray<T>(values.data(), values.size());
}

void count_bytes(benchmark::State& state, std::size_t n, std::size_t elementSize) {
    // Two operands read, one result written.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n * elementSize * 3));
}

// s = a + b, into a new object.
template <typename T>
void sum_vector(benchmark::State& state, std::size_t n) {
    const Operands<T> in(n);
    const Vector<T> a = to_vector(in.a), b = to_vector(in.b);
    for (auto _ : state) {
        Vector<T> s = a + b;
        benchmark::DoNotOptimize(&s[0]);
        benchmark::ClobberMemory();
    }
    count_bytes(state, n, sizeof(T));
}

template <typename T>
void sum_valarray(benchmark::State& state, std::size_t n) {
    const Operands<T> in(n);
    const std::valarray<T> a = to_valarray(in.a), b = to_valarray(in.b);
    for (auto _ : state) {
        std::valarray<T> s = a + b;
        benchmark::DoNotOptimize(&s[0]);
        benchmark::ClobberMemory();
    }
    count_bytes(state, n, sizeof(T));
}

template <typename T>
void sum_std_vector(benchmark::State& state, std::size_t n) {
    const Operands<T> in(n);
    for (auto _ : state) {
        std::vector<T> s(n);
        for (std::size_t i = 0; i < n; ++i) s[i] = in.a[i] + in.b[i];
        benchmark::DoNotOptimize(s.data());
        benchmark::ClobberMemory();
    }
    count_bytes(state, n, sizeof(T));
}

template <typename T>
void sum_eigen(benchmark::State& state, std::size_t n) {
    const Operands<T> in(n);
    const EigenVector<T> a = to_eigen(in.a), b = to_eigen(in.b);
    for (auto _ : state) {
        EigenVector<T> s = a + b;
        benchmark::DoNotOptimize(s.data());
        benchmark::ClobberMemory();
    }
    count_bytes(state, n, sizeof(T));
}

// a += b.
template <typename T>
void add_vector(benchmark::State& state, std::size_t n) {
    const Operands<T> in(n);
    Vector<T> a = to_vector(in.a);
    const Vector<T> b = to_vector(in.b);
    for (auto _ : state) {
        a += b;
        benchmark::DoNotOptimize(&a[0]);
        benchmark::ClobberMemory();
    }
    count_bytes(state, n, sizeof(T));
}

template <typename T>
void add_valarray(benchmark::State& state, std::size_t n) {
    const Operands<T> in(n);
    std::valarray<T> a = to_valarray(in.a);
    const std::valarray<T> b = to_valarray(in.b);
    for (auto _ : state) {
        a += b;
        benchmark::DoNotOptimize(&a[0]);
        benchmark::ClobberMemory();
    }
    count_bytes(state, n, sizeof(T));
}

template <typename T>
void add_std_vector(benchmark::State& state, std::size_t n) {
    Operands<T> in(n);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) in.a[i] += in.b[i];
        benchmark::DoNotOptimize(in.a.data());
        benchmark::ClobberMemory();
    }
    count_bytes(state, n, sizeof(T));
}

template <typename T>
void add_eigen(benchmark::State& state, std::size_t n) {
    const Operands<T> in(n);
    EigenVector<T> a = to_eigen(in.a);
    const EigenVector<T> b = to_eigen(in.b);
    for (auto _ : state) {
        a += b;
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    count_bytes(state, n, sizeof(T));
}

// c = a + b, into an existing object.
template <typename T>
void assign_vector(benchmark::State& state, std::size_t n) {
    const Operands<T> in(n);
    const Vector<T> a = to_vector(in.a), b = to_vector(in.b);
    Vector<T> c = a + b;
    for (auto _ : state) {
        c = a + b;
        benchmark::DoNotOptimize(&c[0]);
        benchmark::ClobberMemory();
    }
    count_bytes(state, n, sizeof(T));
}

template <typename T>
void assign_valarray(benchmark::State& state, std::size_t n) {
    const Operands<T> in(n);
    const std::valarray<T> a = to_valarray(in.a), b = to_valarray(in.b);
    std::valarray<T> c(n);
    for (auto _ : state) {
        c = a + b;
        benchmark::DoNotOptimize(&c[0]);
        benchmark::ClobberMemory();
    }
    count_bytes(state, n, sizeof(T));
}

template <typename T>
void assign_std_vector(benchmark::State& state, std::size_t n) {
    const Operands<T> in(n);
    std::vector<T> c(n);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) c[i] = in.a[i] + in.b[i];
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    count_bytes(state, n, sizeof(T));
}

template <typename T>
void assign_eigen(benchmark::State& state, std::size_t n) {
    const Operands<T> in(n);
    const EigenVector<T> a = to_eigen(in.a), b = to_eigen(in.b);
    EigenVector<T> c(static_cast<Eigen::Index>(n));
    for (auto _ : state) {
        c = a + b;
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    count_bytes(state, n, sizeof(T));
}

template <typename T>
void register_type(const std::string& type) {
    using Bench = void (*)(benchmark::State&, std::size_t);
    struct Case {
        const char* name;
        Bench vector, valarray, stdVector, eigen;
    };
    const Case cases[] = {
        {"s = a + b", sum_vector<T>, sum_valarray<T>, sum_std_vector<T>, sum_eigen<T>},
        {"a += b", add_vector<T>, add_valarray<T>, add_std_vector<T>, add_eigen<T>},
        {"c = a + b", assign_vector<T>, assign_valarray<T>, assign_std_vector<T>, assign_eigen<T>},
    };
    for (const std::size_t n : {std::size_t{1000}, std::size_t{100000}, std::size_t{2000000}}) {
        for (const Case& c : cases) {
            const std::string prefix = std::string(c.name) + " <" + type + ">/";
            const std::string size = "/" + std::to_string(n);
            const std::pair<const char*, Bench> contenders[] = {
                {"valarray", c.valarray}, {"Vector", c.vector}, {"std::vector", c.stdVector}, {"Eigen", c.eigen}};
            for (const auto& [contender, bench] : contenders) {
                benchmark::RegisterBenchmark((prefix + contender + size).c_str(), bench, n);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_type<int>("int");
    register_type<double>("double");
    return bench::run_with_ratios(argc, argv, "valarray");
}
