// Writing a vector to a stream: `os << v` with the stream in its default
// state against the least that writing it must do on the same stream:
// std::to_chars of each element (precision 6 for floating point, as the
// stream's default "%.6g" is) into a local buffer, then one write. The stream
// writes into a fixed area that each call rewinds, so that the figures hold
// the formatting and the stream's calls, not a string's growth. Then the line
// form, `os << line(v)`, against the count and each element's shortest
// to_chars text, and one write.

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include <numeric_vector>

#include "harness.hpp"

namespace {

const char* const usage =
    "Usage: numeric_vector_writer_bench [--rounds N] [--quick] [--seed N]\n"
    "Writing 1,000 int or double elements, and 3-element lines, with numeric_vector's <<\n"
    "against std::to_chars and one write to the same stream, then the same with\n"
    "numeric_vector::line(v) against shortest std::to_chars: ratios of median times, 201\n"
    "rounds a case.\n";

// A put area over one fixed block, which rewind() empties.
class FixedBuffer : public std::streambuf {
public:
    FixedBuffer() : area(1 << 20) { rewind(); }
    void rewind() { setp(area.data(), area.data() + area.size()); }
    [[nodiscard]] std::string text() const { return {pbase(), pptr()}; }

private:
    std::vector<char> area;
};

// Elements of random magnitude and sign: double 2^-1000..2^1000 with the
// specials among them, int uniform in -1e6..1e6.
template <typename T>
numeric_vector::Vector<T> make_vector(std::size_t count) {
    std::mt19937 random(42);
    numeric_vector::Vector<T> vector;
    vector.allocate(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        if constexpr (std::is_integral_v<T>) {
            vector.append(std::uniform_int_distribution<int>(-1000000, 1000000)(random));
        } else {
            const double mantissa = std::uniform_real_distribution<double>(1, 2)(random);
            const int exponent = std::uniform_int_distribution<int>(-1000, 1000)(random);
            const double value = std::ldexp(mantissa, exponent);
            vector.append(random() % 2 == 0 ? value : -value);
        }
    }
    if constexpr (std::is_floating_point_v<T>) {
        const std::array<T, 8> specials = {std::numeric_limits<T>::quiet_NaN(),
                                           -std::numeric_limits<T>::infinity(),
                                           std::numeric_limits<T>::infinity(),
                                           T(0),
                                           -T(0),
                                           std::numeric_limits<T>::denorm_min(),
                                           (std::numeric_limits<T>::max)(),
                                           T(1)};
        for (std::size_t i = 0; i < specials.size(); ++i) vector[int(i * count / 8)] = specials[i];
    }
    return vector;
}

// What `os << v` must do at the least: each element as the stream's default
// state writes it, a space after each, into a local buffer; one write.
template <typename T>
void write_reference(std::ostream& output, const numeric_vector::Vector<T>& vector) {
    static std::array<char, 64 * 1024> text;
    char* p = text.data();
    char* const end = text.data() + text.size();
    for (const T& element : vector) {
        if constexpr (std::is_integral_v<T>)
            p = std::to_chars(p, end, element).ptr;
        else
            p = std::to_chars(p, end, element, std::chars_format::general, 6).ptr;
        *p++ = ' ';
    }
    output.write(text.data(), p - text.data());
}

// `os << v` and the reference on one vector, checked to agree (but for
// NaN's sign, which the stream writes as its C library does), then timed.
// What `os << line(v)` must do at the least: the count, then each element's
// shortest text after a space, the line's end; one write.
template <typename T>
void write_line_reference(std::ostream& output, const numeric_vector::Vector<T>& vector) {
    static std::array<char, 64 * 1024> text;
    char* const end = text.data() + text.size();
    char* p = std::to_chars(text.data(), end, vector.length()).ptr;
    for (const T& element : vector) {
        *p++ = ' ';
        p = std::to_chars(p, end, element).ptr;
    }
    *p++ = '\n';
    output.write(text.data(), p - text.data());
}

// `os << line(v)` and its reference, checked to agree, then timed.
template <typename T>
std::vector<std::string> line_row(const std::string& name, const numeric_vector::Vector<T>& vector,
                                  const bench::Options& options, std::mt19937& random) {
    static FixedBuffer lineBuffer, referenceBuffer;
    static std::ostream lineStream(&lineBuffer), referenceStream(&referenceBuffer);
    lineBuffer.rewind();
    referenceBuffer.rewind();
    lineStream << numeric_vector::line(vector);
    write_line_reference(referenceStream, vector);
    if (lineBuffer.text() != referenceBuffer.text()) {
        std::fprintf(stderr, "%s: os << line(v) and to_chars disagree\n", name.c_str());
        std::exit(1);
    }
    std::vector<bench::Contender> all;
    all.emplace_back("os << line(v)", [&vector] {
        lineBuffer.rewind();
        lineStream << numeric_vector::line(vector);
        bench::escape(&lineBuffer);
    });
    all.emplace_back("to_chars + write", [&vector] {
        referenceBuffer.rewind();
        write_line_reference(referenceStream, vector);
        bench::escape(&referenceBuffer);
    });
    bench::measure(all, options, random);
    const auto ns = [](const bench::Contender& c) {
        return bench::fixed(c.median() * 1e9, c.median() < 1e-6 ? 1 : 0);
    };
    return {name, bench::fixed(all[0].median() / all[1].median(), 2), ns(all[0]), ns(all[1])};
}

template <typename T>
std::vector<std::string> row(const std::string& name, const numeric_vector::Vector<T>& vector,
                             const bench::Options& options, std::mt19937& random) {
    static FixedBuffer vectorBuffer, referenceBuffer;
    static std::ostream vectorStream(&vectorBuffer), referenceStream(&referenceBuffer);
    vectorBuffer.rewind();
    referenceBuffer.rewind();
    vectorStream << vector;
    write_reference(referenceStream, vector);
    std::string expected = referenceBuffer.text();
    for (std::size_t at = 0; (at = expected.find("-nan", at)) != std::string::npos;)
        if (vectorBuffer.text().compare(at, 4, "-nan") != 0) expected.erase(at, 1);
    if (vectorBuffer.text() != expected) {
        std::fprintf(stderr, "%s: os << v and to_chars disagree\n", name.c_str());
        std::exit(1);
    }
    std::vector<bench::Contender> all;
    all.emplace_back("os << v", [&vector] {
        vectorBuffer.rewind();
        vectorStream << vector;
        bench::escape(&vectorBuffer);
    });
    all.emplace_back("to_chars + write", [&vector] {
        referenceBuffer.rewind();
        write_reference(referenceStream, vector);
        bench::escape(&referenceBuffer);
    });
    bench::measure(all, options, random);
    const auto ns = [](const bench::Contender& c) {
        return bench::fixed(c.median() * 1e9, c.median() < 1e-6 ? 1 : 0);
    };
    return {name, bench::fixed(all[0].median() / all[1].median(), 2), ns(all[0]), ns(all[1])};
}

}  // namespace

