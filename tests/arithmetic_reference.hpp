#ifndef NUMERIC_VECTOR_ARITHMETIC_REFERENCE_HPP
#define NUMERIC_VECTOR_ARITHMETIC_REFERENCE_HPP

// Plain references for the vector's arithmetic, written from what the header
// promises rather than from how it computes: integers wrap modulo 2^bits
// (computed here in 64 unsigned bits), floating point is IEEE 754, and
// reductions of floating point keep the order that sum() documents.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace reference {

using Wide = unsigned long long;

// x87 arithmetic (FLT_EVAL_METHOD 2) rounds twice, through its wider
// registers: results there are compared within a tolerance instead.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
constexpr bool exact_arithmetic = true;
#else
constexpr bool exact_arithmetic = false;
#endif

template <typename T>
T add(T lhs, T rhs) {
    if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(static_cast<Wide>(lhs) + static_cast<Wide>(rhs));
    } else {
        return lhs + rhs;
    }
}

template <typename T>
T subtract(T lhs, T rhs) {
    if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(static_cast<Wide>(lhs) - static_cast<Wide>(rhs));
    } else {
        return lhs - rhs;
    }
}

template <typename T>
T multiply(T lhs, T rhs) {
    if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(static_cast<Wide>(lhs) * static_cast<Wide>(rhs));
    } else {
        return lhs * rhs;
    }
}

// Truncating integer division; the one quotient that overflows, MIN / -1,
// wraps to MIN.
template <typename T>
T divide(T lhs, T rhs) {
    if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        if (lhs == std::numeric_limits<T>::min() && rhs == T(-1)) return lhs;
    }
    return static_cast<T>(lhs / rhs);
}

template <typename T>
T negate(T value) {
    if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(Wide{0} - static_cast<Wide>(value));
    } else {
        return -value;
    }
}

// |x|: floating point's sign bit cleared, NaN's too; signed integers wrap,
// so that |MIN| is MIN; unsigned values are their own.
template <typename T>
T absolute(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::copysign(value, T(1));
    } else if constexpr (std::is_signed_v<T>) {
        return value < T(0) ? negate(value) : value;
    } else {
        return value;
    }
}

// IEEE 754-2019 minimum and maximum over a whole run: NaN if any element is
// NaN, and -0 below +0. `before(x, best)` says whether x displaces the best
// so far.
template <typename T, typename Before>
T extreme(const std::vector<T>& values, Before before) {
    T best = values.at(0);
    for (const T value : values) {
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(value)) return std::numeric_limits<T>::quiet_NaN();
        }
        if (before(value, best)) best = value;
    }
    return best;
}

template <typename T>
T least(const std::vector<T>& values) {
    return extreme(values, [](T value, T best) {
        if constexpr (std::is_floating_point_v<T>) {
            return value < best || (value == best && std::signbit(value));
        } else {
            return value < best;
        }
    });
}

template <typename T>
T greatest(const std::vector<T>& values) {
    return extreme(values, [](T value, T best) {
        if constexpr (std::is_floating_point_v<T>) {
            return best < value || (value == best && !std::signbit(value));
        } else {
            return best < value;
        }
    });
}

// sum()'s order: element i into partial sum i mod K (16 for double, 32 for
// float), each from -0; then p[j] + p[j + h] for h = K/2 down to 1.
template <typename T>
T ordered_sum(const std::vector<T>& terms) {
    if (terms.empty()) return T(0);
    if constexpr (std::is_integral_v<T>) {
        Wide total = 0;
        for (const T term : terms) total += static_cast<Wide>(term);
        return static_cast<T>(total);
    } else {
        const std::size_t partials = std::is_same_v<T, float> ? 32 : 16;
        std::vector<T> partial(partials, T(-0.0));
        for (std::size_t i = 0; i < terms.size(); ++i) partial[i % partials] += terms[i];
        for (std::size_t half = partials / 2; half >= 1; half /= 2)
            for (std::size_t j = 0; j < half; ++j) partial[j] += partial[j + half];
        return std::isnan(partial[0]) ? std::numeric_limits<T>::quiet_NaN() : partial[0];
    }
}

// Each product is stored before it is added, so that even a build that
// fuses multiply-adds (-ffp-contract=fast) rounds it on its own.
template <typename T>
T ordered_dot(const std::vector<T>& lhs, const std::vector<T>& rhs) {
    std::vector<T> products(lhs.size());
    // Named, not deduced: libc++'s vector<bool> gives a proxy, not a bool.
    for (std::size_t i = 0; i < lhs.size(); ++i) products[i] = multiply<T>(lhs[i], rhs[i]);
    return ordered_sum(products);
}

// Equal bits, or both NaN; with x87 arithmetic, floating point within a few
// units in the last place of the larger magnitude (`scale`, for sums whose
// terms cancel).
template <typename T>
bool same(T actual, T expected, T scale = T(0)) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(actual) || std::isnan(expected))
            return std::isnan(actual) && std::isnan(expected);
        if (!exact_arithmetic) {
            const T magnitude = std::fmax(std::fabs(expected), scale);
            return std::fabs(actual - expected) <=
                   8 * std::numeric_limits<T>::epsilon() * magnitude;
        }
        // long double's padding bytes carry no value.
        if constexpr (sizeof(T) > 8)
            return actual == expected && std::signbit(actual) == std::signbit(expected);
        return std::memcmp(&actual, &expected, sizeof(T)) == 0;
    } else {
        return actual == expected;
    }
}

template <typename T>
bool same(const std::vector<T>& actual, const std::vector<T>& expected) {
    if (actual.size() != expected.size()) return false;
    // Named, not deduced: libc++'s vector<bool> gives a proxy, not a bool.
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (!same<T>(actual[i], expected[i])) return false;
    return true;
}

// Within `ulps` units in the last place of `expected`.
template <typename T>
bool near(T actual, T expected, int ulps) {
    if (std::isinf(expected) || expected == T(0)) return actual == expected;
    T low = expected;
    T high = expected;
    for (int i = 0; i < ulps; ++i) {
        low = std::nextafter(low, T(0));
        high = std::nextafter(high, std::numeric_limits<T>::infinity());
    }
    return low <= actual && actual <= high;
}

// Pseudo-random values that every target makes alike: integers of the
// type's significand width from splitmix64, scaled by powers of two from
// 2^-20 to 2^20 and given either sign, each exact.
template <typename T>
std::vector<T> spread_values(std::size_t n, std::uint64_t seed) {
    std::vector<T> values;
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < n; ++i) {
        state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        // At most the 64 bits that z has: a quadruple long double's 113 would
        // shift by a negative count.
        const int digits = (std::min)(std::numeric_limits<T>::digits, 64);
        const auto significand = static_cast<T>(static_cast<std::int64_t>(z >> (64 - digits)));
        const int exponent = static_cast<int>(z % 41) - 20 - digits;
        const T value = std::ldexp(significand, exponent);
        values.push_back((z >> 7) % 2 == 0 ? value : -value);
    }
    return values;
}

// FNV-1a over the values' bit patterns, taken as numbers so that byte order
// does not matter.
template <typename T>
std::uint64_t hash_bits(std::uint64_t hash, T value) {
    std::uint64_t bits = 0;
    if constexpr (sizeof(T) == 4) {
        std::uint32_t narrow = 0;
        std::memcpy(&narrow, &value, sizeof narrow);
        bits = narrow;
    } else {
        std::memcpy(&bits, &value, sizeof bits);
    }
    for (int byte = 0; byte < 8; ++byte) {
        hash ^= (bits >> (8 * byte)) & 0xFF;
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

}  // namespace reference

#endif
