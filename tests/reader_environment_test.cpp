// The reader under floating-point and C locale settings that a program may
// change behind its back. A program of its own: these settings are the
// process's, and GoogleTest formats doubles itself.
#include <cfenv>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reader_tokens.hpp"
#include "test_support.hpp"

using numeric_vector::Vector;
using reader_tokens::extracted_alone;
using reader_tokens::RandomDecimals;
using reader_tokens::tricky_tokens;
using test_support::read_line;

namespace {

std::vector<double> extracted_each(const std::vector<std::string>& tokens) {
    std::vector<double> values;
    for (const std::string& token : tokens) values.push_back(extracted_alone<double>(token));
    return values;
}

std::string line_of(const std::vector<std::string>& tokens) {
    std::string line = std::to_string(tokens.size());
    for (const std::string& token : tokens) line += " " + token;
    return line;
}

// The first few tokens whose bits differ from the expected values', and how
// many do.
std::string differences(const std::vector<std::string>& tokens, const Vector<double>& read,
                        const std::vector<double>& expected) {
    if (static_cast<std::size_t>(read.length()) != tokens.size()) return "the line's length";
    std::ostringstream report;
    report << std::setprecision(17);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const double actual = read[static_cast<int>(i)];
        if (std::memcmp(&actual, &expected[i], sizeof(double)) != 0 && ++differing <= 5)
            report << "\"" << tokens[i] << "\": read " << actual << ", expected " << expected[i]
                   << "\n";
    }
    if (differing != 0) report << differing << " of " << tokens.size() << " tokens differ";
    return report.str();
}

// Shortest-form round trips of doubles spread over the whole range, which
// take the C library's conversion where the reader has no exact one.
std::vector<std::string> round_trip_tokens(int count) {
    std::mt19937_64 random(20261223);
    std::vector<std::string> tokens;
    while (tokens.size() < static_cast<std::size_t>(count)) {
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!(value == value) || value - value != 0) continue;  // NaNs and infinities
        char text[32];
        (void)std::snprintf(text, sizeof text, "%.17g", value);
        tokens.emplace_back(text);
    }
    return tokens;
}

std::vector<std::string> mixed_tokens() {
    std::vector<std::string> tokens = tricky_tokens;
    tokens.erase(tokens.begin(), tokens.begin() + 2);  // the empty and the blank token
    RandomDecimals random;
    for (int i = 0; i < 6000; ++i) tokens.push_back(random.token(19, -30, 30, true));
    for (int i = 0; i < 2000; ++i) tokens.push_back(random.token(20, -330, 310, false));
    const std::vector<std::string> roundTrips = round_trip_tokens(2000);
    tokens.insert(tokens.end(), roundTrips.begin(), roundTrips.end());
    return tokens;
}

#if (defined(__GNUC__) || defined(__clang__)) && defined(__i386__)
#define X87_MODES_TESTED 1

unsigned short x87_control_word() {
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return control;
}

void set_x87_control_word(unsigned short control) { __asm__ volatile("fldcw %0" : : "m"(control)); }

constexpr unsigned short precision_bits = 0x0300;

struct Precision {
    const char* name;
    unsigned short bits;
};
constexpr Precision precisions[] = {{"24-bit", 0x0000}, {"53-bit", 0x0200}, {"64-bit", 0x0300}};

struct Rounding {
    const char* name;
    int mode;
};
constexpr Rounding roundings[] = {{"FE_TONEAREST", FE_TONEAREST},
                                  {"FE_UPWARD", FE_UPWARD},
                                  {"FE_DOWNWARD", FE_DOWNWARD},
                                  {"FE_TOWARDZERO", FE_TOWARDZERO}};

// Sets the x87 precision and a rounding direction (fesetround sets SSE's too)
// for its lifetime, and puts back what was there before, whatever fails.
class FloatingPointMode {
public:
    FloatingPointMode(unsigned short precision, int rounding)
        : savedControl(x87_control_word()), savedRounding(std::fegetround()) {
        ok = std::fesetround(rounding) == 0;
        set_x87_control_word(
            static_cast<unsigned short>((x87_control_word() & ~precision_bits) | precision));
    }
    FloatingPointMode(const FloatingPointMode&) = delete;
    FloatingPointMode& operator=(const FloatingPointMode&) = delete;
    ~FloatingPointMode() {
        set_x87_control_word(savedControl);
        (void)std::fesetround(savedRounding);
    }

    bool ok;

private:
    unsigned short savedControl;
    int savedRounding;
};

#else
#define X87_MODES_TESTED 0
#endif

// Sets a rounding direction for its lifetime, then puts back the one before.
class RoundingDirection {
public:
    explicit RoundingDirection(int direction) : saved(std::fegetround()) {
        ok = std::fesetround(direction) == 0;
    }
    RoundingDirection(const RoundingDirection&) = delete;
    RoundingDirection& operator=(const RoundingDirection&) = delete;
    ~RoundingDirection() { (void)std::fesetround(saved); }

