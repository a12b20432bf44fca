// The element-wise operations, each defined once, as Eigen's packet math
// defines its own, with every property the layer asks of it: `element`,
// which the portable loops apply to one element,
// and, where AVX2 has the instructions, `lanes`, which the AVX2 loops apply to
// a 32-byte register of elements. The two give every element the same bits.
// The loops (baseline_kernels.hpp, avx2_kernels.hpp) know no operation by
// name, so a new operation needs no new loop. Lanes are written with the
// instructions of instructions.hpp; what the layer asks of an operation is in
// operation_questions.hpp.
//
// Integers wrap around modulo 2^bits where T's own arithmetic would overflow;
// floating point is IEEE 754 throughout.

#ifndef NUMERIC_VECTOR_DETAIL_OPERATIONS_HPP
#define NUMERIC_VECTOR_DETAIL_OPERATIONS_HPP

#include <cmath>
#include <limits>
#include <type_traits>

#include "config.hpp"
#include "instructions.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::operations {

// The order of every reduction, which both kinds of loop keep: element i
// goes to partial result i mod partial_results<T>, each partial result taking
// its elements in increasing order; then the partial results are combined
// in halves, p[j] = p[j] (+) p[j + half] for half = K/2, K/4, ..., 1, and p[0]
// is the result. For float and double that is four AVX2 registers of
// partial results, which keep four additions in flight; integers give the
// same result in any order.
template <typename T>
constexpr int partial_results = std::is_same_v<T, float> ? 32 : 16;

// Integer arithmetic in the unsigned type that T promotes to, which wraps
// around where T's own would overflow: undefined for signed types, and for
// unsigned short too, whose product is an int.
template <typename T>
constexpr bool wraps = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <typename T>
using Wrapping = std::make_unsigned_t<std::common_type_t<T, unsigned>>;

template <typename T>
constexpr Wrapping<T> wrapping(T value) noexcept {
    return static_cast<Wrapping<T>>(value);
}

// What an operation tells the layer, each a member that the layer reads by
// name, so that an operation which states no bundle of them (below) does not
// compile (operations::check):
// - `divisor`: which operand it divides by, which for integers must not be
//   zero (the public operators check it);
// - `product`: whether its floating-point result may fuse, with an addition
//   after it, into one multiply-add, which rounds once and so gives other
//   bits (the reductions keep it rounded on its own);
// - `rounds`: whether its floating-point result is IEEE 754's correctly
//   rounded one, by one instruction (a sum, a quotient), rather than exact
//   (a negation, a minimum) or a library function's: builds whose arithmetic
//   is x87 then take it from SSE2, by its `sse2_lanes` (sse2_kernels.hpp),
//   where the processor has it;
// - `unary`: whether it takes one operand; the loops pass it a second, T(),
//   which it ignores, so a unary operation takes every shape a binary one
//   does.
enum class Divisor { none, rhs, lhs };

// The properties in bundles, one of which each operation states by name, as
// its base.
template <Divisor Which, bool Product, bool Rounds, bool Unary>
struct Properties {
    static constexpr Divisor divisor = Which;
    static constexpr bool product = Product;
    static constexpr bool rounds = Rounds;
    static constexpr bool unary = Unary;
};
// Correctly rounded, by one instruction: a sum, a difference.
using RoundedBinary = Properties<Divisor::none, false, true, false>;
// A correctly rounded product, which a compiler may fuse with an addition.
using RoundedProduct = Properties<Divisor::none, true, true, false>;
// A correctly rounded quotient, by its right operand.
using RoundedQuotient = Properties<Divisor::rhs, false, true, false>;
// A correctly rounded result of one operand: a square root.
using RoundedUnary = Properties<Divisor::none, false, true, true>;
// Exact: a minimum, a maximum.
using ExactBinary = Properties<Divisor::none, false, false, false>;
// Exact, of one operand: a negation, a magnitude, the element itself.
using ExactUnary = Properties<Divisor::none, false, false, true>;
// What the C library gives, which x87 builds leave to it.
using LibraryBinary = Properties<Divisor::none, false, false, false>;
using LibraryUnary = Properties<Divisor::none, false, false, true>;

