// Reading the text format's lines (LineTokens) and converting their tokens:
// each token of a line gives what formatted extraction from a stream over
// that token alone gives. Plain numbers, by far the most common tokens, are
// read straight from the line for every integer type from short to unsigned
// long long, float, double and long double, each type in one place
// (TokenConverter::parse_plain), without the stream's set-up per token;
// everything else goes to the stream.

#ifndef NUMERIC_VECTOR_DETAIL_TOKEN_READER_HPP
#define NUMERIC_VECTOR_DETAIL_TOKEN_READER_HPP

#include <algorithm>
#include <array>
#include <cfenv>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <locale>
#include <optional>
#include <streambuf>
#include <string>
#include <type_traits>

#include "config.hpp"
#include "decimal_fallbacks.hpp"
#include "digit_runs.hpp"
#include "nearest_binary.hpp"

#if NUMERIC_VECTOR_DETAIL_SSE2
#include <emmintrin.h>
#endif

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {

// A read-only stream buffer over characters that the caller keeps alive.
// Its vtable goes in every file that uses it, which a header-only library
// cannot avoid: clang's -Wweak-vtables is off for it.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wweak-vtables"
#endif
class CharRangeBuffer : public std::streambuf {
public:
    void reset(const char* begin, const char* end) {
        char* first = const_cast<char*>(begin);  // never written: no put area
        setg(first, first, first + (end - begin));
    }
};
#ifdef __clang__
#pragma clang diagnostic pop
#endif

inline const char* find_space(const char* p, const char* end) noexcept {
    const void* space = std::memchr(p, ' ', static_cast<std::size_t>(end - p));
    return space != nullptr ? static_cast<const char*>(space) : end;
}

#if NUMERIC_VECTOR_DETAIL_SSE2
// Counts the spaces of whole 16-byte chunks from `p` on into `spaces`, and
// returns where the chunks end.
inline const char* count_spaces_in_chunks(const char* p, const char* end,
                                          std::size_t& spaces) noexcept {
    // Each compare gives -1 per space; 255 rounds fit a byte, then psadbw sums.
    const __m128i space = _mm_set1_epi8(' ');
    while (end - p >= 16) {
        const std::ptrdiff_t rounds = std::min<std::ptrdiff_t>((end - p) / 16, 255);
        __m128i counts = _mm_setzero_si128();
        for (std::ptrdiff_t round = 0; round < rounds; ++round, p += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(chunk, space));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        spaces += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                  static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
    return p;
}
#else
inline const char* count_spaces_in_chunks(const char* p, const char* /*end*/,
                                          std::size_t& /*spaces*/) noexcept {
    return p;
}
#endif

inline std::size_t count_spaces(const char* p, const char* end) noexcept {
    std::size_t spaces = 0;
    p = count_spaces_in_chunks(p, end, spaces);
    return spaces + static_cast<std::size_t>(std::count(p, end, ' '));
}

// A decimal number as mantissa * 10^scale.
struct Decimal {
    static constexpr int max_digits = 19;       // all of them fit in 64 bits
    static constexpr int max_magnitude = 9999;  // of the scale and the exponent

    bool negative = false;
    std::uint64_t mantissa = 0;
    int scale = 0;
    // Every digit is in `mantissa` and the whole exponent in `scale`.
    bool complete = true;

    // [+-]digits[.digits][(e|E)[+-]digits] with at least one mantissa digit,
    // from `p` on in a line ending at `end`. Returns the end of the number's
    // form, or nullptr where the text does not begin with it. `*end` is a
    // character of no number, where the scans stop.
    const char* scan(const char* p, const char* end) noexcept {
        negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        // Every digit goes into the mantissa, modulo 2^64; whether they were
        // more than it holds is asked once, at the end.
        const char* const integer = p;
        // Values below 1 written without an exponent (0.25) skip the word's
        // three steps for their zero.
        if (p[0] == '0' && p[1] == '.')
            ++p;
        else
            p = digit_runs::take(p, end, mantissa);
        const char* const integerEnd = p;
        const char* fraction = p;
        if (*p == '.') {
            fraction = ++p;
            p = digit_runs::take(p, end, mantissa);
        }
        const auto integerDigits = integerEnd - integer;
        const char* const fractionEnd = p;
        const auto fractionDigits = fractionEnd - fraction;
        if (integerDigits + fractionDigits == 0) return nullptr;
        long exponent = 0;
        if (*p == 'e' || *p == 'E') {
            p = scan_exponent(p + 1, exponent);
            if (p == nullptr) return nullptr;
        }
        if (integerDigits + fractionDigits > max_digits)
            complete = significant_digits(integer, integerEnd, fraction, fractionEnd) <= max_digits;
        // The fraction's digits bound the scale before the exponent joins it.
        if (fractionDigits > max_magnitude) {
            complete = false;
        } else {
            const long wholeScale = exponent - static_cast<long>(fractionDigits);
            if (wholeScale < -max_magnitude || wholeScale > max_magnitude) complete = false;
            scale = static_cast<int>(std::clamp<long>(wholeScale, -max_magnitude, max_magnitude));
        }
        return p;
    }

    // The signed mantissa * 10^scale, where one correctly rounded operation
    // gives it: up to 2^53 scaled by at most 10^22. The sign goes on before
    // the operation, since upward and downward rounding tell the signs apart.
    bool exact(double& value) const noexcept {
        constexpr std::uint64_t exact_limit = std::uint64_t{1} << 53;
        // Every power of ten that a double holds exactly.
        static constexpr std::array<double, 23> powers = {
            1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        constexpr int max_power = static_cast<int>(powers.size()) - 1;
        if (!complete) return false;
        if (mantissa == 0) {
            value = negative ? -0.0 : 0.0;
            return true;
        }
        if (mantissa > exact_limit) return false;
        if constexpr (config::double_arithmetic_is_exact) {
            // Exact: the mantissa is at most 2^53.
            const auto signedMantissa = static_cast<std::int64_t>(mantissa);
            const auto mantissaValue =
                static_cast<double>(negative ? -signedMantissa : signedMantissa);
            // Both indexes are bounded by the tests before them.
            if (0 <= scale && scale <= max_power) {
                // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
                value = mantissaValue * powers[static_cast<std::size_t>(scale)];
                return true;
            }
            if (-max_power <= scale && scale < 0) {
                // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
                value = mantissaValue / powers[static_cast<std::size_t>(-scale)];
                return true;
            }
            return false;
        } else {
            // No rounding at all: integers up to 2^53.
            std::uint64_t integer = mantissa;
            int power = scale;
            for (; power > 0 && integer <= exact_limit / 10; --power) integer *= 10;
            if (power != 0) return false;
            const auto magnitude = static_cast<double>(integer);
            value = negative ? -magnitude : magnitude;
            return true;
        }
    }

    // A float in one double operation on two floats, mantissa and 10^k
    // exact in float, which rounds to double and then to float as once to
    // float: double's 53 bits are at least twice float's 24 and two more.
    // Only where double arithmetic rounds straight to double, and to nearest.
    bool exact(float& value) const noexcept {
        static constexpr std::array<double, 11> powers = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5,
                                                          1e6, 1e7, 1e8, 1e9, 1e10};
        constexpr int max_power = static_cast<int>(powers.size()) - 1;
        constexpr std::uint64_t exact_limit = std::uint64_t{1} << 24;
        if (!config::double_arithmetic_is_exact || !complete || mantissa > exact_limit ||
            scale < -max_power || scale > max_power)
            return false;
        const auto magnitude = static_cast<double>(mantissa);
        // The test above bounds the index.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
        const double power = powers[static_cast<std::size_t>(scale < 0 ? -scale : scale)];
        const auto result = static_cast<float>(scale < 0 ? magnitude / power : magnitude * power);
        value = negative ? -result : result;
        return true;
    }

    // The nearest normal Float, by integer arithmetic; false where the
    // digits are more than 19, or the result is zero, subnormal or beyond
    // the range, or the arithmetic cannot tell the rounding.
    template <typename Float>
    bool nearest(Float& value) const noexcept {
        return complete && mantissa != 0 &&
               nearest_binary::convert(mantissa, scale, negative, value);
    }

private:
    // The digits but the leading zeros, of the integer part and, where that
    // is all zeros, of the fraction too.
    static std::ptrdiff_t significant_digits(const char* integer, const char* integerEnd,
                                             const char* fraction,
                                             const char* fractionEnd) noexcept {
        const char* first = std::find_if(integer, integerEnd, [](char c) { return c != '0'; });
        if (first != integerEnd) return (integerEnd - first) + (fractionEnd - fraction);
        first = std::find_if(fraction, fractionEnd, [](char c) { return c != '0'; });
        return fractionEnd - first;
    }

    // After the e: [+-]digits, or nullptr.
    const char* scan_exponent(const char* p, long& exponent) noexcept {
        const bool negativeExponent = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        const char* const exponentBegin = p;
        for (; digit_runs::is_digit(*p); ++p) {
            if (exponent <= max_magnitude)
                exponent = exponent * 10 + (*p - '0');
            else
                complete = false;
        }
        if (p == exponentBegin) return nullptr;
        if (negativeExponent) exponent = -exponent;
        return p;
    }
};

// A stream over one token at a time, for the tokens that the direct
// conversions leave.
class TokenStream {
public:
    TokenStream() : stream(&buffer) {}

    template <typename T>
    void extract(const char* begin, const char* end, T& value) {
        buffer.reset(begin, end);
        stream.clear();
        stream >> value;
    }

private:
    CharRangeBuffer buffer;
    std::istream stream;
};

// Whether the streams that extraction builds take the classic locale, whose
// forms the direct conversions read: a new stream takes the global locale.
// Comparing costs a few library calls a line, where building the stream cost
// more than reading a short line.
inline bool streams_take_classic_locale() {
    static const std::locale& classic = std::locale::classic();
    return std::locale() == classic;
}

// The element types whose tokens the reader converts itself, where the
// streams take the classic locale; every other type (bool, the character
// types, a user's own) goes to the stream.
template <typename T>
constexpr bool plain_integer =
    std::is_same_v<T, short> || std::is_same_v<T, unsigned short> || std::is_same_v<T, int> ||
    std::is_same_v<T, unsigned> || std::is_same_v<T, long> || std::is_same_v<T, unsigned long> ||
    std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long>;
template <typename T>
constexpr bool plain_floating = std::is_same_v<T, float> || std::is_same_v<T, double> ||
                                std::is_same_v<T, long double>;

// long double where one operation of its own rounds correctly: IEEE formats,
// but for the x87 unit's, which rounds so only at 64-bit precision.
constexpr bool long_double_is_ieee = std::numeric_limits<long double>::is_iec559;
constexpr bool long_double_is_x87 = NUMERIC_VECTOR_DETAIL_X87 == 1 && LDBL_MANT_DIG == 64;

// Which conversions a line's decimals take, found once per line: a program
// may change the locales, the rounding direction or the x87 unit's mode in
// between. Integers need none: their digits decide them. The stream takes
// whatever a route declines.
//
//   double:
//   to nearest | stream ignores | x87 precision   | exact | nearest | from_chars  | x87     |
//   strtod
//              | the direction  | affects library |       |         |             |         |
//   -----------+----------------+-----------------+-------+---------+-------------+---------+--------
//   yes        | either         | either          | yes   | yes     | where it    | where   | where
//              |                |                 |       |         | rounds      | (1)     | (2)
//              |                |                 |       |         | correctly   |         |
//   no         | no             | either          | yes   | no      | no          | (1)     | (2)
//   no         | yes            | yes             | no    | no      | no          | (1)     | (2)
//   no         | yes            | no              | no    | no      | no          | no      | no
//
//   float: nearest, to nearest only. long double: extended, to nearest only,
//   with the x87 unit at 64-bit precision where long double is its format.
//
// Each route runs where the ones before it declined, in the order of the
// columns. exact: one correctly rounded operation, which follows the
// direction as the stream does (but where it ignores it). nearest: integer
// arithmetic (nearest_binary.hpp) for up to 19 digits, which decides all but
// subnormal and out-of-range results. from_chars rounds to nearest in every
// direction, the stream only where it ignores the direction. (1) where
// std::from_chars does not round correctly and the x87 unit runs at extended
// precision, to nearest; (2) where std::from_chars does not serve and the C
// library's strtod is the stream's own conversion. In the last row the
// stream decides: 64-bit MinGW-w64's C library follows the direction; 32-bit
// MinGW-w64's, which the reader runs at the x87 unit's full precision, rounds
// as its stream does, and it is what gives the stream's answer at any
// precision. extended: mantissas up to 2^64 scaled by a power of ten that
// long double holds exactly, in one operation.
struct DecimalRoute {
    bool exact = false;
    bool nearest = false;
    bool charconv = false;
    bool x87 = false;
    bool library = false;
    bool extended = false;
};

template <typename T>
DecimalRoute decimal_route() {
    DecimalRoute route;
    if constexpr (plain_floating<T>) {
        const bool nearest = std::fegetround() == FE_TONEAREST;
        if constexpr (std::is_same_v<T, double>) {
            const bool streamDecides = config::stream_ignores_rounding_direction && !nearest &&
                                       !config::x87_precision_affects_library;
            route.exact = !config::stream_ignores_rounding_direction || nearest;
            route.nearest = nearest;
            route.charconv = config::from_chars_rounds_correctly && nearest;
            route.x87 = !config::from_chars_rounds_correctly && !streamDecides &&
                        decimal_fallbacks::x87_extended_and_nearest();
            route.library = !route.charconv && !streamDecides &&
                            decimal_fallbacks::strtod_applies();
        } else if constexpr (std::is_same_v<T, float>) {
            route.nearest = nearest;
        } else if constexpr (long_double_is_x87) {
            route.extended = nearest && decimal_fallbacks::x87_extended_and_nearest();
        } else {
            route.extended = nearest && long_double_is_ieee;
        }
    }
    return route;
}

// Converts the token at the start of a line's rest, ending at the next space
// or the line's end, into `value` the way formatted extraction from a stream
// over that token alone does. Returns the token's end. Where that extraction
// would write nothing (an empty token, or one of white space only) `value`
// stays as it was. The rest is not empty, and ends at a character of no
// number: a std::string's null, or the '\n' after a line read in place.
// `plain` is streams_take_classic_locale(), found once per line: a program
// may change the global locale in between.
template <typename T>
class TokenConverter {
public:
    explicit TokenConverter(bool classicLocale) : plain(classicLocale) {}

    const char* operator()(const char* begin, const char* end, T& value) {
        if constexpr (plain_integer<T> || plain_floating<T>) {
            if (plain) {
                if (const char* tokenEnd = parse_plain(begin, end, value)) return tokenEnd;
            }
        }
        return extract_by_stream(begin, end, value);
    }

private:
    // Out of line, which leaves the plain path short enough to be inlined.
    NUMERIC_VECTOR_DETAIL_NOINLINE const char* extract_by_stream(const char* begin, const char* end,
                                                                 T& value) {
        const char* const tokenEnd = find_space(begin, end);
        // Building a stream costs more than reading a short line of plain
        // numbers, so it is built for the first token that needs it.
        if (!fallback) fallback.emplace();
        fallback->extract(begin, tokenEnd, value);
        return tokenEnd;
    }

    // The plain forms below are read here, straight from the line; each
    // returns the token's end, or nullptr (with `value` untouched) for a token
    // that is not wholly of its form, or whose value it cannot give exactly as
    // stream extraction does. `begin` is before `end`, and `*end` is no digit
    // nor anything else of a number, so the scans stop there without testing
    // for it.

    static bool ends_token(const char* p, const char* end) noexcept {
        return p == end || *p == ' ';
    }

    // [+-]digits. As stream extraction gives them: a value beyond the type
    // clamps to its limit on that side, and for unsigned types to the
    // largest value whatever the sign; a minus before an unsigned type's
    // digits negates them modulo 2^N.
    template <typename Integer>
    static const char* parse_plain(const char* begin, const char* end, Integer& value) noexcept {
        static_assert(plain_integer<Integer>);
        const char* p = begin;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        const char* const digits = p;
        // modulo 2^64: 20 digits and more are looked at again
        std::uint64_t magnitude = 0;
        if constexpr (config::wide_words) {
            // A word of digits and a part at a time: no branch per digit,
            // whose end a loop over tokens of varying length mispredicts.
            p = digit_runs::take(p, end, magnitude);
        } else {
            // 64-bit multiplications take several instructions here, and
            // nine digits fit 32 bits: a loop over them, then words for the
            // rest of a 64-bit type's digits.
            std::uint32_t head = 0;
            for (int taken = 0; taken < 9 && digit_runs::is_digit(*p); ++taken, ++p)
                head = head * 10 + static_cast<unsigned>(*p - '0');
            magnitude = head;
            if (digit_runs::is_digit(*p))
                p = digit_runs::take<(sizeof(Integer) > 4)>(p, end, magnitude);
        }
        if (p == digits || !ends_token(p, end)) return nullptr;
        constexpr std::ptrdiff_t exact_digits = 19;  // below 2^64 however many
        const bool beyond64 = p - digits > exact_digits && !fits_64_bits(digits, p, magnitude);
        using Limits = std::numeric_limits<Integer>;
        // The lowest signed value's magnitude is one past the largest one.
        const std::uint64_t largest = static_cast<std::uint64_t>((Limits::max)()) +
                                      (std::is_signed_v<Integer> && negative ? 1 : 0);
        if (beyond64 || magnitude > largest)
            value = std::is_signed_v<Integer> && negative ? (Limits::min)() : (Limits::max)();
        else  // modulo 2^N, as C++20 defines it and every compiler does
            value = static_cast<Integer>(negative ? std::uint64_t{0} - magnitude : magnitude);
        return p;
    }

    // Whether digits, more than 19 of them, are a value below 2^64, which
    // `magnitude` then holds.
    static bool fits_64_bits(const char* first, const char* last,
                             std::uint64_t& magnitude) noexcept {
        first = std::find_if(first, last, [](char c) { return c != '0'; });
        constexpr std::ptrdiff_t most_digits = 20;  // of 2^64 - 1
        if (last - first > most_digits) return false;
        std::uint64_t value = 0;
        for (; first != last; ++first) {
            const auto digit = static_cast<unsigned>(*first - '0');
            if (value > ((std::numeric_limits<std::uint64_t>::max)() - digit) / 10) return false;
            value = value * 10 + digit;
        }
        magnitude = value;
        return true;
    }

    // A decimal, which stream extraction reads whole and rounds correctly:
    // formed here where a route of decimal_route() gives it, else by the
    // stream.
    const char* parse_plain(const char* begin, const char* end, double& value) const noexcept {
        Decimal decimal;
        const char* const tokenEnd = decimal.scan(begin, end);
        if (tokenEnd == nullptr || !ends_token(tokenEnd, end)) return nullptr;
        double converted = 0;
        if ((route.exact && decimal.exact(converted)) ||
            (route.nearest && decimal.nearest(converted))) {
            value = converted;
            return tokenEnd;
        }
        return convert_inexact(decimal, begin, tokenEnd, value) ? tokenEnd : nullptr;
    }

    const char* parse_plain(const char* begin, const char* end, float& value) const noexcept {
        Decimal decimal;
        const char* const tokenEnd = decimal.scan(begin, end);
        if (tokenEnd == nullptr || !ends_token(tokenEnd, end) || !route.nearest) return nullptr;
        if (decimal.complete && decimal.mantissa == 0) {
            value = decimal.negative ? -0.0F : 0.0F;
            return tokenEnd;
        }
        float converted = 0;
        if (!decimal.exact(converted) && !decimal.nearest(converted)) return nullptr;
        value = converted;
        return tokenEnd;
    }

    const char* parse_plain(const char* begin, const char* end, long double& value) const noexcept {
        Decimal decimal;
        const char* const tokenEnd = decimal.scan(begin, end);
        if (tokenEnd == nullptr || !ends_token(tokenEnd, end) || !route.extended ||
            !decimal.complete)
            return nullptr;
        long double converted = 0;
        if (!exact_long_double(decimal, converted)) return nullptr;
        value = converted;
        return tokenEnd;
    }

    // mantissa * 10^scale in one operation of long double, which rounds it
    // correctly: the mantissa and the power are exact in the type.
    static bool exact_long_double(const Decimal& decimal, long double& value) noexcept {
        constexpr int digits = std::numeric_limits<long double>::digits;
        // 10^k is exact where 5^k fits the significand.
        constexpr int max_power = digits >= 113 ? 48 : digits >= 64 ? 27 : digits >= 53 ? 22 : 0;
        static constexpr std::array<long double, 49> powers = {
            1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
            1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
            1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L,
            1e30L, 1e31L, 1e32L, 1e33L, 1e34L, 1e35L, 1e36L, 1e37L, 1e38L, 1e39L,
            1e40L, 1e41L, 1e42L, 1e43L, 1e44L, 1e45L, 1e46L, 1e47L, 1e48L};
        if (decimal.mantissa == 0) {
            value = decimal.negative ? -0.0L : 0.0L;
            return true;
        }
        if constexpr (digits < 64) {
            if (decimal.mantissa > std::uint64_t{1} << (digits % 64)) return false;
        }
        if (decimal.scale < -max_power || decimal.scale > max_power) return false;
        const auto magnitude = static_cast<long double>(decimal.mantissa);
        const auto index =
            static_cast<std::size_t>(decimal.scale < 0 ? -decimal.scale : decimal.scale);
        // The test above bounds the index.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
        const long double power = powers[index];
        const long double result = decimal.scale < 0 ? magnitude / power : magnitude * power;
        value = decimal.negative ? -result : result;
        return true;
    }

    // The fallbacks, out of line: compiled in beside the exact path, they
    // left the reader's loop slower even for tokens that never reach them.
    NUMERIC_VECTOR_DETAIL_NOINLINE bool convert_inexact(const Decimal& decimal, const char* begin,
                                                        const char* end,
                                                        double& value) const noexcept {
        if (route.charconv && decimal_fallbacks::from_chars(begin, end, value)) return true;
        double magnitude = 0;
        if (route.x87 && decimal.complete &&
            decimal_fallbacks::x87_convert(decimal.mantissa, decimal.scale, magnitude)) {
            value = decimal.negative ? -magnitude : magnitude;
            return true;
        }
        return route.library && decimal_fallbacks::strtod(begin, end, value);
    }

    std::optional<TokenStream> fallback;
    bool plain;
    DecimalRoute route = decimal_route<T>();
};

// One line of the text format, read whole: the declared element count, then
// one element per token, separated by single spaces. Every token after the
// count is one element, whether or not it holds a number, so the final
// length is known before anything is stored.
class LineTokens {
public:
    explicit LineTokens(std::istream& input) : plain(streams_take_classic_locale()) {
        if (!take_buffered_line(input)) {
            text = line_of(input);
            cursor = text.data();
            end = cursor + text.size();
        }
        // A token that leaves the size at -1 (an empty one, say) does not
        // end the search for it.
        TokenConverter<int> sizeConverter(plain);
        while (count == -1 && cursor != end) cursor = next(sizeConverter(cursor, end, count));
        if (cursor != end) tokens = count_spaces(cursor, end) + (end[-1] == ' ' ? 0 : 1);
    }

    // Whether the count is what a vector of `held` elements reaches with one
    // more for each token: a mismatch fails before asking for storage the
    // line could never fill.
    [[nodiscard]] bool declares(int held) const noexcept {
        const auto finalLength = static_cast<std::uint64_t>(held) + tokens;
        return count >= 0 && static_cast<std::uint64_t>(count) == finalLength;
    }

    [[nodiscard]] int size() const noexcept { return count; }

    // The tokens into elements[held] to elements[size() - 1], which declares()
    // has found they fill exactly: the count bounds the loop, so no write
    // passes the storage.
    template <typename T>
    void convert(T* elements, int held) {
        TokenConverter<T> elementConverter(plain);
        for (int at = held; at < count; ++at) {
            T& element = elements[at];
            element = T();  // stays zero where the token holds nothing to extract
            cursor = next(elementConverter(cursor, end, element));
        }
    }

private:
    // Where the stream's buffer holds the whole line and its '\n' (a string
    // stream always does, a file's buffer nearly always), the line is read
    // where it lies, without a copy, and consumed at once as std::getline
    // would: the characters stay in place until the stream is next read.
    // The '\n' after the line ends the scans as a string's null does.
    bool take_buffered_line(std::istream& input) {
        const std::istream::sentry ready(input, true);
        if (!ready) return false;  // std::getline sets the state
        std::streambuf& buffer = *input.rdbuf();
        const char* const first = GetArea::next(buffer);
        const char* const last = GetArea::end(buffer);
        if (first == nullptr || first == last) return false;
        const auto available = static_cast<std::size_t>(last - first);
        const void* const newline = std::memchr(first, '\n', available);
        if (newline == nullptr) return false;
        const auto length = static_cast<const char*>(newline) - first;
        if (length >= (std::numeric_limits<int>::max)()) return false;
        GetArea::consume(buffer, static_cast<int>(length) + 1);
        cursor = first;
        end = first + length;
        return true;
    }

    // A stream buffer's get area, which only its own class may name: the
    // members reached through a class derived from it, as C++ allows.
    struct GetArea : std::streambuf {
        static char* next(std::streambuf& buffer) { return (buffer.*(&GetArea::gptr))(); }
        static char* end(std::streambuf& buffer) { return (buffer.*(&GetArea::egptr))(); }
        static void consume(std::streambuf& buffer, int count) {
            (buffer.*(&GetArea::gbump))(count);
        }
    };

    static std::string line_of(std::istream& input) {
        std::string read;
        std::getline(input, read);
        return read;
    }

    // Each space ends the token before it; what follows a final space is no
    // token.
    [[nodiscard]] const char* next(const char* tokenEnd) const noexcept {
        return tokenEnd == end ? end : tokenEnd + 1;
    }

    std::string text;  // the line, where the stream's buffer does not hold it whole
    bool plain;
    const char* cursor = nullptr;
    const char* end = nullptr;
    int count = -1;
    std::size_t tokens = 0;
};

}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
