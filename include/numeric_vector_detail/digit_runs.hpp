// Runs of decimal digits read eight at a time: eight characters loaded as one
// 64-bit word, tested for digits and combined by three multiplications, in
// the characters' order on little- and big-endian targets alike.

#ifndef NUMERIC_VECTOR_DETAIL_DIGIT_RUNS_HPP
#define NUMERIC_VECTOR_DETAIL_DIGIT_RUNS_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::digit_runs {

inline bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// p[0] in the lowest byte, p[7] in the highest.
inline std::uint64_t load_eight(const char* p) noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// The top bit of each byte that is not one of '0' to '9': below 0x30, or
// taken past 0x7F by adding 0x46 (0x3A and up). A byte may carry into the
// ones above it, but only from a byte that is flagged itself, so the lowest
// flag is always right.
inline std::uint64_t non_digits(std::uint64_t word) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101U;
    constexpr std::uint64_t tops = 0x8080808080808080U;
    return ((word + 0x46 * ones) | (word - 0x30 * ones)) & tops;
}

// The value of four digit values in a 32-bit word, the first the most
// significant: pairs, then the four.
inline std::uint32_t value_of_four(std::uint32_t digits) noexcept {
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FFU;  // 2-digit values
    return (digits * 100 + (digits >> 16)) & 0xFFFFU;
}

// The value of eight digit values (0 to 9 each), the first the most
// significant: pairs, then fours, then the eight, each step one
// multiplication; where 64-bit multiplications take several instructions,
// each half on its own.
inline std::uint32_t value_of_eight(std::uint64_t digits) noexcept {
    if constexpr (config::wide_words) {
        digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFU;    // 2-digit values
        digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFU;  // 4-digit values
        return static_cast<std::uint32_t>(digits * 10000 + (digits >> 32));
    } else {
        return value_of_four(static_cast<std::uint32_t>(digits)) * 10000 +
               value_of_four(static_cast<std::uint32_t>(digits >> 32));
    }
}

// Of a nonzero value.
inline int trailing_zeros(std::uint64_t value) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(value);
#else
    int zeros = 0;
    for (; (value & 1) == 0; value >>= 1) ++zeros;
    return zeros;
#endif
}

// Adds the digits from `p` on to `value` (times ten for each, modulo 2^64)
// and returns where they end. `*end` is no digit, and [p, end) is readable.
// Where eight characters can be read, whole words of digits go at once and
// the digits before the first other character of the next word in one step:
// no branch per digit, whose end a loop would mispredict.
// `PartialWord` false leaves the digits after the whole words to a loop,
// which the short rest of an integer's digits takes in less time.
template <bool PartialWord = true>
inline const char* take(const char* p, const char* end, std::uint64_t& value) noexcept {
    constexpr std::uint64_t zeros = 0x3030303030303030U;
    while (end - p >= 8) {
        const std::uint64_t word = load_eight(p);
        const std::uint64_t others = non_digits(word);
        if (others == 0) {
            value = value * 100000000U + value_of_eight(word - zeros);
            p += 8;
            continue;
        }
        if (!PartialWord) break;
        const int count = trailing_zeros(others) / 8;  // digits before the first other
        if (count == 0) return p;
        // Those digits to the top bytes, zero digits in front of them.
        static constexpr std::array<std::uint32_t, 8> powers = {1,     10,     100,     1000,
                                                                10000, 100000, 1000000, 10000000};
        const std::uint64_t digits = (word - zeros) << (8 * (8 - count));
        // count is 1 to 7.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
        value = value * powers[static_cast<std::size_t>(count)] + value_of_eight(digits);
        return p + count;
    }
    for (; is_digit(*p); ++p) value = value * 10 + static_cast<unsigned>(*p - '0');
    return p;
}

}  // namespace detail::digit_runs
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