// The operations. Each states every property the layer reads (above), and
// its lanes where AVX2 has them: has_lanes<T> says for which element types.

struct Add : RoundedBinary {
    template <typename T>
    static constexpr T element(T lhs, T rhs) noexcept {
        if constexpr (wraps<T>) {
            return static_cast<T>(static_cast<Wrapping<T>>(wrapping(lhs) + wrapping(rhs)));
        } else {
            return static_cast<T>(lhs + rhs);
        }
    }

    // -0, not +0, for floating point: -0 + x is x for every x, -0 too.
    template <typename T>
    static constexpr T identity() noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(-0.0);
        } else {
            return T(0);
        }
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    template <typename T>
    static constexpr bool has_lanes = lane_type<T>;

    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i lhs, __m256i rhs) noexcept {
        return lanes::Of<T>::add(lhs, rhs);
    }
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
    template <typename T>
    NUMERIC_VECTOR_DETAIL_SSE2_TARGET static __m128i sse2_lanes(__m128i lhs, __m128i rhs) noexcept {
        return sse2_lanes::Of<T>::add(lhs, rhs);
    }
#endif
};

struct Subtract : RoundedBinary {
    template <typename T>
    static constexpr T element(T lhs, T rhs) noexcept {
        if constexpr (wraps<T>) {
            return static_cast<T>(static_cast<Wrapping<T>>(wrapping(lhs) - wrapping(rhs)));
        } else {
            return static_cast<T>(lhs - rhs);
        }
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    template <typename T>
    static constexpr bool has_lanes = lane_type<T>;

    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i lhs, __m256i rhs) noexcept {
        return lanes::Of<T>::subtract(lhs, rhs);
    }
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
    template <typename T>
    NUMERIC_VECTOR_DETAIL_SSE2_TARGET static __m128i sse2_lanes(__m128i lhs, __m128i rhs) noexcept {
        return sse2_lanes::Of<T>::subtract(lhs, rhs);
    }
#endif
};

struct Multiply : RoundedProduct {
    template <typename T>
    static constexpr T element(T lhs, T rhs) noexcept {
        if constexpr (wraps<T>) {
            return static_cast<T>(static_cast<Wrapping<T>>(wrapping(lhs) * wrapping(rhs)));
        } else {
            return static_cast<T>(lhs * rhs);
        }
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    template <typename T>
    static constexpr bool has_lanes = lane_type<T> && (std::is_floating_point_v<T> ||
                                                       sizeof(T) == 2 || sizeof(T) == 4);

    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i lhs, __m256i rhs) noexcept {
        return lanes::Of<T>::multiply(lhs, rhs);
    }
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
    template <typename T>
    NUMERIC_VECTOR_DETAIL_SSE2_TARGET static __m128i sse2_lanes(__m128i lhs, __m128i rhs) noexcept {
        return sse2_lanes::Of<T>::multiply(lhs, rhs);
    }
#endif
};

// Unary: the second operand is ignored.
struct Negate : ExactUnary {
    template <typename T>
    static constexpr T element(T value, T /*ignored*/ = T()) noexcept {
        if constexpr (wraps<T>) {
            return static_cast<T>(static_cast<Wrapping<T>>(Wrapping<T>(0) - wrapping(value)));
        } else {
            // The sign bit flipped, NaN's too.
            return static_cast<T>(-value);
        }
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    template <typename T>
    static constexpr bool has_lanes = lane_type<T>;

    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i value,
                                                           __m256i /*ignored*/) noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            return _mm256_xor_si256(value, lanes::broadcast(T(-0.0)));
        } else {
            return lanes::Of<T>::subtract(_mm256_setzero_si256(), value);
        }
    }
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
    // Exact, as the x87 unit's is; for the expressions that SSE2 computes.
    template <typename T>
    NUMERIC_VECTOR_DETAIL_SSE2_TARGET static __m128i sse2_lanes(__m128i value,
                                                                __m128i /*ignored*/) noexcept {
        return _mm_xor_si128(value, sse2_lanes::Of<T>::sign_bits());
    }
#endif
};

