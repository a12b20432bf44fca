// Every compiler, instruction-set and library test the library makes, in one
// place. Code elsewhere asks the constants below; the few macros are for what
// only the preprocessor can choose (an include, an attribute, code that other
// targets cannot compile), and the public header undefines them at its end.

#ifndef NUMERIC_VECTOR_DETAIL_CONFIG_HPP
#define NUMERIC_VECTOR_DETAIL_CONFIG_HPP

#include <cfloat>
#include <charconv>  // __cpp_lib_to_chars, std::to_chars
#include <cstdlib>   // the C library's own macros
#include <ios>
#include <type_traits>
#include <utility>

#ifndef NUMERIC_VECTOR_VERSION_MAJOR
#error "numeric_vector_detail/ is included through <numeric_vector>"
#endif

// Builds may turn exceptions off (-fno-exceptions), where `throw` does not
// compile; GCC before 5 names them __EXCEPTIONS only, MSVC _CPPUNWIND.
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS) || defined(_CPPUNWIND)
#define NUMERIC_VECTOR_DETAIL_EXCEPTIONS 1
#else
#define NUMERIC_VECTOR_DETAIL_EXCEPTIONS 0
#endif

// Every entity of the library lives in an inline namespace named after the
// release, the switches that the including file set, and whether it is built
// with exceptions. Files of one program that differ in these so get entities
// of their own, each keeping its behaviour, where one shared name would let
// the linker keep one definition for all of them. The handler is tested here,
// before check.hpp supplies the default.
#ifdef NUMERIC_VECTOR_ON_CHECK_FAILURE
#define NUMERIC_VECTOR_DETAIL_ABI_CHECK _own_check
#else
#define NUMERIC_VECTOR_DETAIL_ABI_CHECK
#endif
#ifdef NUMERIC_VECTOR_BASELINE_KERNELS
#define NUMERIC_VECTOR_DETAIL_ABI_KERNELS _baseline_kernels
#else
#define NUMERIC_VECTOR_DETAIL_ABI_KERNELS
#endif
#if NUMERIC_VECTOR_DETAIL_EXCEPTIONS
#define NUMERIC_VECTOR_DETAIL_ABI_EXCEPTIONS
#else
#define NUMERIC_VECTOR_DETAIL_ABI_EXCEPTIONS _no_exceptions
#endif
#define NUMERIC_VECTOR_DETAIL_ABI_PASTE(major, minor, patch, check, kernels, exceptions) \
    v##major##_##minor##_##patch##check##kernels##exceptions
#define NUMERIC_VECTOR_DETAIL_ABI_NAME(...) NUMERIC_VECTOR_DETAIL_ABI_PASTE(__VA_ARGS__)
#define NUMERIC_VECTOR_DETAIL_ABI                                                                 \
    NUMERIC_VECTOR_DETAIL_ABI_NAME(NUMERIC_VECTOR_VERSION_MAJOR, NUMERIC_VECTOR_VERSION_MINOR,    \
                                   NUMERIC_VECTOR_VERSION_PATCH, NUMERIC_VECTOR_DETAIL_ABI_CHECK, \
                                   NUMERIC_VECTOR_DETAIL_ABI_KERNELS,                             \
                                   NUMERIC_VECTOR_DETAIL_ABI_EXCEPTIONS)
#define NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE \
    namespace numeric_vector {                \
    inline namespace NUMERIC_VECTOR_DETAIL_ABI {
#define NUMERIC_VECTOR_DETAIL_END_NAMESPACE \
    }                                       \
    }

#if defined(__GNUC__) || defined(__clang__)
#define NUMERIC_VECTOR_DETAIL_LIKELY(x) __builtin_expect(!!(x), 1)
#define NUMERIC_VECTOR_DETAIL_COLD __attribute__((noinline, cold))
#define NUMERIC_VECTOR_DETAIL_NOINLINE __attribute__((noinline))
#define NUMERIC_VECTOR_DETAIL_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define NUMERIC_VECTOR_DETAIL_LIKELY(x) (x)
#define NUMERIC_VECTOR_DETAIL_COLD
#define NUMERIC_VECTOR_DETAIL_NOINLINE
#define NUMERIC_VECTOR_DETAIL_ALWAYS_INLINE inline
#endif

// Makes the function that states it save every callee-saved register in its
// own frame, as conservative collectors do before they scan a stack.
#if defined(__GNUC__) || defined(__clang__)
#define NUMERIC_VECTOR_DETAIL_SAVE_REGISTERS() __builtin_unwind_init()
#else
#define NUMERIC_VECTOR_DETAIL_SAVE_REGISTERS() static_cast<void>(0)
#endif

