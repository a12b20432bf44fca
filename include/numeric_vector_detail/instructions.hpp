// AVX2's and SSE2's instructions for each kind of element, once, which the
// operations' lanes (operations.hpp) and the loops are written with: AVX2's
// for the AVX2 kernels, SSE2's for builds whose floating point is x87.

#ifndef NUMERIC_VECTOR_DETAIL_INSTRUCTIONS_HPP
#define NUMERIC_VECTOR_DETAIL_INSTRUCTIONS_HPP

#include <type_traits>

#include "config.hpp"

#if NUMERIC_VECTOR_DETAIL_AVX2
#include <immintrin.h>
#endif
#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC
#include <emmintrin.h>
#endif

// Wraps vector intrinsics so that code written once for any element type can name an operation and
// get the right instruction. A caller picks a struct through `Of<T>`, fills a register with
// `broadcast` or from memory, and passes whole registers through the struct's static functions,
// which hold no state. Every register crosses these calls as an integer register, so
// floating-point functions view their arguments as doubles or floats, compute, and view the result
// back. Integer structs are chosen by size and sign, the two signs of a width sharing through
// inheritance whatever does not depend on sign. An operation that a kind lacks is simply not
// declared, so asking for it fails to compile. The SSE2 half repeats the scheme on 16-byte
// registers for the operations that round.
NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::operations {

#if NUMERIC_VECTOR_DETAIL_AVX2

// Which elements AVX2's lanes hold: every arithmetic type but bool and
// long double.
template <typename T>
constexpr bool lane_type = std::is_same_v<T, double> || std::is_same_v<T, float> ||
                           (std::is_integral_v<T> && !std::is_same_v<T, bool>);

// Registers travel as __m256i whatever their elements; these view them as
// their floating-point types, which costs no instruction.
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256d as_doubles(__m256i lanes) noexcept {
    return _mm256_castsi256_pd(lanes);
}
// The same 256 bits seen as eight floats; nothing is converted. A lane holding the integer 1
// becomes the tiny denormal with that bit pattern, not 1.0F, so this suits only registers that
// already hold float bits.
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256 as_floats(__m256i lanes) noexcept {
    return _mm256_castsi256_ps(lanes);
}
// Overloaded on the register type, so that Doubles and Floats return through the same name; the
// bits pass unchanged here too.
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256i as_lanes(__m256d lanes) noexcept {
    return _mm256_castpd_si256(lanes);
}
NUMERIC_VECTOR_DETAIL_AVX2_TARGET inline __m256i as_lanes(__m256 lanes) noexcept {
    return _mm256_castps_si256(lanes);
}

// AVX2's instructions for each kind of element, once, as Eigen's
// PacketMath.h has them per packet type: lanes::Of<T>::add(a, b) and so on.
// A kind has only the instructions AVX2 has for it; the operations' has_lanes
// say which they use. minimum and maximum of floating point are the bare
// min_pd and max_pd, which give their second operand where either is NaN or
// both are zeros.
namespace lanes {

// Four lanes to a register. Each function expects registers that hold double bits; since the
// parameter type is the same for all kinds, the compiler cannot catch a register of floats or
// integers passed here by mistake.
struct Doubles {
    using Element = double;

    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i add(__m256i first, __m256i second) noexcept {
        return as_lanes(_mm256_add_pd(as_doubles(first), as_doubles(second)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i subtract(__m256i first,
                                                              __m256i second) noexcept {
        return as_lanes(_mm256_sub_pd(as_doubles(first), as_doubles(second)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i multiply(__m256i first,
                                                              __m256i second) noexcept {
        return as_lanes(_mm256_mul_pd(as_doubles(first), as_doubles(second)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i divide(__m256i first,
                                                            __m256i second) noexcept {
        // A zero divisor gives an infinity, or NaN for 0/0, as IEEE 754 sets it, which is why
        // floating-point division needs no divisor check of the kind integers get.
        return as_lanes(_mm256_div_pd(as_doubles(first), as_doubles(second)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i minimum(__m256i first,
                                                             __m256i second) noexcept {
        // The order of the operands is part of the result: minimum(NaN, 1.0) is 1.0 but
        // minimum(1.0, NaN) is NaN, and minimum(+0.0, -0.0) is -0.0 while the reverse is +0.0.
        // Swapping the arguments therefore changes results, and a caller that needs NaN carried
        // through from either side has to add that with nan() and select().
        return as_lanes(_mm256_min_pd(as_doubles(first), as_doubles(second)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i maximum(__m256i first,
                                                             __m256i second) noexcept {
        // Asymmetric in the same way as minimum: maximum(NaN, 1.0) is 1.0, maximum(1.0, NaN) is
        // NaN, and of two zeros the second is returned whatever its sign.
        return as_lanes(_mm256_max_pd(as_doubles(first), as_doubles(second)));
    }
    // All ones where the lanes are equal, none where either is NaN.
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i equal(__m256i first, __m256i second) noexcept {
        // This compares values, not bits: +0.0 and -0.0 count as equal. The quiet form of the
        // comparison raises no invalid flag for a quiet NaN.
        return as_lanes(_mm256_cmp_pd(as_doubles(first), as_doubles(second), _CMP_EQ_OQ));
    }
    // All ones where the lane is NaN.
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i nan(__m256i value) noexcept {
        // A value is unordered with itself only if it is NaN, so comparing the register with
        // itself needs no constant.
        return as_lanes(_mm256_cmp_pd(as_doubles(value), as_doubles(value), _CMP_UNORD_Q));
    }
    // `chosen`'s lanes where `mask` is all ones, `other`'s where it is none.
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i select(__m256i mask, __m256i chosen,
                                                            __m256i other) noexcept {
        // The blend takes its second operand where the mask is set, hence `other` goes first. It
        // reads just the top bit of each lane's mask, so a full mask from equal() or nan() works,
        // and so would any register whose sign bits carry the choice.
        return as_lanes(_mm256_blendv_pd(as_doubles(other), as_doubles(chosen), as_doubles(mask)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i magnitude(__m256i value) noexcept {
        // andnot inverts its first operand and ands it with the second. -0.0 has the sign bit
        // alone set, so exactly that bit is cleared: -2.5 becomes 2.5, -0.0 becomes +0.0, and a
        // NaN stays NaN. Exchanging the arguments would instead keep nothing but inverted sign
        // bits.
        return as_lanes(_mm256_andnot_pd(_mm256_set1_pd(-0.0), as_doubles(value)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i square_root(__m256i value) noexcept {
        // A lane below zero gives NaN, while -0.0 gives -0.0; neither stops the other lanes.
        return as_lanes(_mm256_sqrt_pd(as_doubles(value)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i broadcast(double value) noexcept {
        return as_lanes(_mm256_set1_pd(value));
    }
};

// Eight lanes to a register, with the same operations and the same treatment of NaN and zeros as
// Doubles, in single precision.
struct Floats {
    using Element = float;

    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i add(__m256i first, __m256i second) noexcept {
        return as_lanes(_mm256_add_ps(as_floats(first), as_floats(second)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i subtract(__m256i first,
                                                              __m256i second) noexcept {
        return as_lanes(_mm256_sub_ps(as_floats(first), as_floats(second)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i multiply(__m256i first,
                                                              __m256i second) noexcept {
        return as_lanes(_mm256_mul_ps(as_floats(first), as_floats(second)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i divide(__m256i first,
                                                            __m256i second) noexcept {
        return as_lanes(_mm256_div_ps(as_floats(first), as_floats(second)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i minimum(__m256i first,
                                                             __m256i second) noexcept {
        // As for doubles, the second operand wins where either is NaN or both are zeros, so the
        // arguments must keep their order.
        return as_lanes(_mm256_min_ps(as_floats(first), as_floats(second)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i maximum(__m256i first,
                                                             __m256i second) noexcept {
        return as_lanes(_mm256_max_ps(as_floats(first), as_floats(second)));
    }
    // All ones where the lanes are equal, none where either is NaN.
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i equal(__m256i first, __m256i second) noexcept {
        return as_lanes(_mm256_cmp_ps(as_floats(first), as_floats(second), _CMP_EQ_OQ));
    }
    // All ones where the lane is NaN.
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i nan(__m256i value) noexcept {
        return as_lanes(_mm256_cmp_ps(as_floats(value), as_floats(value), _CMP_UNORD_Q));
    }
    // `chosen`'s lanes where `mask` is all ones, `other`'s where it is none.
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i select(__m256i mask, __m256i chosen,
                                                            __m256i other) noexcept {
        // Here the top bit of each 32-bit lane decides. A mask made for doubles has one such
        // choice per 64 bits, so masks must come from this struct's own comparisons or from others
        // of the same lane width.
        return as_lanes(_mm256_blendv_ps(as_floats(other), as_floats(chosen), as_floats(mask)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i magnitude(__m256i value) noexcept {
        return as_lanes(_mm256_andnot_ps(_mm256_set1_ps(-0.0F), as_floats(value)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i square_root(__m256i value) noexcept {
        return as_lanes(_mm256_sqrt_ps(as_floats(value)));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i broadcast(float value) noexcept {
        return as_lanes(_mm256_set1_ps(value));
    }
};

// Integers by width and signedness. Addition and subtraction modulo 2^bits
// are the same instruction for either sign; AVX2 multiplies 2- and 4-byte
// integers only (keeping the low half of each product, the product modulo
// 2^bits), and compares 8-byte ones as signed only.
template <int Bytes, bool Signed>
struct Integers;

// Thirty-two lanes. Element is plain char because that is what the broadcast instruction's
// intrinsic takes; whether char is signed on the platform does not matter, as only its bits are
// copied. There is no multiply, since AVX2 has none for bytes.
template <>
struct Integers<1, true> {
    using Element = char;

    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i add(__m256i first, __m256i second) noexcept {
        // Wraps rather than saturates: 127 + 1 gives -128, and the same bits read as unsigned make
        // 127 + 1 = 128 and 255 + 1 = 0, which is why the unsigned kind can inherit this.
        return _mm256_add_epi8(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i subtract(__m256i first,
                                                              __m256i second) noexcept {
        return _mm256_sub_epi8(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i minimum(__m256i first,
                                                             __m256i second) noexcept {
        return _mm256_min_epi8(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i maximum(__m256i first,
                                                             __m256i second) noexcept {
        return _mm256_max_epi8(first, second);
    }
    // |MIN| is MIN, as negation gives it; signed kinds only.
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i magnitude(__m256i value) noexcept {
        return _mm256_abs_epi8(value);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i broadcast(char value) noexcept {
        return _mm256_set1_epi8(value);
    }
};
// Inherits the functions whose bits do not depend on sign and hides the two that do. Hiding is
// resolved at compile time by the struct named, so the call has to go through this type and not
// its base. The inherited magnitude would be wrong here: 200 has the bits of -56 and would come
// out as 56.
template <>
struct Integers<1, false> : Integers<1, true> {
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i minimum(__m256i first,
                                                             __m256i second) noexcept {
        // The signed instruction would read 200 as -56 and choose it as the minimum of 200 and
        // 100; this one gives 100.
        return _mm256_min_epu8(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i maximum(__m256i first,
                                                             __m256i second) noexcept {
        return _mm256_max_epu8(first, second);
    }
};

template <>
struct Integers<2, true> {
    using Element = short;

    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i add(__m256i first, __m256i second) noexcept {
        return _mm256_add_epi16(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i subtract(__m256i first,
                                                              __m256i second) noexcept {
        return _mm256_sub_epi16(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i multiply(__m256i first,
                                                              __m256i second) noexcept {
        // Keeps the low 16 bits of each product: 300 * 300 = 90000 leaves 90000 - 65536 = 24464.
        // Those low bits are the same for signed and unsigned operands, so the unsigned kind
        // inherits this as well.
        return _mm256_mullo_epi16(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i minimum(__m256i first,
                                                             __m256i second) noexcept {
        return _mm256_min_epi16(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i maximum(__m256i first,
                                                             __m256i second) noexcept {
        return _mm256_max_epi16(first, second);
    }
    // |MIN| is MIN, as negation gives it; signed kinds only.
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i magnitude(__m256i value) noexcept {
        return _mm256_abs_epi16(value);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i broadcast(short value) noexcept {
        return _mm256_set1_epi16(value);
    }
};
// Same arrangement as for bytes: 40000 has the bits of -25536 as a signed short, so only the
// ordering functions need replacing.
template <>
struct Integers<2, false> : Integers<2, true> {
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i minimum(__m256i first,
                                                             __m256i second) noexcept {
        return _mm256_min_epu16(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i maximum(__m256i first,
                                                             __m256i second) noexcept {
        return _mm256_max_epu16(first, second);
    }
};

template <>
struct Integers<4, true> {
    using Element = int;

    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i add(__m256i first, __m256i second) noexcept {
        return _mm256_add_epi32(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i subtract(__m256i first,
                                                              __m256i second) noexcept {
        return _mm256_sub_epi32(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i multiply(__m256i first,
                                                              __m256i second) noexcept {
        // The low 32 bits of each 64-bit product, so 65536 * 65536 gives 0. No overflow is
        // undefined here, unlike signed int multiplication in C++.
        return _mm256_mullo_epi32(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i minimum(__m256i first,
                                                             __m256i second) noexcept {
        return _mm256_min_epi32(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i maximum(__m256i first,
                                                             __m256i second) noexcept {
        return _mm256_max_epi32(first, second);
    }
    // |MIN| is MIN, as negation gives it; signed kinds only.
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i magnitude(__m256i value) noexcept {
        return _mm256_abs_epi32(value);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i broadcast(int value) noexcept {
        return _mm256_set1_epi32(value);
    }
};
// Ordering alone differs from the signed kind: 3000000000 would compare as -1294967296 there, and
// so below every nonnegative value.
template <>
struct Integers<4, false> : Integers<4, true> {
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i minimum(__m256i first,
                                                             __m256i second) noexcept {
        return _mm256_min_epu32(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i maximum(__m256i first,
                                                             __m256i second) noexcept {
        return _mm256_max_epu32(first, second);
    }
};

// For this width the unsigned kind is the base and the signed one derives from it, the reverse of
// the narrower widths. The 64-bit comparison is signed, so minimum and maximum exist just in the
// derived struct, and an attempt to use them on unsigned elements does not compile instead of
// ordering large values wrongly.
template <>
struct Integers<8, false> {
    using Element = long long;

    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i add(__m256i first, __m256i second) noexcept {
        return _mm256_add_epi64(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i subtract(__m256i first,
                                                              __m256i second) noexcept {
        return _mm256_sub_epi64(first, second);
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i broadcast(long long value) noexcept {
        return _mm256_set1_epi64x(value);
    }
};
template <>
struct Integers<8, true> : Integers<8, false> {
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i minimum(__m256i first,
                                                             __m256i second) noexcept {
        // AVX2 has no 64-bit minimum, so it is built from a comparison. Where first > second the
        // mask is all ones and the blend takes `second`: for 5 and -3 it gives -3. The mask is
        // uniform over each 8-byte lane, so blending byte by byte still moves lanes whole.
        return _mm256_blendv_epi8(first, second, _mm256_cmpgt_epi64(first, second));
    }
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i maximum(__m256i first,
                                                             __m256i second) noexcept {
        // The comparison is turned round, not the blend: `second` is taken where it is greater, so
        // 5 and -3 give a mask of zeros and keep 5.
        return _mm256_blendv_epi8(first, second, _mm256_cmpgt_epi64(second, first));
    }
    // AVX2 has no 64-bit abs: the negation where the sign bit is set.
    NUMERIC_VECTOR_DETAIL_AVX2_INLINE static __m256i magnitude(__m256i value) noexcept {
        // Computed for every lane, including those that will not use it. The subtraction wraps, so
        // the least value negates to itself, matching the narrower kinds.
        const __m256i negated = _mm256_sub_epi64(_mm256_setzero_si256(), value);
        // The value is its own mask, because the double blend looks only at the top bit of each
        // 64-bit lane, which is the integer's sign: -7 selects the negation, 7, and 7 keeps
        // itself. The blend copies bits without arithmetic, so patterns that would be NaN as
        // doubles pass through intact. A byte blend would not do here, as it would test the top
        // bit of each byte.
        return as_lanes(
            _mm256_blendv_pd(as_doubles(value), as_doubles(negated), as_doubles(value)));
    }
};

// Integers are matched by size and sign, not by name, so long shares a struct with int or long
// long according to its width on the platform. Nothing here rejects a type without lanes: bool
// would resolve to the unsigned byte kind, so lane_type has to be asked first.
template <typename T>
using Of = std::conditional_t<
    std::is_same_v<T, double>, Doubles,
    std::conditional_t<std::is_same_v<T, float>, Floats,
                       Integers<static_cast<int>(sizeof(T)), std::is_signed_v<T>>>>;

// Every lane `value`; integers go as the signed type of their width, whose
// conversion keeps their bits.
template <typename T>
NUMERIC_VECTOR_DETAIL_AVX2_INLINE inline __m256i broadcast(T value) noexcept {
    // Unsigned kinds inherit Element from the signed struct, so an unsigned char of 200 is passed
    // as the char with the same byte, 0xC8, and a 32-bit 4294967295 goes as -1. For 8-byte
    // integers of either sign Element is long long.
    return Of<T>::broadcast(static_cast<typename Of<T>::Element>(value));
}

}  // namespace lanes

#endif

#if NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC

// SSE2's rounding instructions for float and double, on 16-byte registers,
// for builds whose own arithmetic is x87 (sse2_kernels.hpp).
namespace sse2_lanes {

// Two lanes to a register. Each result is rounded to double at once, whereas the x87 unit may keep
// a wider intermediate. The casts are spelled out because the helper views above exist only in
// builds with AVX2.
struct Doubles {
    using Element = double;
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i add(__m128i first, __m128i second) noexcept {
        return _mm_castpd_si128(_mm_add_pd(_mm_castsi128_pd(first), _mm_castsi128_pd(second)));
    }
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i subtract(__m128i first,
                                                              __m128i second) noexcept {
        return _mm_castpd_si128(_mm_sub_pd(_mm_castsi128_pd(first), _mm_castsi128_pd(second)));
    }
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i multiply(__m128i first,
                                                              __m128i second) noexcept {
        return _mm_castpd_si128(_mm_mul_pd(_mm_castsi128_pd(first), _mm_castsi128_pd(second)));
    }
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i divide(__m128i first,
                                                            __m128i second) noexcept {
        return _mm_castpd_si128(_mm_div_pd(_mm_castsi128_pd(first), _mm_castsi128_pd(second)));
    }
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i square_root(__m128i value) noexcept {
        return _mm_castpd_si128(_mm_sqrt_pd(_mm_castsi128_pd(value)));
    }
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i sign_bits() noexcept {
        // A mask with the sign bit alone set in each lane: xor with it negates a value, and andnot
        // with it as the first operand clears the sign.
        return _mm_castpd_si128(_mm_set1_pd(-0.0));
    }
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i broadcast(double value) noexcept {
        return _mm_castpd_si128(_mm_set1_pd(value));
    }
};

// Four lanes to a register, with each result rounded to float.
struct Floats {
    using Element = float;
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i add(__m128i first, __m128i second) noexcept {
        return _mm_castps_si128(_mm_add_ps(_mm_castsi128_ps(first), _mm_castsi128_ps(second)));
    }
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i subtract(__m128i first,
                                                              __m128i second) noexcept {
        return _mm_castps_si128(_mm_sub_ps(_mm_castsi128_ps(first), _mm_castsi128_ps(second)));
    }
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i multiply(__m128i first,
                                                              __m128i second) noexcept {
        return _mm_castps_si128(_mm_mul_ps(_mm_castsi128_ps(first), _mm_castsi128_ps(second)));
    }
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i divide(__m128i first,
                                                            __m128i second) noexcept {
        return _mm_castps_si128(_mm_div_ps(_mm_castsi128_ps(first), _mm_castsi128_ps(second)));
    }
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i square_root(__m128i value) noexcept {
        return _mm_castps_si128(_mm_sqrt_ps(_mm_castsi128_ps(value)));
    }
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i sign_bits() noexcept {
        // The sign bit of each 32-bit lane; the mask of Doubles has one in every second such lane
        // only, so the two cannot stand in for each other.
        return _mm_castps_si128(_mm_set1_ps(-0.0F));
    }
    NUMERIC_VECTOR_DETAIL_SSE2_INLINE static __m128i broadcast(float value) noexcept {
        return _mm_castps_si128(_mm_set1_ps(value));
    }
};

// Every type other than double resolves to Floats, integers included, so this must be named for
// float or double alone; a wrong type would compile and be computed on as float bits.
template <typename T>
using Of = std::conditional_t<std::is_same_v<T, double>, Doubles, Floats>;

}  // namespace sse2_lanes

#endif

}  // namespace detail::operations
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
