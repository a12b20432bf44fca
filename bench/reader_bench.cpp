// Reading one line of 200,000 tokens: `Vector >>` from a std::istringstream
// against the least that reading a line must do, on the same stream: the line
// into a string (std::getline), storage for its elements, std::from_chars on
// each token.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include <numeric_vector>

#include "harness.hpp"

namespace {

const char* const usage =
    "Usage: numeric_vector_reader_bench [--rounds N] [--quick] [--seed N]\n"
    "Reading one line of 200,000 int or double tokens with numeric_vector's >> against\n"
    "std::getline, new[] and std::from_chars: ratios of median times, 201 rounds a type.\n";

constexpr std::size_t token_count = 200000;

// The count, then the elements, single spaces between: int uniform in
// -1e6..1e6, double "%.6g" of uniform -1000..1000.
template <typename T>
std::string make_line() {
    std::mt19937 random(42);
    std::string line = std::to_string(token_count);
    char token[32];
    for (std::size_t i = 0; i < token_count; ++i) {
        if constexpr (std::is_integral_v<T>)
            std::snprintf(token, sizeof token, " %d",
                          std::uniform_int_distribution<int>(-1000000, 1000000)(random));
        else
            std::snprintf(token, sizeof token, " %.6g",
                          std::uniform_real_distribution<double>(-1000, 1000)(random));
        line += token;
    }
    return line + "\n";
}

template <typename T>
struct Elements {
    std::unique_ptr<T[]> values;
    std::size_t count = 0;
};

template <typename T>
Elements<T> read_reference(std::istream& input) {
    std::string line;
    std::getline(input, line);
    const char* p = line.data();
    const char* const end = p + line.size();
    std::size_t size = 0;
    auto result = std::from_chars(p, end, size);
    Elements<T> elements{std::unique_ptr<T[]>(new T[size])};
    while (elements.count < size && result.ec == std::errc() && result.ptr != end) {
        result = std::from_chars(result.ptr + 1, end, elements.values[elements.count]);
        elements.count += result.ec == std::errc();
    }
    return elements;
}

template <typename T>
std::vector<std::string> row(const char* type, const bench::Options& options,
                             std::mt19937& random) {
    const std::string line = make_line<T>();
    {
        std::istringstream reference(line), vector(line);
        const Elements<T> expected = read_reference<T>(reference);
        numeric_vector::Vector<T> read;
        vector >> read;
        if (expected.count != token_count || read.length() != static_cast<int>(token_count) ||
            !std::equal(read.begin(), read.end(), expected.values.get())) {
            std::fprintf(stderr, "%s: Vector >> and from_chars disagree\n", type);
            std::exit(1);
        }
    }
    std::vector<bench::Contender> all;
    all.emplace_back("Vector >>", [&line] {
        std::istringstream input(line);
        numeric_vector::Vector<T> vector;
        input >> vector;
        bench::escape(&vector);
    });
    all.emplace_back("reference", [&line] {
        std::istringstream input(line);
        const Elements<T> elements = read_reference<T>(input);
        bench::escape(elements.values.get());
    });
    bench::measure(all, options, random);
    const auto rate = [&](const bench::Contender& c) {
        return bench::fixed(static_cast<double>(line.size()) / c.median() / 1e6, 0) + " MB/s";
    };
    return {std::string("`") + type + "`", bench::fixed(all[0].median() / all[1].median(), 2),
            rate(all[0]), rate(all[1])};
}

}  // namespace

int main(int argc, char** argv) {
    bench::Options options = bench::parse_options(argc, argv, usage);
    if (options.rounds == 0) options.rounds = 201;
    std::mt19937 random(static_cast<unsigned>(options.seed));
    const std::vector<std::vector<std::string>> rows = {
        {"tokens", "`Vector >>` / reference", "`Vector >>`", "reference"},
        row<int>("int", options, random),
        row<double>("double", options, random)};
    bench::print_table(options, "One line of 200,000 tokens from a `std::istringstream`", rows);
    return 0;
}
