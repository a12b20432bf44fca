// Element-wise addition against what a C++ user would pick instead:
// std::valarray (the baseline), a plain loop over std::vector, and Eigen.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <valarray>
#include <vector>

#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include <numeric_vector>

#include "ratio_reporter.hpp"

namespace {

template <typename T>
std::vector<T> sample(std::size_t n, int salt) {
    std::vector<T> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<T>(static_cast<int>(i % 1000) - salt) / T(2);
    return values;
}

// Each contender: how to build it from values, and the three operations, each
// written the way a user of that type writes it.
template <typename T>
struct VectorKind {
    using Type = numeric_vector::Vector<T>;
    static Type make(const std::vector<T>& values) {
        Type vector;
        vector.allocate(static_cast<int>(values.size()));
        for (const T& value : values) vector.append(value);
        return vector;
    }
    static Type sum(const Type& a, const Type& b) { return a + b; }
    static void add(Type& a, const Type& b) { a += b; }
    static void assign(Type& c, const Type& a, const Type& b) { c = a + b; }
    static const T* data(const Type& v) { return &v[0]; }
};

template <typename T>
struct ValarrayKind {
    using Type = std::valarray<T>;
    static Type make(const std::vector<T>& values) { return Type(values.data(), values.size()); }
    static Type sum(const Type& a, const Type& b) { return a + b; }
    static void add(Type& a, const Type& b) { a += b; }
    static void assign(Type& c, const Type& a, const Type& b) { c = a + b; }
    static const T* data(const Type& v) { return &v[0]; }
};

template <typename T>
struct StdVectorKind {
    using Type = std::vector<T>;
    static Type make(const std::vector<T>& values) { return values; }
    static Type sum(const Type& a, const Type& b) {
        Type s(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) s[i] = a[i] + b[i];
        return s;
    }
    static void add(Type& a, const Type& b) {
        for (std::size_t i = 0; i < a.size(); ++i) a[i] += b[i];
    }
    static void assign(Type& c, const Type& a, const Type& b) {
        for (std::size_t i = 0; i < a.size(); ++i) c[i] = a[i] + b[i];
    }
    static const T* data(const Type& v) { return v.data(); }
};

template <typename T>
struct EigenKind {
    using Type = Eigen::Matrix<T, Eigen::Dynamic, 1>;
    static Type make(const std::vector<T>& values) {
        return Eigen::Map<const Type>(values.data(), static_cast<Eigen::Index>(values.size()));
    }
    static Type sum(const Type& a, const Type& b) { return a + b; }
    static void add(Type& a, const Type& b) { a += b; }
    static void assign(Type& c, const Type& a, const Type& b) { c = a + b; }
    static const T* data(const Type& v) { return v.data(); }
};

void count_bytes(benchmark::State& state, std::size_t n, std::size_t elementSize) {
    // Two operands read, one result written.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n * elementSize * 3));
}

// s = a + b, into a new object.
struct Sum {
    template <typename T, typename Kind>
    static void run(benchmark::State& state, std::size_t n) {
        const auto a = Kind::make(sample<T>(n, 300));
        const auto b = Kind::make(sample<T>(n, 700));
        for (auto _ : state) {
            const typename Kind::Type s = Kind::sum(a, b);
            benchmark::DoNotOptimize(Kind::data(s));
            benchmark::ClobberMemory();
        }
        count_bytes(state, n, sizeof(T));
    }
};

// a += b.
struct Add {
    template <typename T, typename Kind>
    static void run(benchmark::State& state, std::size_t n) {
        auto a = Kind::make(sample<T>(n, 300));
        const auto b = Kind::make(sample<T>(n, 700));
        for (auto _ : state) {
            Kind::add(a, b);
            benchmark::DoNotOptimize(Kind::data(a));
            benchmark::ClobberMemory();
        }
        count_bytes(state, n, sizeof(T));
    }
};

// c = a + b, into an existing object.
struct Assign {
    template <typename T, typename Kind>
    static void run(benchmark::State& state, std::size_t n) {
        const auto a = Kind::make(sample<T>(n, 300));
        const auto b = Kind::make(sample<T>(n, 700));
        auto c = Kind::make(sample<T>(n, 0));
        for (auto _ : state) {
            Kind::assign(c, a, b);
            benchmark::DoNotOptimize(Kind::data(c));
            benchmark::ClobberMemory();
        }
        count_bytes(state, n, sizeof(T));
    }
};

template <typename Operation, typename T>
void register_case(const std::string& name, std::size_t n) {
    using Bench = void (*)(benchmark::State&, std::size_t);
    const std::pair<const char*, Bench> contenders[] = {
        {"valarray", &Operation::template run<T, ValarrayKind<T>>},
        {"Vector", &Operation::template run<T, VectorKind<T>>},
        {"std::vector", &Operation::template run<T, StdVectorKind<T>>},
        {"Eigen", &Operation::template run<T, EigenKind<T>>},
    };
    for (const auto& [contender, bench] : contenders)
        benchmark::RegisterBenchmark((name + "/" + contender + "/" + std::to_string(n)).c_str(), bench, n);
}

template <typename T>
void register_type(const std::string& type) {
    for (const std::size_t n : {std::size_t{1000}, std::size_t{100000}, std::size_t{2000000}}) {
        register_case<Sum, T>("s = a + b <" + type + ">", n);
        register_case<Add, T>("a += b <" + type + ">", n);
        register_case<Assign, T>("c = a + b <" + type + ">", n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_type<int>("int");
    register_type<double>("double");
    return bench::run_with_ratios(argc, argv, "valarray");
}
