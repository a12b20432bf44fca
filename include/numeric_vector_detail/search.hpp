// Finding an element: the index of the first one that is a given value, for
// argmin() and argmax(), which first find the value by the kernels' least or
// greatest. The search goes in blocks, each tested whole before its elements
// are, which compilers turn into vector comparisons; it stops at the block
// that holds the value.

#ifndef NUMERIC_VECTOR_DETAIL_SEARCH_HPP
#define NUMERIC_VECTOR_DETAIL_SEARCH_HPP

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::search {

// A value's bits as an unsigned integer of its size, for float and double:
// equal bits are the same value, where == takes -0 for +0.
template <typename T>
using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

template <typename T>
constexpr bool by_bits = std::is_same_v<T, float> || std::is_same_v<T, double>;

template <typename T>
inline Bits<T> bits_of(T value) noexcept {
    Bits<T> bits{};
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

template <typename Match, typename T, int... K>
inline bool any_of_block(const T* elements, Match match,
                         std::integer_sequence<int, K...> /*block*/) noexcept {
    // Bitwise, so that no element's test waits on another's.
    return (static_cast<unsigned>(match(elements[K])) | ...) != 0U;
}

// The index of the first element that `match` takes, one of the n there
// being known to match.
template <typename Match, typename T>
inline int first_match(const T* elements, int n, Match match) noexcept {
    constexpr int block = 16;
    int i = 0;
    while (n - i >= block &&
           !any_of_block(elements + i, match, std::make_integer_sequence<int, block>()))
        i += block;
    while (!match(elements[i])) ++i;
    return i;
}

// The index of the first of n elements that is `value`, an element of
// theirs: for floating point, any NaN where `value` is NaN, and a zero of
// the same sign.
template <typename T>
int first_index_of(const T* values, int n, T value) noexcept {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(value)) {
            return first_match(values, n, [](T element) { return std::isnan(element); });
        }
        if constexpr (by_bits<T>) {
            return first_match(values, n, [wanted = bits_of(value)](T element) {
                return bits_of(element) == wanted;
            });
        } else {
            // long double's padding bytes carry no value.
            const bool negative = std::signbit(value);
            // Neither is NaN: equal where neither is less.
            return first_match(values, n, [=](T element) {
                return !(element < value) && !(value < element) &&
                       std::signbit(element) == negative;
            });
        }
    } else {
        return first_match(values, n, [=](T element) { return element == value; });
    }
}

}  // namespace detail::search
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
