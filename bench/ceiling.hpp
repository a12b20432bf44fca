/*
 * Supplies kernels through function pointers: a caller chooses an Isa, for instance with
 * best_available(), gets a pointer from sum_kernel() or add_kernel(), and passes it the data() of
 * AlignedArrays. Avx2 and Sse2 wrap the intrinsics behind the same three operations, and one macro
 * builds the kernels of both from them. The vector kernels use aligned loads and stores, so they
 * depend on AlignedArray's boundary and fault on pointers that are not aligned to the register
 * width. They exist for int and double; the plain loops take other arithmetic types too.
 */
#ifndef NUMERIC_VECTOR_BENCH_CEILING_HPP
#define NUMERIC_VECTOR_BENCH_CEILING_HPP

// The ceiling of element-wise addition: hand-written vector code on storage
// aligned to 64 bytes, AVX2 where the processor has it, else SSE2, else (not
// on x86) a plain loop; each with ordinary stores or, to spare large sums the
// read of every line before it is written, non-temporal ("streaming") ones.
// The kernels carry their instruction set as a target attribute, so that this
// file builds at the plain -O2 of every other file.

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
// Guards everything that names an intrinsic or a target attribute; elsewhere only the plain loops
// are compiled.
#define NUMERIC_VECTOR_CEILING_X86 1
#include <immintrin.h>
#endif

namespace ceiling {

enum class Isa { plain, sse2, avx2 };

// Without a default case, a compiler can warn when a new enumerator is not handled.
inline const char* name(Isa isa) {
    switch (isa) {
        case Isa::avx2:
            return "AVX2";
        case Isa::sse2:
            return "SSE2";
        case Isa::plain:
            break;
    }
    return "plain loop";
}

// Asks the processor at run time, not the build flags, since the kernels are compiled whatever the
// build's own instruction set is.
inline bool available(Isa isa) {
#ifdef NUMERIC_VECTOR_CEILING_X86
    __builtin_cpu_init();
    switch (isa) {
        case Isa::avx2:
            return __builtin_cpu_supports("avx2") != 0;
        case Isa::sse2:
            return __builtin_cpu_supports("sse2") != 0;
        case Isa::plain:
            return true;
    }
    // Reached only by a value that is none of the enumerators.
    return false;
#else
    return isa == Isa::plain;
#endif
}

// Tries the widest registers first, so the order of the list is the order of preference.
inline Isa best_available() {
    for (const Isa isa : {Isa::avx2, Isa::sse2})
        if (available(isa)) return isa;
    return Isa::plain;
}

// Streaming stores need vector code.
inline bool can_stream(Isa isa) { return isa != Isa::plain; }

// The size of a cache line on common x86 processors and a multiple of both register widths, 16 and
// 32 bytes.
constexpr std::size_t alignment = 64;

// Uninitialised storage for `size` elements at a 64-byte boundary.
template <typename T>
class AlignedArray {
public:
    // No element is constructed or set, so T must be a plain type such as int or double, and an
    // element must be written before it is read. A failed allocation throws std::bad_alloc.
    explicit AlignedArray(std::size_t size)
        : elements(static_cast<T*>(::operator new (size * sizeof(T), std::align_val_t{alignment}))),
          count(size) {}
    // Copies raw bytes, so T must be trivially copyable and `values` must point to at least `size`
    // elements outside the new storage.
    AlignedArray(const T* values, std::size_t size) : AlignedArray(size) {
        std::memcpy(elements, values, size * sizeof(T));
    }
    // Takes over the storage and leaves `other` null and empty, so that only one destructor frees
    // it.
    AlignedArray(AlignedArray&& other) noexcept : elements(other.elements), count(other.count) {
        other.elements = nullptr;
        other.count = 0;
    }
    ~AlignedArray() {
        // Storage from the aligned operator new must be returned through the aligned operator
        // delete, with the same alignment.
        if (elements != nullptr) ::operator delete (elements, std::align_val_t{alignment});
    }
    // A copied pointer would be freed twice. With move assignment deleted as well, an array holds
    // its storage until it is destroyed or moved from.
    AlignedArray(const AlignedArray&) = delete;
    AlignedArray& operator=(const AlignedArray&) = delete;
    AlignedArray& operator=(AlignedArray&&) = delete;

    [[nodiscard]] T* data() noexcept { return elements; }
    [[nodiscard]] const T* data() const noexcept { return elements; }
    [[nodiscard]] std::size_t size() const noexcept { return count; }

private:
    T* elements;
    std::size_t count;
};

// Signed sums wrap around, as the vector instructions' do.
template <typename T>
inline T add_wrapping(T x, T y) noexcept {
    // Signed overflow is undefined in C++, while unsigned arithmetic is modular. For int,
    // 2147483647 + 1 becomes 2147483648 as unsigned and -2147483648 after the cast back. The inner
    // cast to Unsigned matters for types narrower than int, whose operands are promoted before the
    // addition.
    if constexpr (std::is_integral_v<T>) {
        using Unsigned = std::make_unsigned_t<T>;
        return static_cast<T>(
            static_cast<Unsigned>(static_cast<Unsigned>(x) + static_cast<Unsigned>(y)));
    } else {
        return x + y;
    }
}

// One signature for all instruction sets, so a caller can switch kernels at run time. `n` counts
// elements, not bytes.
template <typename T>
using SumKernel = void (*)(T* sum, const T* lhs, const T* rhs, std::size_t n);
template <typename T>
using AddKernel = void (*)(T* target, const T* operand, std::size_t n);

// Reads both operands of an element before writing it, so `sum` may be the same array as `lhs` or
// `rhs`. With n = 0 nothing is touched.
template <typename T>
void sum_plain(T* sum, const T* lhs, const T* rhs, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) sum[i] = add_wrapping(lhs[i], rhs[i]);
}