#if defined(__GNUC__) || defined(__clang__) || defined(_MSC_VER)
#define NUMERIC_VECTOR_DETAIL_RESTRICT __restrict
#else
#define NUMERIC_VECTOR_DETAIL_RESTRICT
#endif

// SSE2: part of every x86-64 target, and of 32-bit ones built for it.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define NUMERIC_VECTOR_DETAIL_SSE2 1
#else
#define NUMERIC_VECTOR_DETAIL_SSE2 0
#endif

// AVX2 kernels, chosen at run time, where GCC or clang target x86 and the
// user has not asked for the portable kernels alone.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(NUMERIC_VECTOR_BASELINE_KERNELS)
#define NUMERIC_VECTOR_DETAIL_AVX2 1
#define NUMERIC_VECTOR_DETAIL_AVX2_TARGET __attribute__((target("avx2")))
// For a lambda that a kernel calls more than once: GCC left such a one out of
// line, with the registers it works on passed through memory.
#define NUMERIC_VECTOR_DETAIL_AVX2_INLINE __attribute__((target("avx2"), always_inline))
#else
#define NUMERIC_VECTOR_DETAIL_AVX2 0
#endif

// Floating-point arithmetic in the x87 unit: 32-bit x86 built without
// -mfpmath=sse (GCC, clang). It rounds each result twice, to its 64-bit
// significand and then to the type's, which for double is not always the
// correctly rounded result; such builds take the rounding operations of float
// and double from SSE2 where the processor has it, chosen at run time
// (sse2_kernels.hpp).
#if (defined(__GNUC__) || defined(__clang__)) && defined(__i386__) && !defined(__SSE2_MATH__)
#define NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC 1
#define NUMERIC_VECTOR_DETAIL_SSE2_TARGET __attribute__((target("sse2")))
#define NUMERIC_VECTOR_DETAIL_SSE2_INLINE __attribute__((target("sse2"), always_inline))
#else
#define NUMERIC_VECTOR_DETAIL_X87_ARITHMETIC 0
#endif

// 32-bit x86: its libraries are built for x87 arithmetic, whose double
// rounding leaves their from_chars one unit in the last place off for some
// values, whatever flags the user's own build has.
#if defined(__i386__) || defined(_M_IX86)
#define NUMERIC_VECTOR_DETAIL_X86_32 1
#else
#define NUMERIC_VECTOR_DETAIL_X86_32 0
#endif

#if defined(__cpp_lib_to_chars) && !NUMERIC_VECTOR_DETAIL_X86_32
#define NUMERIC_VECTOR_DETAIL_FROM_CHARS 1
#else
#define NUMERIC_VECTOR_DETAIL_FROM_CHARS 0
#endif

// The C library function that the standard library's own stream extraction
// ends in, where it takes a locale or the "C" one: strtod_l on glibc,
// __mingw_strtod on MinGW-w64.
#if defined(__GLIBC__) && (defined(__GLIBCXX__) || defined(_LIBCPP_VERSION))
#define NUMERIC_VECTOR_DETAIL_GLIBC_STRTOD_L 1
#else
#define NUMERIC_VECTOR_DETAIL_GLIBC_STRTOD_L 0
#endif
#if defined(__MINGW32__) && defined(__GLIBCXX__) && !defined(__NO_ISOCEXT)
#define NUMERIC_VECTOR_DETAIL_MINGW_STRTOD 1
#else
#define NUMERIC_VECTOR_DETAIL_MINGW_STRTOD 0
#endif

// The x87 unit with its 64-bit significand, reached by GCC's and clang's
// inline assembly.
#if (defined(__i386__) || defined(__x86_64__)) && (defined(__GNUC__) || defined(__clang__)) && \
    LDBL_MANT_DIG == 64
#define NUMERIC_VECTOR_DETAIL_X87 1
#else
#define NUMERIC_VECTOR_DETAIL_X87 0
#endif

// AddressSanitizer, told of the blocks that the library keeps for reuse so
// that it reports their use as it reports that of freed ones.
#if defined(__SANITIZE_ADDRESS__)
#define NUMERIC_VECTOR_DETAIL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NUMERIC_VECTOR_DETAIL_ASAN 1
#endif
#endif
#ifndef NUMERIC_VECTOR_DETAIL_ASAN
#define NUMERIC_VECTOR_DETAIL_ASAN 0
#endif

