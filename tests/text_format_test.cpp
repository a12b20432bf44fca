#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "reader_tokens.hpp"
#include "test_support.hpp"

using numeric_vector::Vector;
using reader_tokens::extracted_alone;
using reader_tokens::RandomDecimals;
using reader_tokens::same_value;
using reader_tokens::tricky_tokens;
using test_support::elements_of;
using test_support::names_check;
using test_support::read_line;

namespace {

template <typename T>
struct AcceptedLine {
    std::string line;
    std::vector<T> elements;
};

template <typename T>
void PrintTo(const AcceptedLine<T>& row, std::ostream* os) {
    *os << '"' << row.line << '"';
}

class IntLines : public testing::TestWithParam<AcceptedLine<int>> {};

TEST_P(IntLines, ReadAsDeclared) {
    EXPECT_EQ(elements_of(read_line<int>(GetParam().line)), GetParam().elements);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, IntLines,
    testing::Values(AcceptedLine<int>{"0", {}}, AcceptedLine<int>{"3 1 2 3", {1, 2, 3}},
                    AcceptedLine<int>{"3 1 2 3 ", {1, 2, 3}},
                    AcceptedLine<int>{"\t3 1 2 3", {1, 2, 3}},
                    AcceptedLine<int>{"3 1  2", {1, 0, 2}}, AcceptedLine<int>{"2 1 \t", {1, 0}},
                    AcceptedLine<int>{"1 7x", {7}}, AcceptedLine<int>{"1 1:", {1}},
                    AcceptedLine<int>{"3 -4 +5 -0", {-4, 5, 0}}, AcceptedLine<int>{"1 abc", {0}},
                    AcceptedLine<int>{"2 99999999999 -99999999999", {INT_MAX, INT_MIN}},
                    AcceptedLine<int>{"2 2147483647 -2147483648", {INT_MAX, INT_MIN}},
                    AcceptedLine<int>{"1 1.5", {1}}, AcceptedLine<int>{"1 0x1F", {0}},
                    AcceptedLine<int>{"1 \t9", {9}},
                    // Only the space separates tokens: a tab is part of one.
                    AcceptedLine<int>{"2 1\t5 3", {1, 3}},
                    // An empty size token, or one that reads as -1, leaves the
                    // size to the next token.
                    AcceptedLine<int>{" 2 1 2", {1, 2}}, AcceptedLine<int>{"-1 2 5 6", {5, 6}},
                    AcceptedLine<int>{"\t 1 5", {5}},
                    // A size token that is no number declares nothing.
                    AcceptedLine<int>{"size", {}}, AcceptedLine<int>{"3 1 2 3\r", {1, 2, 3}}));

class DoubleLines : public testing::TestWithParam<AcceptedLine<double>> {};

TEST_P(DoubleLines, ReadAsDeclared) {
    EXPECT_EQ(elements_of(read_line<double>(GetParam().line)), GetParam().elements);
}

INSTANTIATE_TEST_SUITE_P(Reader, DoubleLines,
                         testing::Values(AcceptedLine<double>{"2 1.5 -2e3", {1.5, -2000}},
                                         AcceptedLine<double>{"2 1.5 2.25", {1.5, 2.25}},
                                         AcceptedLine<double>{"3 .5 5. 1E2", {0.5, 5, 100}},
                                         // As this library's stream reads each token:
                                         // libstdc++ gives the largest double and
                                         // 0.0025, libc++ an infinity and 0.
                                         AcceptedLine<double>{"2 1e400 -1e400",
                                                              {extracted_alone<double>("1e400"),
                                                               extracted_alone<double>("-1e400")}},
                                         AcceptedLine<double>{"1 0.1", {0.1}},
                                         AcceptedLine<double>{"1 2.5e-3x",
                                                              {extracted_alone<double>("2.5e-3x")}},
                                         AcceptedLine<double>{"2 1.5\t5 3", {1.5, 3}}));

template <typename T>
void expect_line_reads_as_streams_read_each_token(const std::vector<std::string>& tokens) {
    std::string line = std::to_string(tokens.size());
    for (const std::string& token : tokens) line += " " + token;
    const Vector<T> vector = read_line<T>(line);
    ASSERT_EQ(static_cast<std::size_t>(vector.length()), tokens.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const T expected = extracted_alone<T>(tokens[i]);
        const T& actual = vector[static_cast<int>(i)];
        if (!same_value(actual, expected) && ++differing <= 5)
            ADD_FAILURE() << "token \"" << tokens[i] << "\": read " << std::setprecision(21)
                          << +actual << ", stream reads " << +expected;
    }
    EXPECT_EQ(differing, 0U) << "of " << tokens.size() << " tokens";
}

// Every type the reader converts itself reads each token as its stream
// does, which the tests ask rather than state: libraries differ at the edges.
template <typename T>
class PlainTokens : public testing::Test {};
TYPED_TEST_SUITE(PlainTokens, reader_tokens::PlainTypes, test_support::ByIndex);

// Notations at the edges of every form, and every integer type's limits and
// one past them (a unsigned negation dropped, or a clamp on the wrong side,
// fails here).
TYPED_TEST(PlainTokens, TrickyTokensAndLimitsMatchStreamExtraction) {
    std::vector<std::string> tokens = tricky_tokens;
    for (const auto& limits :
         {reader_tokens::limit_tokens<short>(), reader_tokens::limit_tokens<unsigned short>(),
          reader_tokens::limit_tokens<int>(), reader_tokens::limit_tokens<unsigned>(),
          reader_tokens::limit_tokens<long long>(),
          reader_tokens::limit_tokens<unsigned long long>()})
        tokens.insert(tokens.end(), limits.begin(), limits.end());
    // Each token alone on a line, where it ends at the line's end (an empty
    // one would be no token there), and all on one.
    for (const std::string& token : tokens) {
        if (token.empty()) continue;
        const Vector<TypeParam> vector = read_line<TypeParam>("1 " + token);
        ASSERT_EQ(vector.length(), 1) << token;
        EXPECT_TRUE(same_value(vector[0], extracted_alone<TypeParam>(token)))
            << "token \"" << token << "\": read " << std::setprecision(21) << +vector[0]
            << ", stream reads " << +extracted_alone<TypeParam>(token);
    }
    expect_line_reads_as_streams_read_each_token<TypeParam>(tokens);
}

// Tokens as programs write them, halfway points among them, and digit runs
// of 1 to 40 digits with exponents across every type's range.
TYPED_TEST(PlainTokens, WrittenAndRandomTokensMatchStreamExtraction) {
    std::vector<std::string> tokens = reader_tokens::written_tokens(3000);
    RandomDecimals random;
    for (int i = 0; i < 4000; ++i) tokens.push_back(random.token(40, -340, 310, false));
    for (int i = 0; i < 4000; ++i) tokens.push_back(random.token(20, -50, 40, false));
    expect_line_reads_as_streams_read_each_token<TypeParam>(tokens);
}

TEST(ReaderTokens, RandomDecimalsMatchStreamExtraction) {
    RandomDecimals random;
    std::vector<std::string> tokens;
    for (int i = 0; i < 20000; ++i) tokens.push_back(random.token(20, -330, 310, false));
    expect_line_reads_as_streams_read_each_token<double>(tokens);
    expect_line_reads_as_streams_read_each_token<int>(tokens);
}

// Up to 19 digits with an exponent of at most 30 either way: the values that
// a conversion in x87 registers rounds twice, about 2 in 100,000, lie here.
TEST(ReaderTokens, DecimalsWithModerateExponentsMatchStreamExtraction) {
    RandomDecimals random;
    std::vector<std::string> tokens;
    for (int i = 0; i < 500000; ++i) tokens.push_back(random.token(19, -30, 30, true));
    expect_line_reads_as_streams_read_each_token<double>(tokens);
}

// Scales past the reach of two operations in x87 registers, and on past that
// of any one power of ten a double holds.
TEST(ReaderTokens, DecimalsWithWideExponentsMatchStreamExtraction) {
    RandomDecimals random;
    std::vector<std::string> tokens;
    for (int i = 0; i < 200000; ++i) tokens.push_back(random.token(19, -120, 120, true));
    expect_line_reads_as_streams_read_each_token<double>(tokens);
}

// The conversion in x87 extended precision, which 32-bit x86 reads take, runs
// here on every x86 target, against the stream that reads the same text.
TEST(ReaderTokens, ExtendedPrecisionDecimalsMatchStreamExtraction) {
    if (!numeric_vector::detail::decimal_fallbacks::x87_extended_and_nearest())
        GTEST_SKIP() << "no x87 unit here set to 64-bit precision and rounding to nearest";
    std::size_t converted = 0;
    std::size_t differing = 0;
    const auto check = [&](std::uint64_t mantissa, int scale) {
        double magnitude = 0;
        if (!numeric_vector::detail::decimal_fallbacks::x87_convert(mantissa, scale, magnitude))
            return;
        ++converted;
        const std::string token = std::to_string(mantissa) + "e" + std::to_string(scale);
        const double expected = extracted_alone<double>(token);
        if (std::memcmp(&magnitude, &expected, sizeof(double)) != 0 && ++differing <= 5)
            ADD_FAILURE() << "token \"" << token << "\": converted " << std::setprecision(17)
                          << magnitude << ", stream reads " << expected;
    };
    // Two operations leave these a unit or two of the last 64-bit place from
    // a halfway point, on its other side.
    check(88719, -36);
    check(286946884875973898, 54);
    check(6396944943372, 48);
    check(143039520062847, 46);
    std::mt19937_64 random(20261222);
    for (int i = 0; i < 500000; ++i) {
        const int digits = std::uniform_int_distribution<int>(1, 19)(random);
        std::uint64_t mantissa = random() % 10;
        for (int k = 1; k < digits; ++k) mantissa = mantissa * 10 + random() % 10;
        check(mantissa, std::uniform_int_distribution<int>(-60, 60)(random));
    }
    EXPECT_EQ(differing, 0U) << "of " << converted << " converted tokens";
}

TEST(ReaderTokens, DenormalsAndNegativeZeroSurvive) {
    const Vector<double> vector = read_line<double>("2 -0 4.9e-324");
    EXPECT_TRUE(std::signbit(vector[0]));
    EXPECT_EQ(vector[1], extracted_alone<double>("4.9e-324"));
}

TEST(Reader, ConsumesExactlyOneLinePerCall) {
    std::istringstream input("3 1 2 3\n2 5 6\n1 9");
    Vector<int> first;
    Vector<int> second;
    Vector<int> third;
    input >> first >> second;
    EXPECT_EQ(elements_of(first), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(elements_of(second), (std::vector<int>{5, 6}));
    EXPECT_TRUE(input.good());
    input >> third;
    EXPECT_EQ(elements_of(third), (std::vector<int>{9}));
    EXPECT_TRUE(input.eof());
}

// A stream buffer that hands out its text a few characters at a time, as a
// file's buffer ends where it ends: a line may lie partly in it.
class ChunkedBuffer : public std::streambuf {
public:
    ChunkedBuffer(std::string content, std::size_t chunk) : text(std::move(content)), size(chunk) {}

private:
    int_type underflow() override {
        if (at >= text.size()) return traits_type::eof();
        char* const first = &text[at];
        const std::size_t taken = std::min(size, text.size() - at);
        at += taken;
        setg(first, first, first + taken);
        return traits_type::to_int_type(*first);
    }

    std::string text;
    std::size_t size;
    std::size_t at = 0;
};

// Lines read where the buffer holds them whole, and copied where it does not:
// each way consumes its line and its '\n' only, and the text after them
// stays for the next read (a line read in place but consumed short or long
// fails here).
TEST(Reader, LinesAcrossTheStreamBuffersChunksReadAlike) {
    const std::string text = "3 1 2 3\n2 -5 60000\n\n1 9\nnext";
    for (std::size_t chunk = 1; chunk <= text.size(); ++chunk) {
        ChunkedBuffer buffer(text, chunk);
        std::istream input(&buffer);
        Vector<int> first;
        Vector<long long> second;
        input >> first >> second;
        EXPECT_EQ(elements_of(first), (std::vector<int>{1, 2, 3})) << "chunks of " << chunk;
        EXPECT_EQ(elements_of(second), (std::vector<long long>{-5, 60000}))
            << "chunks of " << chunk;
        std::string empty;
        std::getline(input, empty);
        EXPECT_EQ(empty, "") << "chunks of " << chunk;
        Vector<double> third;
        input >> third;
        EXPECT_EQ(elements_of(third), (std::vector<double>{9})) << "chunks of " << chunk;
        std::string rest;
        std::getline(input, rest);
        EXPECT_EQ(rest, "next") << "chunks of " << chunk;
        EXPECT_TRUE(input.eof()) << "chunks of " << chunk;
    }
}

TEST(Reader, MalformedLineDoesNotFailTheStream) {
    std::istringstream input("1 abc\n");
    Vector<int> vector;
    input >> vector;
    EXPECT_TRUE(input.good());
}

TEST(Reader, TargetThatHeldElementsKeepsItsCount) {
    // Its count stays, so the line's elements follow positions that the fresh
    // storage holds as zeros.
    Vector<int> vector = Vector<int>{8};
    std::istringstream input("2 7");
    input >> vector;
    EXPECT_EQ(elements_of(vector), (std::vector<int>{0, 7}));
}

TEST(Reader, StorageThatHeldOtherValuesReadsAsZerosAndTokens) {
    // A block of the line's size, written all over and freed just before, is
    // the one that the line is likely to get: none of its old values may show,
    // past the link that a kept block holds at its start either.
    Vector<int> vector = Vector<int>{8, 9, 10};
    {
        Vector<int> used;
        while (used.length() < 100) used.append(-1);
    }
    std::string line = "100";
    std::vector<int> expected{0, 0, 0};
    for (int i = 3; i < 100; ++i) {
        line += i == 50 ? " " : " 7";  // an empty token holds no number: 0
        expected.push_back(i == 50 ? 0 : 7);
    }
    std::istringstream input(line);
    input >> vector;
    EXPECT_EQ(elements_of(vector), expected);
}

TEST(Reader, LongLinesReadWhole) {
    std::string line = "150";
    std::vector<int> expected;
    for (int i = 0; i < 150; ++i) {
        line += " " + std::to_string(i * 3 - 200);
        expected.push_back(i * 3 - 200);
    }
    const Vector<int> vector = read_line<int>(line);
    EXPECT_EQ(elements_of(vector), expected);
    std::vector<int> doubled;
    for (const int value : expected) doubled.push_back(2 * value);
    EXPECT_EQ(elements_of(vector + vector), doubled);
}

TEST(Reader, FallsBackToTheStreamUnderAnotherLocale) {
#if !defined(__cpp_rtti) && !defined(__GXX_RTTI)
    GTEST_SKIP() << "a facet of a file without RTTI cannot be used: the standard library's "
                    "use_facet casts to it dynamically";
#endif
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const Vector<double> vector = read_line<double>("2 1,5 2.5");
    std::locale::global(previous);
    EXPECT_EQ(elements_of(vector), (std::vector<double>{1.5, 2}));
}

using ReaderDeathTest = testing::Test;

TEST_F(ReaderDeathTest, MismatchedOrMissingCountsFail) {
    const char* const failing[] = {
        "3 1 2",           // fewer elements than declared
        "3 1 2 3 4",       // more
        "",                // empty line
        " ",               // an empty size token and nothing after it
        "2000000000 1 2",  // a size no line of this length can fill
        "-5 1",            // negative size
        "-1",              // a size that never arrives
        "0 1",
    };
    for (const char* line : failing) {
        EXPECT_DEATH(read_line<int>(line), names_check("size == vector.length()"))
            << '"' << line << '"';
    }
}

TEST_F(ReaderDeathTest, EndOfInputFails) {
    std::istringstream input("1 5\n");
    Vector<int> first;
    input >> first;
    Vector<int> second;
    EXPECT_DEATH(input >> second, names_check("size == vector.length()"));
}

TEST_F(ReaderDeathTest, TargetThatHeldElementsFailsOnMismatch) {
    Vector<int> vector = Vector<int>{1, 2, 3, 4, 5};
    std::istringstream input("3 1 2 3");
    EXPECT_DEATH(input >> vector, names_check("size == vector.length()"));
}

TEST(Writer, WritesEachElementFollowedByASpace) {
    std::ostringstream out;
    out << Vector<int>{5, 7, 9} << '|' << Vector<int>() << '|' << Vector<double>{1.5, 2.25} << '|'
        << Vector<int>{-1};
    EXPECT_EQ(out.str(), "5 7 9 ||1.5 2.25 |-1 ");
}

TEST(Writer, UsesTheStreamsFormatting) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(2) << Vector<double>{1.5, 1e6};
    EXPECT_EQ(out.str(), "1.50 1000000.00 ");
}

TEST(Writer, WritesASumHandedAsATemporary) {
    std::ostringstream out;
    const Vector<int> b = Vector<int>{4, 5, 6};
    out << b + b;
    EXPECT_EQ(out.str(), "8 10 12 ");
}

}  // namespace