int main(int argc, char** argv) {
    bench::Options options = bench::parse_options(argc, argv, usage);
    if (options.rounds == 0) options.rounds = 201;
    std::mt19937 random(static_cast<unsigned>(options.seed));
    const auto doubles = make_vector<double>(1000);
    const auto ints = make_vector<int>(1000);
    const numeric_vector::Vector<double> shortDoubles = {1.5, 2.25, 3};
    const numeric_vector::Vector<int> shortInts = {5, 7, 9};
    const std::vector<std::vector<std::string>> rows = {
        {"elements", "`os << v` / reference", "`os << v` ns", "reference ns"},
        row("1,000 `double`", doubles, options, random),
        row("1,000 `int`", ints, options, random),
        row("`1.5 2.25 3`, `double`", shortDoubles, options, random),
        row("`5 7 9`, `int`", shortInts, options, random)};
    bench::print_table(options,
                       "`os << v` in the stream's default state against `std::to_chars` and one "
                       "write, nanoseconds per call",
                       rows);
    const std::vector<std::vector<std::string>> lineRows = {
        {"elements", "`os << line(v)` / reference", "`os << line(v)` ns", "reference ns"},
        line_row("1,000 `double`", doubles, options, random),
        line_row("1,000 `int`", ints, options, random),
        line_row("`1.5 2.25 3`, `double`", shortDoubles, options, random),
        line_row("`5 7 9`, `int`", shortInts, options, random)};
    std::puts("");
    bench::print_table(options,
                       "`os << line(v)` against the count and each element's shortest "
                       "`std::to_chars` text and one write, nanoseconds per call",
                       lineRows);
    return 0;
}
