// What a set of loops is where the build has none (avx2_kernels.hpp,
// sse2_kernels.hpp): it handles no operation and is never available, so the
// kernel choice compiles its calls away; they are defined, empty, only for
// those calls to name.

#ifndef NUMERIC_VECTOR_DETAIL_ABSENT_KERNELS_HPP
#define NUMERIC_VECTOR_DETAIL_ABSENT_KERNELS_HPP

#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::absent_kernels {

template <typename Operation, typename T>
constexpr bool handles = false;

template <typename Terms>
constexpr bool handles_terms = false;

constexpr bool available() noexcept { return false; }

struct Loops {
    static constexpr const char* name = "none";

    template <typename Operation, typename T>
    static void combine(T* /*result*/, const T* /*lhs*/, const T* /*rhs*/, int /*n*/) noexcept {}

    template <typename Operation, typename T>
    static void combine_in_place(T* /*target*/, const T* /*operand*/, int /*n*/) noexcept {}

    template <typename Operation, typename T>
    static void map(T* /*result*/, const T* /*source*/, T /*scalar*/, int /*n*/) noexcept {}

    template <typename T, typename Terms>
    static void evaluate(T* /*result*/, const Terms& /*terms*/, int /*n*/,
                         bool /*fresh*/) noexcept {}

    template <typename Combine, typename T, typename Terms>
    static T reduce(const Terms& /*terms*/, int /*n*/) noexcept {
        return T();
    }

    template <typename Quick, typename T>
    static T quick_extreme(const T* /*values*/, int /*n*/) noexcept {
        return T();
    }
};

}  // namespace detail::absent_kernels
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