namespace {

// Non-negative integers of any size, 32 bits a limb, the lowest first: just
// enough to check the table of powers of five.
using Big = std::vector<std::uint64_t>;

Big big(std::uint64_t value) { return {value & 0xFFFFFFFFU, value >> 32}; }

Big times(const Big& a, const Big& b) {
    Big product(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            const std::uint64_t sum = product[i + j] + a[i] * b[j] + carry;
            product[i + j] = sum & 0xFFFFFFFFU;
            carry = sum >> 32;
        }
        for (std::size_t k = i + b.size(); carry != 0; ++k) {
            const std::uint64_t sum = product[k] + carry;
            product[k] = sum & 0xFFFFFFFFU;
            carry = sum >> 32;
        }
    }
    return product;
}

Big plus(Big a, const Big& b) {
    a.resize(std::max(a.size(), b.size()) + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint64_t sum = a[i] + (i < b.size() ? b[i] : 0) + carry;
        a[i] = sum & 0xFFFFFFFFU;
        carry = sum >> 32;
    }
    return a;
}

int bit_length(const Big& a) {
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != 0) {
            int bits = 0;
            while ((a[i] >> bits) != 0) ++bits;
            return static_cast<int>(i) * 32 + bits;
        }
    return 0;
}

bool bit(const Big& a, int at) {
    const auto limb = static_cast<std::size_t>(at / 32);
    return limb < a.size() && ((a[limb] >> (at % 32)) & 1) != 0;
}

