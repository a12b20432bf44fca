// Reading one line of 200,000 tokens, and one short line: `Vector >>` from a
// std::istringstream against the least that reading a line must do, on the
// same stream: the line into a string (std::getline), storage for its
// elements, std::from_chars on each token.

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
    "std::getline, new[] and std::from_chars: ratios of median times, 201 rounds a type;\n"
    "then one short line of each type, in nanoseconds.\n";

// The usage text and the first table's title spell this number out, so they must change with it.
constexpr std::size_t token_count = 200000;

// The count, then the elements, single spaces between: int uniform in
// -1e6..1e6, double "%.6g" of uniform -1000..1000.
template <typename T>
std::string make_line() {
    // The fixed seed gives the same line on every run; --seed does not reach it.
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
    // Allocated without being zeroed, so only the first count elements may be read.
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
    // If the count does not parse, size stays 0 and the loop below never runs.
    auto result = std::from_chars(p, end, size);
    Elements<T> elements{std::unique_ptr<T[]>(new T[size])};
    // Each pass steps over one separator, which the test against end guarantees is there. For "3 1
    // 2 3" the count ends at offset 1, so the first element is parsed from offset 2, and the loop
    // stops when three are held.
    while (elements.count < size && result.ec == std::errc() && result.ptr != end) {
        result = std::from_chars(result.ptr + 1, end, elements.values[elements.count]);
        // Adds 1 only for a token that parsed, so a bad token leaves count short, which measured()
        // reports.
        elements.count += result.ec == std::errc();
    }
    return elements;
}

// `Vector >>` and the reference on one line, checked to agree, then timed.
template <typename T>
std::vector<bench::Contender> measured(const std::string& line, std::size_t tokens,
                                       const bench::Options& options, std::mt19937& random) {
    {
        // Each reader gets its own stream, because reading consumes the line.
        std::istringstream reference(line), vector(line);
        const Elements<T> expected = read_reference<T>(reference);
        numeric_vector::Vector<T> read;
        vector >> read;
        // The lengths are compared first, so std::equal reads no further than the elements that
        // were parsed. Doubles must match exactly, not within a tolerance.
        if (expected.count != tokens || read.length() != static_cast<int>(tokens) ||
            !std::equal(read.begin(), read.end(), expected.values.get())) {
            std::fprintf(stderr, "%s: Vector >> and from_chars disagree\n",
                         line.substr(0, 20).c_str());
            std::exit(1);
        }
    }
    // Callers rely on this order: all[0] is `Vector >>` and all[1] the reference.
    std::vector<bench::Contender> all;
    // Both contenders build a stream from the line in every call, so that cost is part of both
    // figures. The lambdas refer to line rather than copy it, so they may run only while it lives.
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
    return all;
}

template <typename T>
std::vector<std::string> long_row(const char* type, const bench::Options& options,
                                  std::mt19937& random) {
    const std::string line = make_line<T>();
    const std::vector<bench::Contender> all = measured<T>(line, token_count, options, random);
    // The median is in seconds: a line of 1,400,000 bytes read in 0.002 s gives 700 MB/s.
    const auto rate = [&](const bench::Contender& c) {
        return bench::fixed(static_cast<double>(line.size()) / c.median() / 1e6, 0) + " MB/s";
    };
    // Medians of 3 ms and 2 ms give 1.50; above 1, `Vector >>` is the slower.
    return {std::string("`") + type + "`", bench::fixed(all[0].median() / all[1].median(), 2),
            rate(all[0]), rate(all[1])};
}

// A line as the demonstration's user types one: a few tokens, where what
// reading a line costs whatever its length counts most.
template <typename T>
std::vector<std::string> short_row(const char* type, const std::string& line, std::size_t tokens,
                                   const bench::Options& options, std::mt19937& random) {
    // The newline is added here, so that the table can show the line without it. The joined string
    // is a temporary that lasts until measured() returns, which covers the timing. tokens must
    // equal the count the line starts with, or the check there ends the program.
    const std::vector<bench::Contender> all = measured<T>(line + "\n", tokens, options, random);
    return {"`" + line + "`, `" + type + "`", bench::fixed(all[0].median() / all[1].median(), 2),
            bench::fixed(all[0].median() * 1e9, 1), bench::fixed(all[1].median() * 1e9, 1)};
}

}  // namespace

int main(int argc, char** argv) {
    bench::Options options = bench::parse_options(argc, argv, usage);
    // Zero rounds selects the default that the usage text names.
    if (options.rounds == 0) options.rounds = 201;
    // One generator serves all the measurements in turn.
    std::mt19937 random(static_cast<unsigned>(options.seed));
    // Building the rows runs the benchmarks: a braced list is evaluated left to right, so int is
    // timed before double. The header's columns must match the order in which long_row returns its
    // cells.
    const std::vector<std::vector<std::string>> rows = {
        {"tokens", "`Vector >>` / reference", "`Vector >>`", "reference"},
        long_row<int>("int", options, random),
        long_row<double>("double", options, random)};
    bench::print_table(options, "One line of 200,000 tokens from a `std::istringstream`", rows);
    // The short lines are timed only after the first table is printed.
    const std::vector<std::vector<std::string>> shortRows = {
        {"line", "`Vector >>` / reference", "`Vector >>` ns", "reference ns"},
        short_row<int>("int", "3 1 2 3", 3, options, random),
        short_row<double>("double", "2 1.5 2.25", 2, options, random)};
    std::puts("");
    bench::print_table(options, "One short line from a `std::istringstream`, nanoseconds per call",
                       shortRows);
    return 0;
}