// MinGW-w64's GCC emulates thread_local, and frees a thread's emulated
// variables before its thread_local destructors run, which then reach freed
// memory; each access also takes a call into the threads library. What a
// thread's end must free is found through Windows' own thread slots there.
#if defined(__MINGW32__) && defined(__GNUC__) && !defined(__clang__)
#define NUMERIC_VECTOR_DETAIL_WINDOWS_THREAD_SLOTS 1
#else
#define NUMERIC_VECTOR_DETAIL_WINDOWS_THREAD_SLOTS 0
#endif

// Where large blocks can come from the system itself, and go back to it:
// Windows' VirtualAlloc, or the mmap of POSIX systems.
#if defined(_WIN32)
#define NUMERIC_VECTOR_DETAIL_VIRTUAL_ALLOC 1
#define NUMERIC_VECTOR_DETAIL_MMAP 0
#elif defined(__unix__) || defined(__APPLE__)
#define NUMERIC_VECTOR_DETAIL_VIRTUAL_ALLOC 0
#define NUMERIC_VECTOR_DETAIL_MMAP 1
#else
#define NUMERIC_VECTOR_DETAIL_VIRTUAL_ALLOC 0
#define NUMERIC_VECTOR_DETAIL_MMAP 0
#endif

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::config {

// The build itself targets AVX2, so no run-time test is needed.
#ifdef __AVX2__
constexpr bool compiled_for_avx2 = true;
#else
constexpr bool compiled_for_avx2 = false;
#endif

// The build itself targets SSE2.
#ifdef __SSE2__
constexpr bool compiled_for_sse2 = true;
#else
constexpr bool compiled_for_sse2 = false;
#endif

// Whether one IEEE double operation on exact operands rounds once, straight
// to double. x87 code keeps wider intermediates, which round twice.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
constexpr bool double_arithmetic_is_exact = true;
#else
constexpr bool double_arithmetic_is_exact = false;
#endif

// MinGW-w64's stream extraction rounds to nearest whatever the rounding
// direction.
#ifdef __MINGW32__
constexpr bool stream_ignores_rounding_direction = true;
#else
constexpr bool stream_ignores_rounding_direction = false;
#endif

// 32-bit MinGW-w64's strtod computes in the x87 unit at whatever precision
// the unit is set to.
constexpr bool x87_precision_affects_library = NUMERIC_VECTOR_DETAIL_MINGW_STRTOD == 1 &&
                                               NUMERIC_VECTOR_DETAIL_X86_32 == 1 &&
                                               NUMERIC_VECTOR_DETAIL_X87 == 1;

// Whether std::to_chars for float and double exists, shortest and with a
// precision, found by calling it: libraries have it before they announce it
// (__cpp_lib_to_chars also asks for the floating-point from_chars), libstdc++
// from GCC 11, libc++ from 14, MSVC's from Visual Studio 2019 16.4. Without
// it a double finds no overload; where the library marks it unavailable for
// the deployment target (libc++ on older macOS), clang finds none either.
template <typename Floating>
using ShortestToChars =
    decltype(std::to_chars(std::declval<char*>(), std::declval<char*>(), std::declval<Floating>()));
template <typename Floating>
using PrecisionToChars =
    decltype(std::to_chars(std::declval<char*>(), std::declval<char*>(), std::declval<Floating>(),
                           std::chars_format::general, 0));
template <typename Floating, typename = void>
struct HasToChars : std::false_type {};
template <typename Floating>
struct HasToChars<Floating, std::void_t<ShortestToChars<Floating>, PrecisionToChars<Floating>>>
    : std::true_type {};
constexpr bool to_chars_floating = std::conjunction_v<HasToChars<double>, HasToChars<float>>;

// What the stream's insertion sets where the buffer takes less than it is
// given: libc++'s sets failbit with badbit, libstdc++'s and MSVC's badbit
// alone. A buffer that throws leaves badbit alone in each.
#ifdef _LIBCPP_VERSION
constexpr std::ios_base::iostate refused_insertion_state = std::ios_base::badbit |
                                                           std::ios_base::failbit;
#else
constexpr std::ios_base::iostate refused_insertion_state = std::ios_base::badbit;
#endif

// Whether the target's registers are 64 bits wide, so that a 64-bit
// multiplication is one instruction.
constexpr bool wide_words = sizeof(void*) >= 8;

// Whether std::from_chars for double exists and rounds as stream extraction
// does.
constexpr bool from_chars_rounds_correctly = NUMERIC_VECTOR_DETAIL_FROM_CHARS == 1;

}  // namespace detail::config
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