// a < b.
bool less(const Big& a, const Big& b) {
    const int length = std::max(bit_length(a), bit_length(b));
    for (int at = length - 1; at >= 0; --at)
        if (bit(a, at) != bit(b, at)) return bit(b, at);
    return false;
}

Big power_of_two(int exponent) {
    Big power(static_cast<std::size_t>(exponent / 32 + 1), 0);
    power.back() = std::uint64_t{1} << (exponent % 32);
    return power;
}

}  // namespace

// Each entry is 5^q scaled into [2^127, 2^128) and rounded down, and the
// binary exponent that the conversion gives it is floor(log2(10^q)): an
// entry off by one place, or a wrong bit, reads every token of its scale
// wrongly.
TEST(PowersOfFive, EveryEntryIsTheFirst128BitsOfItsPower) {
    namespace powers = numeric_vector::detail::powers_of_five;
    Big power = big(1);  // 5^|q|
    std::vector<Big> powersOfFive;
    for (int q = 0; q <= std::max(-powers::smallest_exponent, powers::largest_exponent); ++q) {
        powersOfFive.push_back(power);
        power = times(power, big(5));
    }
    for (int q = powers::smallest_exponent; q <= powers::largest_exponent; ++q) {
        const powers::Entry& entry =
            powers::table.at(static_cast<std::size_t>(q - powers::smallest_exponent));
        const Big scaled = plus(times(big(entry.high), power_of_two(64)), big(entry.low));
        ASSERT_EQ(bit_length(scaled), 128) << "5^" << q;
        const Big& five = powersOfFive[static_cast<std::size_t>(q < 0 ? -q : q)];
        int log2OfPower = 0;  // floor(log2(5^q))
        if (q >= 0) {
            // entry * 2^s <= 5^q < (entry + 1) * 2^s, s = bits - 128, or
            // entry = 5^q * 2^-s where 5^q has fewer bits.
            const int shift = bit_length(five) - 128;
            log2OfPower = bit_length(five) - 1;
            if (shift <= 0) {
                EXPECT_FALSE(less(scaled, times(five, power_of_two(-shift))) ||
                             less(times(five, power_of_two(-shift)), scaled))
                    << "5^" << q;
            } else {
                EXPECT_FALSE(less(five, times(scaled, power_of_two(shift)))) << "5^" << q;
                EXPECT_TRUE(less(five, times(plus(scaled, big(1)), power_of_two(shift))))
                    << "5^" << q;
            }
        } else {
            // entry = floor(2^k / 5^-q): entry * 5^-q < 2^k < (entry + 1) * 5^-q.
            const Big product = times(scaled, five);
            const int k = bit_length(product);
            EXPECT_TRUE(less(power_of_two(k), plus(product, five))) << "5^" << q;
            log2OfPower = 127 - k;
        }
        EXPECT_EQ(numeric_vector::detail::nearest_binary::floor_log2_of_ten_to(q), q + log2OfPower)
            << "q = " << q;
    }
}
