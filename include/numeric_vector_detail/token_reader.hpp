// Reading the text format's lines (LineTokens) and converting their tokens:
// each token of a line gives what
// formatted extraction from a stream over that token alone gives. Plain
// decimals, by far the most common tokens, are read straight from the line,
// without the stream's set-up per token; everything else goes to the stream.

#ifndef NUMERIC_VECTOR_DETAIL_TOKEN_READER_HPP
#define NUMERIC_VECTOR_DETAIL_TOKEN_READER_HPP

#include <algorithm>
#include <array>
#include <cfenv>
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

inline bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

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
    int digits = 0;  // in `mantissa`, leading zeros left out
    int scale = 0;
    // Every digit is in `mantissa` and the whole exponent in `scale`.
    bool complete = true;

    // [+-]digits[.digits][(e|E)[+-]digits] with at least one mantissa digit.
    // Returns the end of the number's form, or nullptr where the text does
    // not begin with it. The text ends in a character of no number (a
    // string's terminating null), where the scans stop.
    const char* scan(const char* p) noexcept {
        negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        const char* const mantissaBegin = p;
        for (; is_digit(*p); ++p) take(*p);
        bool anyDigit = p != mantissaBegin;
        if (*p == '.') {
            const char* const fraction = ++p;
            for (; is_digit(*p); ++p) {
                take(*p);
                if (scale > -max_magnitude)
                    --scale;
                else
                    complete = false;
            }
            anyDigit = anyDigit || p != fraction;
        }
        if (!anyDigit) return nullptr;
        if (*p == 'e' || *p == 'E') p = scan_exponent(p + 1);
        return p;
    }

    // The signed mantissa * 10^scale, where one correctly rounded operation
    // gives it: up to 2^53 scaled by at most 10^22. The sign goes on before
    // the operation, since upward and downward rounding tell the signs apart.
    bool exact(double& value) const noexcept {
        constexpr std::uint64_t exact_limit = std::uint64_t{1} << 53;
        // Every power of ten that a double holds exactly.
        constexpr std::array<double, 23> powers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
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

private:
    void take(char digit) noexcept {
        if (digits == max_digits) {
            complete = false;
            return;
        }
        mantissa = mantissa * 10 + static_cast<unsigned>(digit - '0');
        if (mantissa != 0) ++digits;
    }

    // After the e: [+-]digits, or nullptr.
    const char* scan_exponent(const char* p) noexcept {
        const bool negativeExponent = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        const char* const exponentBegin = p;
        int exponent = 0;
        for (; is_digit(*p); ++p) {
            if (exponent <= max_magnitude)
                exponent = exponent * 10 + (*p - '0');
            else
                complete = false;
        }
        if (p == exponentBegin) return nullptr;
        scale += negativeExponent ? -exponent : exponent;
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

// Which conversions a line's decimals take where the exact path (one exact
// operation) cannot give them, found once per line: a program may change the
// locales, the rounding direction or the x87 unit's mode in between. Only
// decimals (double) take any; the stream takes whatever they leave.
//
//   to nearest | stream ignores  | x87 precision    | exact | from_chars   | x87         | strtod
//              | the direction   | affects library  |       |              |             |
//   -----------+-----------------+------------------+-------+--------------+-------------+-------------
//   yes        | either          | either           | yes   | where it     | where       | where
//              |                 |                  |       | rounds       | from_chars  |
//              from_chars |                 |                  |       | correctly    | does not(1)
//              | does not(2)
//   no         | no              | either           | yes   | no           | (1)         | (2)
//   no         | yes             | yes              | no    | no           | (1)         | (2)
//   no         | yes             | no               | no    | no           | no          | no
//
// (1) where the x87 unit runs at extended precision, to nearest; (2) where
// the C library's strtod is the stream's own conversion. std::from_chars
// rounds to nearest in every direction, the stream only where it ignores
// the direction; one exact operation follows the direction, as the stream
// does but where it ignores it. In the last row the stream decides: 64-bit
// MinGW-w64's C library follows the direction; 32-bit MinGW-w64's, which
// the reader runs at the x87 unit's full precision, rounds as its stream
// does, and it is what gives the stream's answer at any precision.
struct DecimalRoute {
    bool exact = false;
    bool charconv = false;
    bool x87 = false;
    bool library = false;
};

template <typename T>
DecimalRoute decimal_route() {
    DecimalRoute route;
    if constexpr (std::is_same_v<T, double>) {
        const bool nearest = std::fegetround() == FE_TONEAREST;
        const bool streamDecides = config::stream_ignores_rounding_direction && !nearest &&
                                   !config::x87_precision_affects_library;
        route.exact = !config::stream_ignores_rounding_direction || nearest;
        route.charconv = config::from_chars_rounds_correctly && nearest;
        route.x87 = !config::from_chars_rounds_correctly && !streamDecides &&
                    decimal_fallbacks::x87_extended_and_nearest();
        route.library = !route.charconv && !streamDecides && decimal_fallbacks::strtod_applies();
    }
    return route;
}

// Converts the token at the start of a line's rest, ending at the next space
// or the line's end, into `value` the way formatted extraction from a stream
// over that token alone does. Returns the token's end. Where that extraction
// would write nothing (an empty token, or one of white space only) `value`
// stays as it was. The rest is not empty, and ends where a std::string ends,
// at a null character. `plain` is streams_take_classic_locale(), found once
// per line: a program may change the global locale in between.
template <typename T>
class TokenConverter {
public:
    explicit TokenConverter(bool classicLocale) : plain(classicLocale) {}

    const char* operator()(const char* begin, const char* end, T& value) {
        if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double>) {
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

    // [+-]digits, up to 18 digits. Out-of-range values clamp as stream
    // extraction does.
    static const char* parse_plain(const char* begin, const char* end, int& value) noexcept {
        const char* p = begin;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        const char* const digits = p;
        // Nine digits fit 32 bits, which 32-bit targets multiply in one
        // instruction; only the digits past them take 64-bit steps.
        std::uint32_t head = 0;
        for (int taken = 0; taken < 9 && is_digit(*p); ++taken, ++p)
            head = head * 10 + static_cast<unsigned>(*p - '0');
        // Up to nine digits, as nearly every token has, fit an int as they are.
        if (!is_digit(*p) && p != digits) {
            if (!ends_token(p, end)) return nullptr;
            const auto headValue = static_cast<int>(head);
            value = negative ? -headValue : headValue;
            return p;
        }
        std::uint64_t magnitude = head;  // wraps past 19 digits, which go to the stream
        for (; is_digit(*p); ++p) magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
        const auto digitCount = p - digits;
        if (digitCount == 0 || digitCount > 18 || !ends_token(p, end)) return nullptr;
        const auto signedValue = static_cast<std::int64_t>(magnitude);
        constexpr std::int64_t lowest = (std::numeric_limits<int>::min)();
        constexpr std::int64_t highest = (std::numeric_limits<int>::max)();
        value =
            static_cast<int>(std::clamp(negative ? -signedValue : signedValue, lowest, highest));
        return p;
    }

    // A decimal, which stream extraction reads whole and rounds correctly:
    // formed here where one exact operation gives it, else by the fallbacks.
    const char* parse_plain(const char* begin, const char* end, double& value) const noexcept {
        Decimal decimal;
        const char* const tokenEnd = decimal.scan(begin);
        if (tokenEnd == nullptr || !ends_token(tokenEnd, end)) return nullptr;
        double exactValue = 0;
        if (route.exact && decimal.exact(exactValue)) {
            value = exactValue;
            return tokenEnd;
        }
        return convert_inexact(decimal, begin, tokenEnd, value) ? tokenEnd : nullptr;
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
    explicit LineTokens(std::istream& input)
        : text(line_of(input)),
          plain(streams_take_classic_locale()),
          cursor(text.data()),
          end(cursor + text.size()) {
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

    std::string text;
    bool plain;
    const char* cursor;
    const char* end;
    int count = -1;
    std::size_t tokens = 0;
};

}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
