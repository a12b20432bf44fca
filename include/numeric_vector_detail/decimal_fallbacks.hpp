// The conversions the reader falls back on for a plain decimal that its own
// exact path cannot give: std::from_chars where it rounds correctly and the
// stream rounds to nearest, as from_chars always does; where it does not
// (32-bit x86) an x87 conversion at the default rounding direction; and then
// the C library's strtod, which follows the direction as the stream does.
// Each gives the double that stream extraction gives, or declines, leaving
// the token to the stream.
//
// Why the x87 conversion rounds correctly: the unit's 64-bit significand
// holds every mantissa of up to 19 digits and every 10^k up to k = 27, so one
// multiplication or division rounds once, to 64 bits. Rounding that on to
// double gives the correctly rounded double unless the 64-bit result lies
// exactly halfway between two doubles (its low 11 bits 0x400): rounding is
// monotonic, so the exact value lies on the same side as the result of every
// other halfway point. A second operation, for scales up to 54 either way,
// can move the result by up to 4 units of its last place from the exact
// value, so then results that near a halfway point are declined as well.
// This holds only with the unit set to 64-bit precision and rounding to
// nearest, and where its arithmetic really is that wide (valgrind, for one,
// computes it in double); extended_and_nearest() tells.
//
// The C library's strtod is the function that the standard library's stream
// extraction itself ends in: strtod_l with the "C" locale on glibc, and on
// MinGW-w64 __mingw_strtod, which the stream calls with the C locale set to
// "C" and which takes the decimal point from the C locale, so it serves only
// while that locale's point is '.'. Both round correctly.

#ifndef NUMERIC_VECTOR_DETAIL_DECIMAL_FALLBACKS_HPP
#define NUMERIC_VECTOR_DETAIL_DECIMAL_FALLBACKS_HPP

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::decimal_fallbacks {

#if NUMERIC_VECTOR_DETAIL_FROM_CHARS
// The whole of [begin, end) as a double; false where it is out of range.
inline bool from_chars(const char* begin, const char* end, double& value) noexcept {
    if (*begin == '+') ++begin;  // from_chars takes no plus sign
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == end;
}
#else
inline bool from_chars(const char* /*begin*/, const char* /*end*/, double& /*value*/) noexcept {
    return false;
}
#endif

#if NUMERIC_VECTOR_DETAIL_X87
inline unsigned short x87_control_word() noexcept {
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return control;
}

inline void set_x87_control_word(unsigned short control) noexcept {
    __asm__ volatile("fldcw %0" : : "m"(control));
}

// Both precision bits set: a 64-bit significand; no rounding bit: to nearest.
constexpr unsigned short x87_precision_bits = 0x0300;
constexpr unsigned short x87_rounding_bits = 0x0C00;

inline bool x87_extended_and_nearest() noexcept {
    const auto mode =
        static_cast<unsigned short>(x87_control_word() & (x87_precision_bits | x87_rounding_bits));
    if (mode != x87_precision_bits) return false;
    // Measured at 64-bit precision only: measured at a narrower one, it would
    // find the unit narrow for good.
    static const bool wide = [] {
        volatile long double one = 1;
        volatile long double epsilon = LDBL_EPSILON;
        return one + epsilon > one;
    }();
    return wide;
}

// mantissa * 10^scale, correctly rounded to a normal double; false where one
// or two operations cannot give it. Needs x87_extended_and_nearest().
inline bool x87_convert(std::uint64_t mantissa, int scale, double& magnitude) noexcept {
    constexpr int max_power = 27;
    static constexpr std::array<long double, max_power + 1> powers = {
        1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
        1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
        1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
    // Scales past the table go into the mantissa while it stays exact.
    for (; scale > max_power && mantissa <= (std::numeric_limits<std::uint64_t>::max)() / 10;
         --scale)
        mantissa *= 10;
    if (scale < -2 * max_power || scale > 2 * max_power) return false;
    auto extended = static_cast<long double>(mantissa);
    int operations = 0;
    for (; scale != 0; ++operations) {
        const int step = std::clamp(scale, -max_power, max_power);
        // The clamp bounds the index.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
        const auto power = powers[static_cast<std::size_t>(step > 0 ? step : -step)];
        extended = step > 0 ? extended * power : extended / power;
        scale -= step;
    }
    if (!(extended >= static_cast<long double>(DBL_MIN) &&
          extended <= static_cast<long double>(DBL_MAX)))
        return false;
    std::uint64_t significand = 0;  // the first 8 bytes of the 80-bit format
    std::memcpy(&significand, &extended, sizeof significand);
    constexpr std::uint64_t below_double = (std::uint64_t{1} << 11) - 1;
    constexpr std::uint64_t halfway = std::uint64_t{1} << 10;
    const std::uint64_t margin = operations > 1 ? 4 : 0;
    const std::uint64_t below = significand & below_double;
    if (below + margin >= halfway && below <= halfway + margin) return false;
    magnitude = static_cast<double>(extended);
    return true;
}
#else
inline unsigned short x87_control_word() noexcept { return 0; }
inline void set_x87_control_word(unsigned short /*control*/) noexcept {}
constexpr unsigned short x87_precision_bits = 0;
inline bool x87_extended_and_nearest() noexcept { return false; }

inline bool x87_convert(std::uint64_t /*mantissa*/, int /*scale*/, double& /*magnitude*/) noexcept {
    return false;
}
#endif

#if NUMERIC_VECTOR_DETAIL_GLIBC_STRTOD_L
inline locale_t classic_c_locale() noexcept {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
    return classic;
}

inline bool strtod_applies() noexcept { return classic_c_locale() != locale_t{}; }

inline double library_strtod(const char* text, char** textEnd) noexcept {
    return strtod_l(text, textEnd, classic_c_locale());
}
#elif NUMERIC_VECTOR_DETAIL_MINGW_STRTOD
inline bool strtod_applies() noexcept {
    const char* const point = std::localeconv()->decimal_point;
    return point[0] == '.' && point[1] == '\0';
}

// __mingw_strtod rounds correctly only at the x87 unit's 64-bit precision,
// which a program's libraries may have narrowed; the rounding direction stays.
inline double library_strtod(const char* text, char** textEnd) noexcept {
    if constexpr (config::x87_precision_affects_library) {
        const unsigned short control = x87_control_word();
        set_x87_control_word(static_cast<unsigned short>(control | x87_precision_bits));
        const double result = __mingw_strtod(text, textEnd);
        set_x87_control_word(control);
        return result;
    }
    return __mingw_strtod(text, textEnd);
}
#else
inline bool strtod_applies() noexcept { return false; }

inline double library_strtod(const char* text, char** textEnd) noexcept {
    *textEnd = const_cast<char*>(text);  // converts nothing
    return 0;
}
#endif

// The whole of [begin, end) through the C library, where strtod_applies();
// false for overflow and underflow, which the stream has its own answer for.
inline bool strtod(const char* begin, const char* end, double& value) noexcept {
    char* converted = nullptr;
    const double result = library_strtod(begin, &converted);
    const double size = result < 0 ? -result : result;
    if (converted != end || size < DBL_MIN || size > DBL_MAX) return false;
    value = result;
    return true;
}

}  // namespace detail::decimal_fallbacks
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