// The operators check integer divisors before they divide: none is zero
// here.
struct Divide : RoundedQuotient {
    template <typename T>
    static constexpr T element(T lhs, T rhs) noexcept {
        if constexpr (wraps<T> && std::is_signed_v<T>) {
            // MIN / -1 overflows, and x86's division traps on it; its
            // quotient modulo 2^bits is MIN, which negation gives.
            if (rhs == T(-1)) return Negate::element(lhs);
        }
        return static_cast<T>(lhs / rhs);
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    // AVX2 divides no integers. 32-bit ones divide exactly as doubles: with
    // |lhs|, |rhs| < 2^31 the rounded double quotient is off by less than
    // the distance from the exact one to the next integer, so it truncates
    // to the same integer; MIN / -1 converts to the x86 "indefinite integer"
    // 0x80000000, which is MIN. Unsigned ones above 2^31 would convert
    // wrongly.
    template <typename T>
    static constexpr bool has_lanes = lane_type<T> && (std::is_floating_point_v<T> ||
                                                       (sizeof(T) == 4 && std::is_signed_v<T>));

    // Four 32-bit quotients, through doubles.
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m128i quotients(__m128i dividends,
                                                               __m128i divisors) noexcept {
        return _mm256_cvttpd_epi32(
            _mm256_div_pd(_mm256_cvtepi32_pd(dividends), _mm256_cvtepi32_pd(divisors)));
    }

    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i lhs, __m256i rhs) noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            return lanes::Of<T>::divide(lhs, rhs);
        } else {
            const __m128i low = quotients(_mm256_castsi256_si128(lhs), _mm256_castsi256_si128(rhs));
            const __m128i high =
                quotients(_mm256_extracti128_si256(lhs, 1), _mm256_extracti128_si256(rhs, 1));
            return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        }
    }
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
    template <typename T>
    NUMERIC_VECTOR_DETAIL_SSE2_TARGET static __m128i sse2_lanes(__m128i lhs, __m128i rhs) noexcept {
        return sse2_lanes::Of<T>::divide(lhs, rhs);
    }
#endif
};

// IEEE 754-2019 minimum and maximum for floating point: a NaN operand gives
// a NaN, and -0 is less than +0. Neither depends on the order of its
// operands, so reductions by them give one value in every order.
template <typename T>
bool is_nan(T value) noexcept {
    if constexpr (std::is_floating_point_v<T>) {
        return std::isnan(value);
    } else {
        return false;
    }
}

struct Minimum : ExactBinary {
    template <typename T>
    static T element(T lhs, T rhs) noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            if (is_nan(lhs)) return lhs;
            if (is_nan(rhs) || rhs < lhs) return rhs;
            if (lhs < rhs) return lhs;
            return std::signbit(lhs) ? lhs : rhs;  // equal: zeros of either sign
        } else {
            return rhs < lhs ? rhs : lhs;
        }
    }

    template <typename T>
    static constexpr T identity() noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            return std::numeric_limits<T>::infinity();
        } else {
            return (std::numeric_limits<T>::max)();
        }
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    template <typename T>
    static constexpr bool has_lanes = lane_type<T> && (sizeof(T) < 8 || std::is_same_v<T, double> ||
                                                       std::is_signed_v<T>);

    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i lhs, __m256i rhs) noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            // min_pd gives rhs where either is NaN or both are equal: ORed
            // with lhs where equal, zeros of either sign give -0, and a NaN
            // lhs comes out as it was, as the element function has them.
            using Lanes = lanes::Of<T>;
            const __m256i least = _mm256_or_si256(Lanes::minimum(lhs, rhs),
                                                  _mm256_and_si256(Lanes::equal(lhs, rhs), lhs));
            return Lanes::select(Lanes::nan(lhs), lhs, least);
        } else {
            return lanes::Of<T>::minimum(lhs, rhs);
        }
    }
#endif
};

