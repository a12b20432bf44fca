#ifndef NUMERIC_VECTOR_BENCH_CONTENDERS_HPP
#define NUMERIC_VECTOR_BENCH_CONTENDERS_HPP

// What the benchmarks that race Vector against other libraries share: the
// contenders' vectors, each made from the same values, and whether the
// processor runs AVX2, as Vector's kernels and the ceilings' loops test it.

#include <type_traits>
#include <valarray>
#include <vector>

#include <Eigen/Core>

#include <numeric_vector>

// Loops compiled for AVX2 too (BENCH_AVX2), taken where the processor has
// it; the rest of a file keeps the build's flags. BENCH_HAS_AVX2 tells
// whether the compiler has AVX2's instructions.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define BENCH_HAS_AVX2 1
#define BENCH_AVX2 __attribute__((target("avx2")))
#define BENCH_AVX2_CPU (__builtin_cpu_supports("avx2") != 0)
#else
#define BENCH_HAS_AVX2 0
#define BENCH_AVX2
#define BENCH_AVX2_CPU false
#endif

namespace bench {

inline const bool avx2 = BENCH_AVX2_CPU;

template <typename T>
using EigenVector = Eigen::Matrix<T, Eigen::Dynamic, 1>;

// A contender's vector of `values`: a Vector built as users build one, by
// allocate and append; anything else from the values' array.
template <typename V, typename T>
V make(const std::vector<T>& values) {
    if constexpr (std::is_same_v<V, numeric_vector::Vector<T>>) {
        V vector;
        vector.allocate(static_cast<int>(values.size()));
        for (const T value : values) vector.append(value);
        return vector;
    } else if constexpr (std::is_same_v<V, EigenVector<T>>) {
        return Eigen::Map<const V>(values.data(), static_cast<Eigen::Index>(values.size()));
    } else if constexpr (std::is_same_v<V, std::valarray<T>>) {
        return V(values.data(), values.size());
    } else {
        return V(values);
    }
}

}  // namespace bench

#endif
