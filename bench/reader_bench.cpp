// The line reader, `Vector >>` from a std::istringstream over one line of
// 200,000 tokens, against an inlined std::from_chars loop over the same
// element tokens into a reserved std::vector: the practical limit of parsing
// them. Interleaved round by round (harness.hpp).
//
//     taskset -c 2 numeric_vector_reader_bench [--rounds N] [--quick] [--markdown] [--seed N]
//
// Before timing, both contenders' values are compared.

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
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
    "Usage: taskset -c 2 numeric_vector_reader_bench [--rounds N] [--quick] [--markdown] [--seed "
    "N]\n"
    "Times reading one line of 200,000 int or double tokens with numeric_vector's >> against\n"
    "a std::from_chars loop over the same tokens, interleaved in shuffled order every round,\n"
    "and prints each one's median time and the ratio. Pin it to one CPU with taskset.\n"
    "  --rounds N   rounds per type (default 201)\n"
    "  --quick      three rounds, to see that it runs (CI)\n"
    "  --markdown   print the README's table\n"
    "  --seed N     seed of the shuffled orders (default 1)\n";

constexpr int token_count = 200000;

// The element tokens of one line, separated by single spaces: int uniform in
// -1e6..1e6, double "%.6g" of uniform -1000..1000.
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
void parse_from_chars(const std::string& tokens, std::vector<T>& values) {
    values.clear();
    const char* p = tokens.data();
    const char* const end = p + tokens.size();
    while (p < end) {
        T value{};
        const auto result = std::from_chars(p, end, value);
        if (result.ec != std::errc()) break;
        values.push_back(value);
        p = result.ptr + 1;
    }
}

struct TypeResult {
    const char* type;
    std::size_t lineBytes;
    std::vector<bench::Measurement> measurements;
};

template <typename T>
TypeResult run_type(const char* type, const bench::Options& options, std::mt19937& random) {
    const std::string tokens = element_tokens<T>();
    // The count token leads, as the text format needs.
    const std::string line = std::to_string(token_count) + " " + tokens + "\n";
    std::vector<T> values;
    values.reserve(token_count);

    parse_from_chars(tokens, values);
    std::istringstream check(line);
    numeric_vector::Vector<T> checked;
    check >> checked;
    if (values.size() != static_cast<std::size_t>(token_count) || checked.length() != token_count) {
        std::fprintf(stderr, "%s: a reader did not read every token\n", type);
        std::exit(1);
    }
    for (int i = 0; i < token_count; ++i) {
        if (!(checked[i] == values[static_cast<std::size_t>(i)])) {
            std::fprintf(stderr, "%s: Vector >> and from_chars differ at element %d\n", type, i);
            std::exit(1);
        }
    }

    std::vector<bench::Contender> contenders;
    contenders.emplace_back("Vector >>", [&line] {
        std::istringstream input(line);
        numeric_vector::Vector<T> vector;
        input >> vector;
        bench::escape(&vector);
    });
    contenders.emplace_back("from_chars", [&tokens, &values] {
        parse_from_chars(tokens, values);
        bench::escape(values.data());
    });
    return {type, line.size(), bench::measure(contenders, options, random)};
}

double megabytes_per_second(std::size_t bytes, const bench::Measurement& measurement) {
    return static_cast<double>(bytes) / measurement.secondsPerCall.median() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::Options options = bench::parse_options(argc, argv, 201, usage);
    std::mt19937 random(options.seed);
    const TypeResult results[] = {run_type<int>("int", options, random),
                                  run_type<double>("double", options, random)};

    std::printf("%s\n", bench::conditions(options).c_str());
    if (options.markdown) {
        std::printf("\n");
        bench::Table table(
            {"tokens", "`Vector >>` / `from_chars` loop", "`Vector >>`", "`from_chars` loop"},
            "lrrr");
        for (const TypeResult& result : results) {
            const auto& vector = result.measurements[0];
            const auto& limit = result.measurements[1];
            table.add_row(
                {std::string("`") + result.type + "`",
                 bench::format("%.2f",
                               vector.secondsPerCall.median() / limit.secondsPerCall.median()),
                 bench::format("%.0f MB/s", megabytes_per_second(result.lineBytes, vector)),
                 bench::format("%.0f MB/s", megabytes_per_second(result.lineBytes, limit))});
        }
        table.print_markdown();
        return 0;
    }
    std::printf(
        "One line of %d tokens; median time per line; the ratio of the medians, with the "
        "quartiles of the ratio within each round.\n\n",
        token_count);
    bench::Table table({"tokens", "line", "Vector >>", "from_chars", "Vector >> / from_chars",
                        "Vector >> rate", "from_chars rate"},
                       "lrrrrrr");
    for (const TypeResult& result : results) {
        const auto& vector = result.measurements[0];
        const auto& limit = result.measurements[1];
        const bench::Samples perRound = bench::round_ratios(vector, limit);
        table.add_row(
            {result.type, bench::format("%.0f bytes", static_cast<double>(result.lineBytes)),
             bench::format_duration(vector.secondsPerCall.median()),
             bench::format_duration(limit.secondsPerCall.median()),
             bench::format("%.2f", vector.secondsPerCall.median() / limit.secondsPerCall.median()) +
                 " (" + bench::format("%.2f", perRound.quantile(0.25)) + "-" +
                 bench::format("%.2f", perRound.quantile(0.75)) + ")",
             bench::format("%.0f MB/s", megabytes_per_second(result.lineBytes, vector)),
             bench::format("%.0f MB/s", megabytes_per_second(result.lineBytes, limit))});
    }
    table.print_text();
    return 0;
}