struct Maximum : ExactBinary {
    template <typename T>
    static T element(T lhs, T rhs) noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            if (is_nan(lhs)) return lhs;
            if (is_nan(rhs) || lhs < rhs) return rhs;
            if (rhs < lhs) return lhs;
            return std::signbit(lhs) ? rhs : lhs;  // equal: zeros of either sign
        } else {
            return lhs < rhs ? rhs : lhs;
        }
    }

    template <typename T>
    static constexpr T identity() noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            return -std::numeric_limits<T>::infinity();
        } else {
            return std::numeric_limits<T>::lowest();
        }
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    // Floating-point maxima are taken as -minimum(-x) (kernels::greatest).
    template <typename T>
    static constexpr bool has_lanes = Minimum::has_lanes<T> && !std::is_floating_point_v<T>;

    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i lhs, __m256i rhs) noexcept {
        return lanes::Of<T>::maximum(lhs, rhs);
    }
#endif
};

// min_pd and max_pd alone, for float and double: IEEE 754's minimum and
// maximum except where an operand is NaN or both are zeros, where they give
// their second operand. The kernels' quick extremes use them, and check for
// both cases (kernels::least and kernels::greatest).
template <typename Exact>
struct Unordered : ExactBinary {
    template <typename T>
    static constexpr T identity() noexcept {
        return Exact::template identity<T>();
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    template <typename T>
    static constexpr bool has_lanes = std::is_floating_point_v<T>&& lane_type<T>;

    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i lhs, __m256i rhs) noexcept {
        if constexpr (std::is_same_v<Exact, Minimum>) {
            return lanes::Of<T>::minimum(lhs, rhs);
        } else {
            return lanes::Of<T>::maximum(lhs, rhs);
        }
    }
#endif
};

// valarray's functions. abs and sqrt are exact in IEEE 754, so their lanes
// give every element the bits of the element function. The others have no
// lanes: each element is what the target's std:: function gives it, on every
// kernel. The one-operand ones take the shape of an operation with a scalar,
// as Negate does, and ignore it.
//
// |x|: floating point clears the sign bit, NaN's too; signed integers wrap,
// so that |MIN| is MIN; unsigned values and bool are their own magnitude.
struct Absolute : ExactUnary {
    template <typename T>
    static T element(T value, T /*ignored*/ = T()) noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            return std::fabs(value);
        } else if constexpr (std::is_signed_v<T>) {
            return value < T(0) ? Negate::element(value) : value;
        } else {
            return value;
        }
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    template <typename T>
    static constexpr bool has_lanes = lane_type<T>;

    // The unsigned kinds inherit the signed kinds' magnitude, which is not
    // theirs: unsigned elements stay as they are.
    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i value,
                                                           __m256i /*ignored*/) noexcept {
        if constexpr (std::is_unsigned_v<T>) {
            return value;
        } else {
            return lanes::Of<T>::magnitude(value);
        }
    }
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
    template <typename T>
    NUMERIC_VECTOR_DETAIL_SSE2_TARGET static __m128i sse2_lanes(__m128i value,
                                                                __m128i /*ignored*/) noexcept {
        return _mm_andnot_si128(sse2_lanes::Of<T>::sign_bits(), value);
    }
#endif
};

// Floating point only, as are the rest: the header refuses integer vectors.
struct SquareRoot : RoundedUnary {
    template <typename T>
    static T element(T value, T /*ignored*/ = T()) noexcept {
        return std::sqrt(value);
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    template <typename T>
    static constexpr bool has_lanes = std::is_same_v<T, double> || std::is_same_v<T, float>;

    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i value,
                                                           __m256i /*ignored*/) noexcept {
        return lanes::Of<T>::square_root(value);
    }
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
    template <typename T>
    NUMERIC_VECTOR_DETAIL_SSE2_TARGET static __m128i sse2_lanes(__m128i value,
                                                                __m128i /*ignored*/) noexcept {
        return sse2_lanes::Of<T>::square_root(value);
    }
#endif
};

// The functions that the C library computes, one template: no lanes, so
// that every kernel calls the same std:: function for every element. pow
// and atan2 take two operands, the rest one and ignore the second.
enum class Library {
    exp,
    log,
    log10,
    sin,
    cos,
    tan,
    asin,
    acos,
    atan,
    sinh,
    cosh,
    tanh,
    pow,
    atan2
};

