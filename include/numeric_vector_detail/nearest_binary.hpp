// A decimal mantissa * 10^scale rounded to the nearest float or double, ties
// to even, by integer arithmetic alone: the mantissa times the first 128 bits
// of 5^scale (powers_of_five.hpp), as in Eisel and Lemire's method (Lemire,
// "Number Parsing at a Gigabyte per Second", 2021). Being integer work, it
// gives the same bits on every target, x87 builds included.
//
// Why the bits are right: with the mantissa w shifted left until its top bit
// is set, and T the table's entry (5^q scaled into [2^127, 2^128), rounded
// down), the exact value scaled the same way is V = w * 5^q * 2^(63 - e),
// e = floor(log2(5^q)). The 128-bit z = floor(w * T / 2^64) that the two
// products give is at most V and more than V - 2, since T is less than one
// below its exact value and w is below 2^64. The result rounds up where the
// bits of V below the significand pass its halfway point, so z decides it
// unless the halfway point lies in [z, z + 2): then the conversion declines.
// z equals V exactly only for scales 0 to 55, whose entries are exact, and a
// product without a remainder: only there can a tie be one.

#ifndef NUMERIC_VECTOR_DETAIL_NEAREST_BINARY_HPP
#define NUMERIC_VECTOR_DETAIL_NEAREST_BINARY_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "config.hpp"
#include "powers_of_five.hpp"

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::nearest_binary {

struct Wide {
    std::uint64_t high;
    std::uint64_t low;
};

// The full 128-bit product.
inline Wide multiply(std::uint64_t a, std::uint64_t b) noexcept {
#if defined(__SIZEOF_INT128__)
    __extension__ using Product = unsigned __int128;
    const Product product = static_cast<Product>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#elif defined(_MSC_VER) && !defined(__clang__) && defined(_M_X64)
    std::uint64_t high = 0;
    const std::uint64_t low = _umul128(a, b, &high);
    return {high, low};
#else
    // Four 32-bit products, as 32-bit targets multiply.
    const std::uint64_t aLow = a & 0xFFFFFFFFU;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFFU;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFU) + (highLow & 0xFFFFFFFFU);
    return {aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & 0xFFFFFFFFU)};
#endif
}

// Of a nonzero value.
inline int leading_zeros(std::uint64_t value) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_clzll(value);
#else
    int zeros = 0;
    for (std::uint64_t top = std::uint64_t{1} << 63; (value & top) == 0; top >>= 1) ++zeros;
    return zeros;
#endif
}

// floor(q * log2(10)), exact for every scale of the table. The shift of a
// negative value is arithmetic on every compiler, as C++20 requires.
constexpr int floor_log2_of_ten_to(int scale) noexcept {
    return (scale * 217706) >> 16;  // log2(10) * 2^16, rounded up
}

// Scales whose table entry is 5^q itself: its bits fit in 128.
constexpr int largest_exact_scale = 55;

// The bits of float or double.
template <typename Float>
using BitsOf = std::conditional_t<sizeof(Float) == 8, std::uint64_t, std::uint32_t>;

// `mantissa` (nonzero) * 10^scale as the nearest normal Float, with the sign
// given; false where that is subnormal, zero or beyond the range, or where
// the 128 bits cannot tell the rounding (about one token in 2^60).
// Inlined into the reader's loop: a call cost it 4% of a 17-digit token's time.
template <typename Float>
NUMERIC_VECTOR_DETAIL_ALWAYS_INLINE bool convert(std::uint64_t mantissa, int scale, bool negative,
                                                 Float& value) noexcept {
    static_assert(std::numeric_limits<Float>::is_iec559 &&
                      (std::is_same_v<Float, double> || std::is_same_v<Float, float>),
                  "IEEE float or double");
    using Bits = BitsOf<Float>;
    constexpr int significand_bits = std::numeric_limits<Float>::digits;  // the hidden one too
    constexpr int exponent_bias = std::numeric_limits<Float>::max_exponent - 1;
    constexpr int largest_biased_exponent = 2 * exponent_bias;
    if (scale < powers_of_five::smallest_exponent || scale > powers_of_five::largest_exponent)
        return false;
    const auto index = static_cast<std::size_t>(scale - powers_of_five::smallest_exponent);
    // The test above bounds the index.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
    const powers_of_five::Entry& power = powers_of_five::table[index];
    const int shifted = leading_zeros(mantissa);
    const std::uint64_t w = mantissa << shifted;

    Wide z = multiply(w, power.high);
    // z lies in [2^126, 2^128): its top bit says which.
    const int upper = static_cast<int>(z.high >> 63);
    // In z.high: the bit below the significand, and the mask of it and of
    // every bit below.
    const int halfShift = 64 - significand_bits - 2 + upper;
    const std::uint64_t half = std::uint64_t{1} << halfShift;
    const std::uint64_t belowMask = (half << 1) - 1;

    bool exact = power.low == 0;  // scales 0 to 27, whose 5^q fits 64 bits
    if (!exact) {
        // The low word adds less than 2^64 to z, which matters only where
        // the halfway point may lie that close above.
        if ((z.high & belowMask) == half - 1) {
            const Wide rest = multiply(w, power.low);
            z.low += rest.high;
            z.high += z.low < rest.high ? 1 : 0;  // cannot carry past the bits below
            exact = scale >= 0 && scale <= largest_exact_scale && rest.low == 0;
        }
    }
    const std::uint64_t belowHigh = z.high & belowMask;
    bool up = false;
    if (exact) {
        const bool pastHalf = belowHigh > half || (belowHigh == half && z.low != 0);
        const bool tie = belowHigh == half && z.low == 0;
        up = pastHalf || (tie && ((z.high >> (halfShift + 1)) & 1) != 0);
    } else if (belowHigh >= half) {
        up = true;  // the exact value is above z, which is at or past half
    } else if (belowHigh == half - 1 && z.low >= ~std::uint64_t{1}) {
        return false;  // the halfway point may lie within 2 above z
    }

    std::uint64_t significand = (z.high >> (halfShift + 1)) + (up ? 1 : 0);
    int biased = floor_log2_of_ten_to(scale) + 63 + upper - shifted + exponent_bias;
    if (significand == std::uint64_t{1} << significand_bits) {
        significand >>= 1;
        ++biased;
    }
    if (biased <= 0 || biased > largest_biased_exponent) return false;
    constexpr Bits fraction_mask = (Bits{1} << (significand_bits - 1)) - 1;
    const Bits bits =
        static_cast<Bits>(static_cast<Bits>(negative ? 1 : 0) << (sizeof(Bits) * 8 - 1)) |
        static_cast<Bits>(static_cast<Bits>(biased) << (significand_bits - 1)) |
        (static_cast<Bits>(significand) & fraction_mask);
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

}  // namespace detail::nearest_binary
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
