#ifndef NUMERIC_VECTOR_READER_TOKENS_HPP
#define NUMERIC_VECTOR_READER_TOKENS_HPP

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

// Tokens for the reader's tests, shared by the programs that read them under
// different floating-point and locale settings.
namespace reader_tokens {

// Every element token must read exactly as extraction from a stream over that
// token alone reads it, tricky notations included.
template <typename T>
T extracted_alone(const std::string& token) {
    std::istringstream stream(token);
    T value{};
    stream >> value;
    return value;
}

// The same value: integers equal, floating point with the same sign and
// value, or both NaN (what libc++'s stream reads "nan" as). Comparing values
// rather than bytes leaves long double's padding out.
template <typename T>
bool same_value(T a, T b) {
    if constexpr (std::is_floating_point_v<T>)
        return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    else
        return a == b;
}

// The decimal digits of a number one greater.
inline std::string plus_one(std::string digits) {
    std::size_t at = digits.size();
    while (at > 0 && digits[at - 1] == '9') digits[--at] = '0';
    if (at == 0) return "1" + digits;
    ++digits[at - 1];
    return digits;
}

// An integer type's limits and one past each, with signs and leading zeros,
// and for unsigned types the minus that the stream negates modulo 2^N.
template <typename T>
std::vector<std::string> limit_tokens() {
    using Limits = std::numeric_limits<T>;
    const std::string largest = std::to_string((Limits::max)());
    const std::string pastLargest = plus_one(largest);
    std::vector<std::string> tokens = {largest,
                                       pastLargest,
                                       "+" + largest,
                                       "+" + pastLargest,
                                       "000" + largest,
                                       "000" + pastLargest,
                                       "-" + largest,
                                       "-" + pastLargest,
                                       "-" + plus_one(pastLargest),
                                       "-0",
                                       "-1",
                                       "+0",
                                       "0000000000000000000000000000001",
                                       "99999999999999999999999",
                                       "-99999999999999999999999"};
    if constexpr (std::is_signed_v<T>) {
        const std::string lowest = std::to_string((Limits::min)());
        tokens.push_back(lowest);
        tokens.push_back("-" + plus_one(lowest.substr(1)));
        tokens.push_back("-000" + lowest.substr(1));
    }
    return tokens;
}

// Every element type whose tokens the reader converts itself.
using PlainTypes = testing::Types<short, unsigned short, int, unsigned, long, unsigned long,
                                  long long, unsigned long long, float, double, long double>;

inline const std::vector<std::string> tricky_tokens = {
    "", "\t", "0", "-0", "+5", "-", "+", "+-5", "--5", "007", "12345678901234567890", "-2147483649",
    "2147483648", "4294967296", "1.5", ".5", "5.", ".", "1e5", "1E+5", "1e", "1e+", "1e-", "1e-400",
    "1e400", "-1e400", "4.9e-324", "2.2250738585072011e-308", "1e-320", "0.1",
    "123456789012345678901234567890", "inf", "-inf", "nan", "NaN", "infinity", "0x1F", "0x",
    "1.5.3", "1..5", "1e5.5", "1,5", "\xc3\xa9", "9\x80", "3\r", "1.7976931348623157e308",
    "1.7976931348623159e308", "-0.0", "+.5e-3", "0e0", "00.00e00",
    // Characters that sort just before and after the digits.
    "1:", "1/", "/1", ":1", "12:3",
    // Values that x87 arithmetic rounds twice.
    "539927259536665e8", "28500735.8664E+20", "64848239254e+21", "-789829791049E+18",
    "+9548063391141E13", "48.7252781766E29", "6318321633383673E12",
    // Exponents and digit runs at the limits of the direct conversion.
    "9007199254740992", "9007199254740993", "9007199254740993e-22", "1e22", "1e23", "1e-22",
    "1e-23", "1234567890123456789", "12345678901234567891", "18446744073709551617",
    "18446744073709551616.5e-3", "0.0000000000000000000001234", "1e9999", "1e10000",
    "0e99999999999", "1e-99999999999", "-0e5",
    // Digits past the 19th that decide the rounding: the first 19 alone are a
    // tie, which rounds down to 9007199254740992.
    "9007199254740993.00000000000000000001"};

// Plain decimal tokens take the reader's fast path; on every platform's
// runtime they must still read exactly as its stream extraction reads them.
class RandomDecimals {
public:
    std::string token(int maxDigits, int minExponent, int maxExponent, bool alwaysExponent) {
        std::string text = pick(0, 3) == 0 ? "-" : pick(0, 5) == 0 ? "+" : "";
        std::string mantissa = digits(pick(1, maxDigits));
        // A decimal point anywhere in the digits, or none.
        if (pick(0, 1) == 1)
            mantissa.insert(static_cast<std::size_t>(pick(0, static_cast<int>(mantissa.size()))),
                            ".");
        text += mantissa;
        if (alwaysExponent || pick(0, 2) == 0)
            text += (pick(0, 1) == 1 ? "e" : "E") + std::string(pick(0, 3) == 0 ? "+" : "") +
                    std::to_string(pick(minExponent, maxExponent));
        return text;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    std::string digits(int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += static_cast<char>('0' + pick(0, 9));
        return text;
    }
    std::mt19937 random{20261222};
};

// Tokens as programs write them: random bit patterns of float and double
// printed at full and at the default precision, in each notation; values
// below 1 with a fixed count of decimals, with and without the leading 0;
// and values halfway between two doubles or two floats, and the integers on
// either side.
inline std::vector<std::string> written_tokens(int count) {
    std::mt19937_64 random(20270105);
    std::vector<std::string> tokens;
    char text[64];
    const char* const formats[] = {"%.17g", "%.9g", "%.6g", "%.15g", "%.18e", "%.16e"};
    for (int i = 0; i < count; ++i) {
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (i % 3 == 1) {  // within float's range
            float narrow = 0;
            const auto narrowBits = static_cast<std::uint32_t>(bits);
            std::memcpy(&narrow, &narrowBits, sizeof narrow);
            value = static_cast<double>(narrow);
        }
        if (std::isfinite(value)) {
            std::snprintf(text, sizeof text, formats[i % 6], value);
            tokens.emplace_back(text);
        }
        std::snprintf(text, sizeof text, "%.8f", std::ldexp(static_cast<double>(bits >> 40), -24));
        tokens.emplace_back(i % 2 == 0 ? text + 1 : text);  // ".49838599" too
        // Odd 54-bit (or 25-bit) integers lie halfway between two doubles (or
        // floats), and so do their halves, quarters, eighths and sixteenths,
        // written exactly: odd * 5^k with the point k digits from the end.
        const int significand = i % 2 == 0 ? 54 : 25;
        const std::uint64_t odd = (bits >> (64 - significand)) |
                                  (std::uint64_t{1} << (significand - 1)) | 1;
        const int halvings = static_cast<int>(bits % 5);
        for (const std::uint64_t near : {odd - 1, odd, odd + 1}) {
            std::uint64_t digits = near;
            for (int k = 0; k < halvings; ++k) digits *= 5;
            std::string token = std::to_string(digits);
            if (halvings > 0) token.insert(token.size() - static_cast<std::size_t>(halvings), ".");
            tokens.push_back(token);
        }
        tokens.push_back(std::to_string(odd) + "e" + std::to_string(bits % 23));
    }
    return tokens;
}

}  // namespace reader_tokens

#endif