template <Library Function>
struct LibraryFunction : std::conditional_t<Function == Library::pow || Function == Library::atan2,
                                            LibraryBinary, LibraryUnary> {
    template <typename T>
    static T element(T lhs, [[maybe_unused]] T rhs = T()) noexcept {
        if constexpr (Function == Library::exp) {
            return std::exp(lhs);
        } else if constexpr (Function == Library::log) {
            return std::log(lhs);
        } else if constexpr (Function == Library::log10) {
            return std::log10(lhs);
        } else if constexpr (Function == Library::sin) {
            return std::sin(lhs);
        } else if constexpr (Function == Library::cos) {
            return std::cos(lhs);
        } else if constexpr (Function == Library::tan) {
            return std::tan(lhs);
        } else if constexpr (Function == Library::asin) {
            return std::asin(lhs);
        } else if constexpr (Function == Library::acos) {
            return std::acos(lhs);
        } else if constexpr (Function == Library::atan) {
            return std::atan(lhs);
        } else if constexpr (Function == Library::sinh) {
            return std::sinh(lhs);
        } else if constexpr (Function == Library::cosh) {
            return std::cosh(lhs);
        } else if constexpr (Function == Library::tanh) {
            return std::tanh(lhs);
        } else if constexpr (Function == Library::pow) {
            return std::pow(lhs, rhs);
        } else {
            static_assert(Function == Library::atan2);
            return std::atan2(lhs, rhs);
        }
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    template <typename T>
    static constexpr bool has_lanes = false;
#endif
};

using Exponential = LibraryFunction<Library::exp>;
using Logarithm = LibraryFunction<Library::log>;
using DecimalLogarithm = LibraryFunction<Library::log10>;
using Sine = LibraryFunction<Library::sin>;
using Cosine = LibraryFunction<Library::cos>;
using Tangent = LibraryFunction<Library::tan>;
using ArcSine = LibraryFunction<Library::asin>;
using ArcCosine = LibraryFunction<Library::acos>;
using ArcTangent = LibraryFunction<Library::atan>;
using HyperbolicSine = LibraryFunction<Library::sinh>;
using HyperbolicCosine = LibraryFunction<Library::cosh>;
using HyperbolicTangent = LibraryFunction<Library::tanh>;
using Power = LibraryFunction<Library::pow>;
using ArcTangent2 = LibraryFunction<Library::atan2>;

// An operation with its operands swapped, for a scalar on the left: s - a
// is Reversed<Subtract> of a's elements with s. It divides by the operand
// that the operation divides by, now on the other side.
template <typename Operation>
struct Reversed : Properties<Operation::divisor == Divisor::rhs   ? Divisor::lhs
                             : Operation::divisor == Divisor::lhs ? Divisor::rhs
                                                                  : Divisor::none,
                             Operation::product, Operation::rounds, Operation::unary> {
    template <typename T>
    static constexpr T element(T value, T scalar) noexcept {
        return Operation::element(scalar, value);
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    template <typename T>
    static constexpr bool has_lanes = Operation::template has_lanes<T>;

    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i values,
                                                           __m256i scalar) noexcept {
        return Operation::template lanes<T>(scalar, values);
    }
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
    template <typename T>
    NUMERIC_VECTOR_DETAIL_SSE2_TARGET static __m128i sse2_lanes(__m128i values,
                                                                __m128i scalar) noexcept {
        return Operation::template sse2_lanes<T>(scalar, values);
    }
#endif
};

// The identity term: each element as it is, the terms of sum(), min() and
// max().
struct Unchanged : ExactUnary {
    template <typename T>
    static constexpr T element(T lhs, T /*rhs*/ = T()) noexcept {
        return lhs;
    }

#if NUMERIC_VECTOR_DETAIL_AVX2
    template <typename T>
    static constexpr bool has_lanes = lane_type<T>;

    template <typename T>
    NUMERIC_VECTOR_DETAIL_AVX2_TARGET static __m256i lanes(__m256i lhs, __m256i /*rhs*/) noexcept {
        return lhs;
    }
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
    template <typename T>
    NUMERIC_VECTOR_DETAIL_SSE2_TARGET static __m128i sse2_lanes(__m128i lhs,
                                                                __m128i /*rhs*/) noexcept {
        return lhs;
    }
#endif
};

}  // namespace detail::operations
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
