// The line reader against plain >> extraction from one stream over the whole
// line (the baseline) and a std::from_chars loop (the practical limit).

#include <charconv>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

#include <numeric_vector>

#include "ratio_reporter.hpp"

namespace {

constexpr int token_count = 200000;

// The element tokens of one line, separated by single spaces.
template <typename T>
std::string element_tokens() {
    std::mt19937 random(42);
    std::string tokens;
    char buffer[32];
    for (int i = 0; i < token_count; ++i) {
        if constexpr (std::is_same_v<T, int>) {
            std::snprintf(buffer, sizeof buffer, "%d",
                          std::uniform_int_distribution<int>(-1000000, 1000000)(random));
        } else {
            std::snprintf(buffer, sizeof buffer, "%.6g",
                          std::uniform_real_distribution<double>(-1000, 1000)(random));
        }
        if (i > 0) tokens += ' ';
        tokens += buffer;
    }
    return tokens;
}

template <typename T>
void read_vector(benchmark::State& state) {
    const std::string line = std::to_string(token_count) + " " + element_tokens<T>() + "\n";
    for (auto _ : state) {
        std::istringstream input(line);
        numeric_vector::Vector<T> vector;
        input >> vector;
        benchmark::DoNotOptimize(&vector[0]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

template <typename T>
void read_stream(benchmark::State& state) {
    const std::string line = element_tokens<T>();
    std::vector<T> values;
    values.reserve(token_count);
    for (auto _ : state) {
        values.clear();
        std::istringstream input(line);
        T value;
        while (input >> value) values.push_back(value);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

template <typename T>
void read_from_chars(benchmark::State& state) {
    const std::string line = element_tokens<T>();
    std::vector<T> values;
    values.reserve(token_count);
    for (auto _ : state) {
        values.clear();
        const char* p = line.data();
        const char* const end = p + line.size();
        while (p < end) {
            T value{};
            const auto result = std::from_chars(p, end, value);
            if (result.ec != std::errc()) break;
            values.push_back(value);
            p = result.ptr + 1;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string size = "/" + std::to_string(token_count);
    benchmark::RegisterBenchmark(("read <int>/istream >>" + size).c_str(), read_stream<int>);
    benchmark::RegisterBenchmark(("read <int>/Vector >>" + size).c_str(), read_vector<int>);
    benchmark::RegisterBenchmark(("read <int>/from_chars" + size).c_str(), read_from_chars<int>);
    benchmark::RegisterBenchmark(("read <double>/istream >>" + size).c_str(), read_stream<double>);
    benchmark::RegisterBenchmark(("read <double>/Vector >>" + size).c_str(), read_vector<double>);
    benchmark::RegisterBenchmark(("read <double>/from_chars" + size).c_str(), read_from_chars<double>);
    return bench::run_with_ratios(argc, argv, "istream >>");
}
