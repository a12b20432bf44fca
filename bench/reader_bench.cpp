// Reading one line of 200,000 tokens, and one short line: `Vector >>` from a
// std::istringstream against the least that reading a line must do, on the
// same stream: the line into a string (std::getline), storage for its
// elements, std::from_chars on each token. Then a table of every element type
// and its usual token shapes at 8, 1,000 and 25,000 values a line, against
// what a careful user writes with std::from_chars into a std::vector; and the
// round trip of line(v) and >> against std::to_chars and std::from_chars.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <istream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include <numeric_vector>

#include "harness.hpp"

namespace {

const char* const usage =
    "Usage: numeric_vector_reader_bench [--rounds N] [--quick] [--seed N]\n"
    "Reading one line of 200,000 int or double tokens with numeric_vector's >> against\n"
    "std::getline, new[] and std::from_chars: ratios of median times, 201 rounds a type;\n"
    "then one short line of each type, in nanoseconds; then every element type and its\n"
    "token shapes at 8, 1,000 and 25,000 values a line against std::getline and\n"
    "std::from_chars into a std::vector; then os << line(v) and >> of 1,000 doubles\n"
    "against std::to_chars and std::from_chars.\n";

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

// The bytes that hold a value: x87's long double pads its ten.
template <typename T>
constexpr std::size_t value_bytes() {
    return std::is_floating_point_v<T> && std::numeric_limits<T>::digits == 64 ? 10 : sizeof(T);
}

// Whether a vector holds `count` values of the same bits as `expected`'s, so
// that a zero's sign counts and padding does not.
template <typename Values, typename T>
bool same_bits(const Values& values, const T* expected, std::size_t count) {
    return values.end() - values.begin() == static_cast<std::ptrdiff_t>(count) &&
           std::equal(values.begin(), values.end(), expected, [](const T& a, const T& b) {
               return std::memcmp(&a, &b, value_bytes<T>()) == 0;
           });
}

// `Vector >>` and the reference on one line, checked to agree, then timed.
template <typename T>
std::vector<bench::Contender> measured(const std::string& line, std::size_t tokens,
                                       const bench::Options& options, std::mt19937& random) {
    {
        std::istringstream reference(line), vector(line);
        const Elements<T> expected = read_reference<T>(reference);
        numeric_vector::Vector<T> read;
        vector >> read;
        if (expected.count != tokens || !same_bits(read, expected.values.get(), tokens)) {
            std::fprintf(stderr, "%s: Vector >> and from_chars disagree\n",
                         line.substr(0, 20).c_str());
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

// The table: every element type in its usual token shapes, at each length.
constexpr std::size_t table_lengths[] = {8, 1000, 25000};

// What a careful user writes after reading the line: its count, room
// reserved for that many values, std::from_chars on each token.
template <typename T>
std::vector<T> from_chars_values(const char* p, const char* const end) {
    std::size_t count = 0;
    auto result = std::from_chars(p, end, count);
    std::vector<T> values;
    values.reserve(count);
    while (values.size() < count && result.ec == std::errc() && result.ptr != end) {
        T value{};
        result = std::from_chars(result.ptr + 1, end, value);
        if (result.ec == std::errc()) values.push_back(value);
    }
    return values;
}

template <typename T>
std::vector<T> read_with_from_chars(std::istream& input) {
    std::string line;
    std::getline(input, line);
    return from_chars_values<T>(line.data(), line.data() + line.size());
}

// What std::from_chars reads "0.1" as, and whether that is the compiler's
// 0.1: MinGW's libstdc++ 12 reads long double no more precisely than double,
// so it cannot agree with >>.
template <typename T>
T from_chars_tenth() {
    const char text[] = "0.1";
    T value{};
    std::from_chars(text, text + 3, value);
    return value;
}

template <typename T>
bool from_chars_exact() {
    return from_chars_tenth<T>() == static_cast<T>(0.1L);
}

// ±10^u, u uniform in [-6, 6): its tokens have exponents and both signs.
template <typename T>
T log_uniform(std::mt19937_64& random) {
    const T magnitude = std::pow(T(10), std::uniform_real_distribution<T>(-6, 6)(random));
    return random() & 1 ? -magnitude : magnitude;
}

// Integers of `fewest` to `most` digits: the digits uniform, then the value
// uniform among those of that many digits up to the type's greatest, and
// negative half the time for a signed type.
template <typename T>
auto integer_token(int fewest, int most) {
    return [fewest, most](std::mt19937_64& random, char* text) {
        const int digits = std::uniform_int_distribution<int>(fewest, most)(random);
        unsigned long long power = 1;
        for (int d = 1; d < digits; ++d) power *= 10;
        const unsigned long long greatest = std::numeric_limits<T>::max();
        T value = static_cast<T>(std::uniform_int_distribution<unsigned long long>(
            digits == 1 ? 0 : power, std::min(power * 10 - 1, greatest))(random));
        if constexpr (std::is_signed_v<T>) {
            if (random() & 1) value = static_cast<T>(-value);
        }
        return static_cast<std::size_t>(std::to_chars(text, text + 32, value).ptr - text);
    };
}

// log_uniform values, or with `belowOne` uniform in [0, 1), rounded to T and
// printed by `format` (whose conversion takes a double, or a long double).
template <typename T>
auto floating_token(const char* format, bool belowOne) {
    using Printed = std::conditional_t<std::is_same_v<T, long double>, long double, double>;
    return [format, belowOne](std::mt19937_64& random, char* text) {
        const Printed value = belowOne ? std::uniform_real_distribution<Printed>(0, 1)(random)
                                       : log_uniform<Printed>(random);
        const int length =
            std::snprintf(text, 64, format, static_cast<Printed>(static_cast<T>(value)));
        return static_cast<std::size_t>(length);
    };
}

// Each cell reads this many values' worth of distinct lines in turn: one line
// of 1,000 ints read again and again, its tokens' lengths learnt by the branch
// predictor, took a third of the time a value that distinct lines take.
constexpr std::size_t cycled_values = 25000;

// Lines of the count and `count` tokens, the same on every run; one line
// alone for --quick, which checks that the contenders agree.
template <typename Token>
std::vector<std::string> table_lines(std::size_t count, Token token, bool quick) {
    std::mt19937_64 random(count);
    std::vector<std::string> lines(quick ? 1 : std::max<std::size_t>(1, cycled_values / count));
    char text[64];
    for (std::string& line : lines) {
        line = std::to_string(count);
        for (std::size_t i = 0; i < count; ++i) {
            line += ' ';
            line.append(text, token(random, text));
        }
        line += '\n';
    }
    return lines;
}

struct Table {
    std::vector<std::vector<std::string>> rows;
    std::string type;  // the last row's
    std::vector<std::string> notes;
    std::vector<std::string> narrow;  // the types too narrow for 10..19 digits
};

// Whether both read every line alike; where this std::from_chars cannot read
// T exactly, false and a note, and otherwise a failure.
template <typename T>
bool agree(Table& table, const std::vector<std::string>& lines, std::size_t count) {
    for (const std::string& line : lines) {
        std::istringstream reference(line), vector(line);
        const std::vector<T> expected = read_with_from_chars<T>(reference);
        numeric_vector::Vector<T> read;
        vector >> read;
        if (expected.size() == count && same_bits(read, expected.data(), count)) continue;
        if (from_chars_exact<T>()) {
            std::fprintf(stderr, "%s, %s...: Vector >> and from_chars disagree\n",
                         table.type.c_str(), line.substr(0, 40).c_str());
            std::exit(1);
        }
        char note[256];
        std::snprintf(note, sizeof note,
                      "%s: skipped, since this std::from_chars reads `0.1` as %.*Lg, the compiler "
                      "as %.*Lg: it cannot agree with `>>`.",
                      table.type.c_str(), std::numeric_limits<T>::max_digits10,
                      static_cast<long double>(from_chars_tenth<T>()),
                      std::numeric_limits<T>::max_digits10,
                      static_cast<long double>(static_cast<T>(0.1L)));
        if (std::find(table.notes.begin(), table.notes.end(), note) == table.notes.end())
            table.notes.push_back(note);
        return false;
    }
    return true;
}

// A ratio and `Vector >>`'s ns a value, each call on the next line.
template <typename T>
std::vector<std::string> table_cells(Table& table, const std::vector<std::string>& lines,
                                     std::size_t count, const bench::Options& options,
                                     std::mt19937& random) {
    if (!agree<T>(table, lines, count)) return {"skipped", ""};
    std::vector<bench::Contender> all;
    all.emplace_back("Vector >>", [&lines, next = std::size_t(0)]() mutable {
        std::istringstream input(lines[next]);
        next = next + 1 == lines.size() ? 0 : next + 1;
        numeric_vector::Vector<T> vector;
        input >> vector;
        bench::escape(&vector);
    });
    all.emplace_back("reference", [&lines, next = std::size_t(0)]() mutable {
        std::istringstream input(lines[next]);
        next = next + 1 == lines.size() ? 0 : next + 1;
        const std::vector<T> values = read_with_from_chars<T>(input);
        bench::escape(values.data());
    });
    bench::measure(all, options, random);
    return {bench::fixed(all[0].median() / all[1].median(), 2),
            bench::fixed(all[0].median() / static_cast<double>(count) * 1e9, 1)};
}

template <typename T, typename Token>
void table_row(Table& table, const char* type, const std::string& tokens, Token token,
               const bench::Options& options, std::mt19937& random) {
    const std::string name = std::string("`") + type + "`";
    std::vector<std::string> row = {name == table.type ? "" : name, tokens};
    table.type = name;
    for (const std::size_t count : table_lengths) {
        const std::vector<std::string> cells =
            table_cells<T>(table, table_lines(count, token, options.quick), count, options, random);
        row.insert(row.end(), cells.begin(), cells.end());
    }
    table.rows.push_back(row);
}

// 1..9 and 10..19 digits, as far as the type holds them.
template <typename T>
void integer_rows(Table& table, const char* type, const bench::Options& options,
                  std::mt19937& random) {
    const int held = std::numeric_limits<T>::digits10 + 1;
    for (const auto& [fewest, wanted] : {std::pair<int, int>(1, 9), std::pair<int, int>(10, 19)}) {
        if (fewest > held) {
            table.narrow.push_back(std::string("`") + type + "`");
            continue;
        }
        const int most = std::min(wanted, held);
        std::string tokens = std::to_string(fewest);
        if (most > fewest) tokens += ".." + std::to_string(most);
        tokens += " digits";
        if (most == held)
            tokens += std::string(", to ") + (std::is_signed_v<T> ? "±" : "") +
                      std::to_string(std::numeric_limits<T>::max());
        table_row<T>(table, type, tokens, integer_token<T>(fewest, most), options, random);
    }
}

// Each printf format; "%.8f" of values below 1, the others of log_uniform.
template <typename T>
void floating_rows(Table& table, const char* type, std::initializer_list<const char*> formats,
                   const bench::Options& options, std::mt19937& random) {
    for (const char* format : formats) {
        const bool belowOne = std::strcmp(format, "%.8f") == 0;
        table_row<T>(table, type, std::string("`") + format + "`" + (belowOne ? ", in [0, 1)" : ""),
                     floating_token<T>(format, belowOne), options, random);
    }
}

void print_type_table(const bench::Options& options, std::mt19937& random) {
    Table table;
    table.rows.push_back({"type", "tokens", "8 values: `>>` / reference", "`>>` ns a value",
                          "1,000: `>>` / reference", "`>>` ns a value", "25,000: `>>` / reference",
                          "`>>` ns a value"});
    integer_rows<short>(table, "short", options, random);
    integer_rows<unsigned short>(table, "unsigned short", options, random);
    integer_rows<int>(table, "int", options, random);
    integer_rows<unsigned>(table, "unsigned", options, random);
    integer_rows<long>(table, "long", options, random);
    integer_rows<unsigned long>(table, "unsigned long", options, random);
    integer_rows<long long>(table, "long long", options, random);
    integer_rows<unsigned long long>(table, "unsigned long long", options, random);
    floating_rows<float>(table, "float", {"%.6g", "%.9g"}, options, random);
    floating_rows<double>(table, "double", {"%.6g", "%.15g", "%.17g", "%.18e", "%.8f"}, options,
                          random);
    floating_rows<long double>(table, "long double", {"%.6Lg", "%.17Lg", "%.21Lg"}, options,
                               random);
    std::string narrow;
    for (const std::string& type : table.narrow) narrow += (narrow.empty() ? "" : ", ") + type;
    bench::print_table(
        options,
        "One line of 8, 1,000 or 25,000 values read by `Vector<T> >>` from a "
        "`std::istringstream`, against `std::getline`, `reserve` and `std::from_chars` of each "
        "token into a `std::vector<T>`, on the same text: ratios of median times (below 1 where "
        "`>>` is faster), and `>>`'s nanoseconds a value. Integers: the digits uniform in the "
        "row's range, then the value uniform among those of that many digits, negative half the "
        "time for signed types; 10..19 digits left out for " +
            narrow +
            ", cut where the row says. "
            "Floating point: ±10^u, u uniform in [-6, 6), rounded to the type and printed in the "
            "row's format (`%.8f`: uniform in [0, 1)); `long double`'s `%.17Lg` is double's round "
            "trip, `%.21Lg` x87's",
        table.rows);
    for (const std::string& note : table.notes) std::printf("\n%s\n", note.c_str());
}

// What a careful user writes for the same round trip: the count and each
// value's shortest std::to_chars text into a string sized for the longest
// ("-2.2250738585072014e-308"), then std::from_chars of each token.
std::vector<double> to_chars_round_trip(const numeric_vector::Vector<double>& vector) {
    std::string text(24 + 25 * static_cast<std::size_t>(vector.length()), '\0');
    char* p = text.data();
    char* const end = p + text.size();
    p = std::to_chars(p, end, vector.length()).ptr;
    for (const double value : vector) {
        *p++ = ' ';
        p = std::to_chars(p, end, value).ptr;
    }
    return from_chars_values<double>(text.data(), p);
}

// `os << line(v)` then `>>` of 1,000 log_uniform doubles, whose shortest
// texts take up to 17 digits, against to_chars_round_trip; each call on the
// next of vectors of cycled_values in all, as the table's lines.
void print_round_trip(const bench::Options& options, std::mt19937& random) {
    constexpr int count = 1000;
    std::mt19937_64 values(count);
    std::vector<numeric_vector::Vector<double>> vectors(options.quick ? 1 : cycled_values / count);
    for (numeric_vector::Vector<double>& vector : vectors) {
        vector.allocate(count);
        for (int i = 0; i < count; ++i) vector.append(log_uniform<double>(values));
        std::stringstream stream;
        stream << numeric_vector::line(vector);
        numeric_vector::Vector<double> read;
        stream >> read;
        if (!same_bits(read, vector.begin(), count) ||
            !same_bits(to_chars_round_trip(vector), vector.begin(), count)) {
            std::fputs("line() and >>, or to_chars and from_chars, change the values\n", stderr);
            std::exit(1);
        }
    }
    std::vector<bench::Contender> all;
    all.emplace_back("line() and >>", [&vectors, next = std::size_t(0)]() mutable {
        std::stringstream stream;
        stream << numeric_vector::line(vectors[next]);
        next = next + 1 == vectors.size() ? 0 : next + 1;
        numeric_vector::Vector<double> read;
        stream >> read;
        bench::escape(&read);
    });
    all.emplace_back("reference", [&vectors, next = std::size_t(0)]() mutable {
        const std::vector<double> read = to_chars_round_trip(vectors[next]);
        next = next + 1 == vectors.size() ? 0 : next + 1;
        bench::escape(read.data());
    });
    bench::measure(all, options, random);
    bench::print_table(
        options,
        "`os << line(v)` into a `std::stringstream`, then `>>` from it, against "
        "the count and each value's shortest `std::to_chars` text into a "
        "`std::string`, then `std::from_chars` of each token into a "
        "`std::vector<double>`; values ±10^u, u uniform in [-6, 6)",
        {{"values", "`line()` and `>>` / reference", "`line()` and `>>` µs", "reference µs"},
         {"1,000 `double`", bench::fixed(all[0].median() / all[1].median(), 2),
          bench::fixed(all[0].median() * 1e6, 1), bench::fixed(all[1].median() * 1e6, 1)}});
}

}  // namespace

int main(int argc, char** argv) {
    bench::Options options = bench::parse_options(argc, argv, usage);
    if (options.rounds == 0) options.rounds = 201;
    std::mt19937 random(static_cast<unsigned>(options.seed));
    const std::vector<std::vector<std::string>> rows = {
        {"tokens", "`Vector >>` / reference", "`Vector >>`", "reference"},
        long_row<int>("int", options, random),
        long_row<double>("double", options, random)};
    bench::print_table(options, "One line of 200,000 tokens from a `std::istringstream`", rows);
    const std::vector<std::vector<std::string>> shortRows = {
        {"line", "`Vector >>` / reference", "`Vector >>` ns", "reference ns"},
        short_row<int>("int", "3 1 2 3", 3, options, random),
        short_row<double>("double", "2 1.5 2.25", 2, options, random)};
    std::puts("");
    bench::print_table(options, "One short line from a `std::istringstream`, nanoseconds per call",
                       shortRows);
    std::puts("");
    print_type_table(options, random);
    std::puts("");
    print_round_trip(options, random);
    return 0;
}