template <typename T>
void add_plain(T* target, const T* operand, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) target[i] = add_wrapping(target[i], operand[i]);
}

#ifdef NUMERIC_VECTOR_CEILING_X86

// An intrinsic can be inlined only into a function whose target includes its instruction set,
// hence the attribute on each wrapper. always_inline keeps a load or store from becoming a call,
// and works only in callers with a matching target, such as the kernels below.
#define NUMERIC_VECTOR_INLINE_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define NUMERIC_VECTOR_INLINE_SSE2 __attribute__((target("sse2"), always_inline)) inline

// One register's worth of elements, loaded, added and stored, per type and
// instruction set; the kernels below are written once over these.
struct Avx2 {
    // Four doubles or eight ints. The kernels derive their step from this value.
    static constexpr std::size_t bytes = 32;
    NUMERIC_VECTOR_INLINE_AVX2 static __m256d load(const double* p) { return _mm256_load_pd(p); }
    // The pointer type selects the overload. The integer intrinsics take a __m256i*, hence the
    // cast.
    NUMERIC_VECTOR_INLINE_AVX2 static __m256i load(const int* p) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
    }
    NUMERIC_VECTOR_INLINE_AVX2 static __m256d add(__m256d x, __m256d y) {
        return _mm256_add_pd(x, y);
    }
    // Adds lanes of 32 bits that wrap around, so the result equals add_wrapping() on int and the
    // scalar tail agrees with the registers.
    NUMERIC_VECTOR_INLINE_AVX2 static __m256i add(__m256i x, __m256i y) {
        return _mm256_add_epi32(x, y);
    }
    // A streaming store goes past the cache and is weakly ordered, so a kernel that uses it must
    // end with a fence. Both kinds of store require `p` on a 32-byte boundary.
    template <bool Streaming>
    NUMERIC_VECTOR_INLINE_AVX2 static void store(double* p, __m256d v) {
        if constexpr (Streaming)
            _mm256_stream_pd(p, v);
        else
            _mm256_store_pd(p, v);
    }
    template <bool Streaming>
    NUMERIC_VECTOR_INLINE_AVX2 static void store(int* p, __m256i v) {
        if constexpr (Streaming)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
        else
            _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
    }
};

// Has the same member names as Avx2, because the macro below uses either through its `Set`
// parameter. A register holds two doubles or four ints, and addresses need a 16-byte boundary.
struct Sse2 {
    static constexpr std::size_t bytes = 16;
    NUMERIC_VECTOR_INLINE_SSE2 static __m128d load(const double* p) { return _mm_load_pd(p); }
    NUMERIC_VECTOR_INLINE_SSE2 static __m128i load(const int* p) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    }
    NUMERIC_VECTOR_INLINE_SSE2 static __m128d add(__m128d x, __m128d y) { return _mm_add_pd(x, y); }
    NUMERIC_VECTOR_INLINE_SSE2 static __m128i add(__m128i x, __m128i y) {
        return _mm_add_epi32(x, y);
    }
    template <bool Streaming>
    NUMERIC_VECTOR_INLINE_SSE2 static void store(double* p, __m128d v) {
        if constexpr (Streaming)
            _mm_stream_pd(p, v);
        else
            _mm_store_pd(p, v);
    }
    template <bool Streaming>
    NUMERIC_VECTOR_INLINE_SSE2 static void store(int* p, __m128i v) {
        if constexpr (Streaming)
            _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
        else
            _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
    }
};

// Four AVX2 or eight SSE2 registers. It must remain a multiple of both widths, because the kernels
// divide it by the register size to get the number of registers per step.
constexpr std::size_t stretch_bytes = 128;