    bool ok;

private:
    int saved;
};

struct Direction {
    const char* name;
    int mode;
};
constexpr Direction directions[] = {{"FE_TONEAREST", FE_TONEAREST},
                                    {"FE_UPWARD", FE_UPWARD},
                                    {"FE_DOWNWARD", FE_DOWNWARD},
                                    {"FE_TOWARDZERO", FE_TOWARDZERO}};

// Decimals with more digits than one exact operation takes, which each
// direction rounds its own way; a few at the range's ends; and negative ones
// that one inexact operation gives, which upward and downward rounding tell
// from their magnitudes.
const std::vector<std::string> long_decimals = {"-779795E18",
                                                "-36926041.3e-10",
                                                "-0.1",
                                                "-1e-22",
                                                "-9007199254740991e22",
                                                "-3e-5",
                                                "0.3000000000000000000001",
                                                "-0.3000000000000000000001",
                                                "0.1000000000000000000000001",
                                                "-0.1000000000000000000000001",
                                                "1.00000000000000000001",
                                                "-1.00000000000000000001",
                                                "0.99999999999999999999",
                                                "3.14159265358979323846264338327950288",
                                                "2.7182818284590452354e-5",
                                                "12345678901234567890123",
                                                "-98765432109876543210e-30",
                                                "9007199254740993",
                                                "-9007199254740993",
                                                "18446744073709551617",
                                                "1.2345678901234567890123e100",
                                                "4.9406564584124654e-324",
                                                "2.2250738585072011e-308",
                                                "1.7976931348623157e308",
                                                "1.7976931348623158e308",
                                                "0.1e-2",
                                                "123456789e-30",
                                                "7e-20",
                                                "-3e25"};

// Stream extraction rounds as the rounding direction says (MinGW-w64's to
// nearest in every one): each token must read as the stream reads it under
// the same direction, whichever conversion the reader takes for it.
TEST(RoundingDirections, TokensReadAsTheStreamReadsThemInEveryDirection) {
    std::vector<std::string> tokens = long_decimals;
    const std::vector<std::string> mixed = mixed_tokens();
    tokens.insert(tokens.end(), mixed.begin(), mixed.end());
    const std::string line = line_of(tokens);
    for (const Direction& direction : directions) {
        std::vector<double> expected;
        Vector<double> read;
        {
            const RoundingDirection set(direction.mode);
            ASSERT_TRUE(set.ok) << direction.name;
            expected = extracted_each(tokens);
            read = read_line<double>(line);
        }
        const std::string report = differences(tokens, read, expected);
        EXPECT_TRUE(report.empty()) << direction.name << ": " << report;
    }
}

// float and long double take the stream in every direction but to nearest,
// where the reader rounds them itself: each token still reads as the stream
// reads it under the same direction.
template <typename T>
std::string differences_in_every_direction(const std::vector<std::string>& tokens) {
    const std::string line = line_of(tokens);
    std::ostringstream report;
    for (const Direction& direction : directions) {
        std::vector<T> expected;
        Vector<T> read;
        {
            const RoundingDirection set(direction.mode);
            if (!set.ok) return std::string("cannot set ") + direction.name;
            for (const std::string& token : tokens) expected.push_back(extracted_alone<T>(token));
            read = read_line<T>(line);
        }
        std::size_t differing = 0;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const T actual = read[static_cast<int>(i)];
            if (!reader_tokens::same_value(actual, expected[i]) && ++differing <= 3)
                report << direction.name << ": \"" << tokens[i] << "\" read "
                       << std::setprecision(21) << actual << ", expected " << expected[i] << "\n";
        }
    }
    return report.str();
}

TEST(RoundingDirections, FloatAndLongDoubleTokensReadAsTheStreamReadsThemInEveryDirection) {
    std::vector<std::string> tokens = long_decimals;
    const std::vector<std::string> mixed = mixed_tokens();
    tokens.insert(tokens.end(), mixed.begin(), mixed.end());
    const std::vector<std::string> written = reader_tokens::written_tokens(500);
    tokens.insert(tokens.end(), written.begin(), written.end());
    EXPECT_EQ(differences_in_every_direction<float>(tokens), "");
    EXPECT_EQ(differences_in_every_direction<long double>(tokens), "");
}

