#ifndef NUMERIC_VECTOR_READER_TOKENS_HPP
#define NUMERIC_VECTOR_READER_TOKENS_HPP

#include <random>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace reader_tokens

#endif