// The kernels of one instruction set `Set`, each with its target attribute: a
// stretch of 128 bytes (two cache lines) unrolled register by register, then
// single registers, then single elements. The storage is 64-byte aligned, so
// every register access is aligned. One macro, since a target attribute can be
// no template argument.
#define NUMERIC_VECTOR_CEILING_KERNELS(set, Set, target_name)                                     \
    template <bool Streaming, typename T, std::size_t... K>                                       \
    __attribute__((target(target_name), always_inline)) inline void sum_registers_##set(          \
        T* sum, const T* lhs, const T* rhs, std::index_sequence<K...> /*registers*/) {            \
        constexpr std::size_t lanes = Set::bytes / sizeof(T);                                     \
        (Set::store<Streaming>(sum + K * lanes,                                                   \
                               Set::add(Set::load(lhs + K * lanes), Set::load(rhs + K * lanes))), \
         ...);                                                                                    \
    }                                                                                             \
    template <bool Streaming, typename T, std::size_t... K>                                       \
    __attribute__((target(target_name), always_inline)) inline void add_registers_##set(          \
        T* target, const T* operand, std::index_sequence<K...> /*registers*/) {                   \
        constexpr std::size_t lanes = Set::bytes / sizeof(T);                                     \
        (Set::store<Streaming>(target + K * lanes, Set::add(Set::load(target + K * lanes),        \
                                                            Set::load(operand + K * lanes))),     \
         ...);                                                                                    \
    }                                                                                             \
    template <bool Streaming, typename T>                                                         \
    __attribute__((target(target_name))) void sum_##set(T* sum, const T* lhs, const T* rhs,       \
                                                        std::size_t n) {                          \
        constexpr std::size_t lanes = Set::bytes / sizeof(T);                                     \
        constexpr std::size_t stretch = stretch_bytes / sizeof(T);                                \
        std::size_t i = 0;                                                                        \
        for (; i + stretch <= n; i += stretch)                                                    \
            sum_registers_##set<Streaming>(sum + i, lhs + i, rhs + i,                             \
                                           std::make_index_sequence<stretch / lanes>());          \
        for (; i + lanes <= n; i += lanes)                                                        \
            sum_registers_##set<Streaming>(sum + i, lhs + i, rhs + i,                             \
                                           std::make_index_sequence<1>());                        \
        for (; i < n; ++i) sum[i] = add_wrapping(lhs[i], rhs[i]);                                 \
        if constexpr (Streaming) _mm_sfence();                                                    \
    }                                                                                             \
    template <bool Streaming, typename T>                                                         \
    __attribute__((target(target_name))) void add_##set(T* target, const T* operand,              \
                                                        std::size_t n) {                          \
        constexpr std::size_t lanes = Set::bytes / sizeof(T);                                     \
        constexpr std::size_t stretch = stretch_bytes / sizeof(T);                                \
        std::size_t i = 0;                                                                        \
        for (; i + stretch <= n; i += stretch)                                                    \
            add_registers_##set<Streaming>(target + i, operand + i,                               \
                                           std::make_index_sequence<stretch / lanes>());          \
        for (; i + lanes <= n; i += lanes)                                                        \
            add_registers_##set<Streaming>(target + i, operand + i,                               \
                                           std::make_index_sequence<1>());                        \
        for (; i < n; ++i) target[i] = add_wrapping(target[i], operand[i]);                       \
        if constexpr (Streaming) _mm_sfence();                                                    \
    }
// Defines sum_avx2 and add_avx2, and the next line their SSE2 counterparts. For 23 doubles in
// AVX2, one stretch covers elements 0..15 with registers at offsets 0, 4, 8 and 12, one more
// register covers 16..19, and the scalar loop does 20..22 with ordinary stores. The closing
// _mm_sfence() makes the streamed values visible before any later store.
NUMERIC_VECTOR_CEILING_KERNELS(avx2, Avx2, "avx2")
NUMERIC_VECTOR_CEILING_KERNELS(sse2, Sse2, "sse2")
#undef NUMERIC_VECTOR_CEILING_KERNELS

#undef NUMERIC_VECTOR_INLINE_AVX2
#undef NUMERIC_VECTOR_INLINE_SSE2

#endif  // NUMERIC_VECTOR_CEILING_X86

// `s = a + b` for `isa`, with streaming stores or not; `isa` must be available.
template <typename T>
SumKernel<T> sum_kernel(Isa isa, bool streaming) {
#ifdef NUMERIC_VECTOR_CEILING_X86
    // `streaming` becomes a template argument here, so the choice is made once and costs no branch
    // inside the loop. Calling a kernel the processor lacks raises an illegal instruction, so
    // check available() first.
    if (isa == Isa::avx2) return streaming ? &sum_avx2<true, T> : &sum_avx2<false, T>;
    if (isa == Isa::sse2) return streaming ? &sum_sse2<true, T> : &sum_sse2<false, T>;
#endif
    (void)isa;
    (void)streaming;
    // The plain loop has no streaming form, so `streaming` has no effect here; can_stream() tells
    // a caller beforehand.
    return &sum_plain<T>;
}

// `a += b` likewise.
template <typename T>
AddKernel<T> add_kernel(Isa isa, bool streaming) {
#ifdef NUMERIC_VECTOR_CEILING_X86
    // `a += b` has to load its target anyway, so streaming does not spare it that read as it does
    // for a sum.
    if (isa == Isa::avx2) return streaming ? &add_avx2<true, T> : &add_avx2<false, T>;
    if (isa == Isa::sse2) return streaming ? &add_sse2<true, T> : &add_sse2<false, T>;
#endif
    (void)isa;
    (void)streaming;
    return &add_plain<T>;
}

}  // namespace ceiling

#endif