// Precision control is unknown to C and C++, so it must change no value; and
// each rounding direction must give what the stream gives under it. The
// stream is the reference at 64 bits only: MinGW's own misrounds at 24.
TEST(X87Modes, TokensReadAsTheStreamAtExtendedPrecisionInEveryMode) {
#if X87_MODES_TESTED
    const std::vector<std::string> tokens = mixed_tokens();
    const std::string line = line_of(tokens);
    // First at the process's own mode, as most programs read, so that what
    // the reader finds out about the unit there holds for the modes after it.
    const std::string atDefault =
        differences(tokens, read_line<double>(line), extracted_each(tokens));
    EXPECT_TRUE(atDefault.empty()) << "at the default mode: " << atDefault;
    for (const Rounding& rounding : roundings) {
        std::vector<double> expected;
        {
            const FloatingPointMode extended(0x0300, rounding.mode);
            ASSERT_TRUE(extended.ok) << rounding.name;
            expected = extracted_each(tokens);
        }
        for (const Precision& precision : precisions) {
            Vector<double> read;
            {
                const FloatingPointMode mode(precision.bits, rounding.mode);
                read = read_line<double>(line);
            }
            const std::string report = differences(tokens, read, expected);
            EXPECT_TRUE(report.empty())
                << precision.name << " precision, " << rounding.name << ": " << report;
        }
    }
#else
    GTEST_SKIP() << "the x87 unit's modes matter to reads on 32-bit x86 only (GCC or clang)";
#endif
}

// Where the x87 conversion is compiled in for reads, the process's own mode
// must let it run, or the test above would try the other conversions only;
// and a first look under another mode must not turn it off for good.
TEST(X87Modes, ExtendedConversionRunsAtTheDefaultModeOnly) {
#if X87_MODES_TESTED
    if (numeric_vector::detail::config::from_chars_rounds_correctly)
        GTEST_SKIP() << "reads take std::from_chars here, not the x87 conversion";
    ASSERT_EQ(x87_control_word() & 0x0F00, 0x0300)
        << "the process does not start at 64-bit precision and rounding to nearest";
    for (const Precision& precision : precisions) {
        for (const Rounding& rounding : roundings) {
            bool used = false;
            {
                const FloatingPointMode mode(precision.bits, rounding.mode);
                used = numeric_vector::detail::decimal_fallbacks::x87_extended_and_nearest();
            }
            const bool expected = precision.bits == 0x0300 && rounding.mode == FE_TONEAREST;
            EXPECT_EQ(used, expected) << precision.name << " precision, " << rounding.name;
        }
    }
    EXPECT_TRUE(numeric_vector::detail::decimal_fallbacks::x87_extended_and_nearest())
        << "at the default mode (valgrind's x87 arithmetic is only double-wide)";
#else
    GTEST_SKIP() << "reads take no x87 conversion here: it is for 32-bit x86 (GCC or clang)";
#endif
}

// Tokens that no exact operation nor the x87 conversion gives (20 digits, a
// scale past two powers of ten) reach the C library's strtod, whose precision
// the reader raises on MinGW: the program's own mode must come back.
TEST(X87Modes, ReadsLeaveTheControlWordAsItWas) {
#if X87_MODES_TESTED
    for (const Precision& precision : precisions) {
        const FloatingPointMode mode(precision.bits, FE_TONEAREST);
        const unsigned short before = x87_control_word();
        (void)read_line<double>("3 0.1 12345678901234567890 1.5e-300");
        EXPECT_EQ(x87_control_word(), before) << precision.name << " precision";
    }
#else
    GTEST_SKIP() << "the x87 unit's modes matter to reads on 32-bit x86 only (GCC or clang)";
#endif
}

// The C locale of a program that called setlocale(LC_ALL, "") on a German or
// French system; set for its lifetime, then the one before it comes back.
class CommaCLocale {
public:
    CommaCLocale() : saved(std::setlocale(LC_ALL, nullptr)) {
        for (const char* name : names) {
            if (std::setlocale(LC_ALL, name) != nullptr &&
                std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                active = name;
                return;
            }
        }
        (void)std::setlocale(LC_ALL, saved.c_str());
    }
    CommaCLocale(const CommaCLocale&) = delete;
    CommaCLocale& operator=(const CommaCLocale&) = delete;
    ~CommaCLocale() { (void)std::setlocale(LC_ALL, saved.c_str()); }

    static std::string tried() {
        std::string list;
        for (const char* name : names) list += (list.empty() ? "" : ", ") + std::string(name);
        return list;
    }

    const char* active = nullptr;

private:
    static constexpr const char* names[] = {"de_DE.UTF-8",         "de_DE.utf8",
                                            "fr_FR.UTF-8",         "fr_FR.utf8",
                                            "German_Germany.1252", "French_France.1252"};
    std::string saved;
};

TEST(CommaCLocale, TokensReadAsTheClassicStreamReadsThem) {
    std::vector<std::string> tokens = mixed_tokens();
    for (const char* token : {"1.5", "1,5", "-2.5e-3", "3,25e2", "0.1"}) tokens.emplace_back(token);
    const std::vector<double> expected = extracted_each(tokens);
    const std::string line = line_of(tokens);
    Vector<double> read;
    {
        const CommaCLocale locale;
        if (locale.active == nullptr)
            GTEST_SKIP() << "no C locale with a decimal comma: tried " << CommaCLocale::tried()
                         << " (on glibc, install locales and run localedef -i de_DE -f UTF-8 "
                            "de_DE.UTF-8)";
        read = read_line<double>(line);
    }
    const std::string report = differences(tokens, read, expected);
    EXPECT_TRUE(report.empty()) << report;
}

}  // namespace
