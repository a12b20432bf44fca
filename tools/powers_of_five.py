#!/usr/bin/env python3
"""Writes include/numeric_vector_detail/powers_of_five.hpp: for every decimal
exponent q from -342 to 308, the first 128 bits of 5^q, rounded down, as two
64-bit words. Each entry is floor(5^q * 2^(127 - floor(log2(5^q)))), so its top
bit is set. tests/powers_of_five_test.cpp recomputes every entry.

    python3 tools/powers_of_five.py > include/numeric_vector_detail/powers_of_five.hpp
"""

SMALLEST, LARGEST = -342, 308


def entry(q):
    if q >= 0:
        power = 5**q
        shift = 127 - (power.bit_length() - 1)
        return power << shift if shift >= 0 else power >> -shift
    # 2^k / 5^-q for the k that leaves 128 bits in the quotient.
    divisor = 5**-q
    k = 127 + divisor.bit_length()
    quotient = (1 << k) // divisor
    if quotient.bit_length() > 128:
        quotient = (1 << (k - 1)) // divisor
    return quotient


def main():
    print("""// The first 128 bits of every power of five that a decimal conversion to
// float or double needs, rounded down: written by tools/powers_of_five.py,
// checked entry by entry by tests/powers_of_five_test.cpp.

#ifndef NUMERIC_VECTOR_DETAIL_POWERS_OF_FIVE_HPP
#define NUMERIC_VECTOR_DETAIL_POWERS_OF_FIVE_HPP

#include <array>
#include <cstdint>

#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::powers_of_five {

constexpr int smallest_exponent = %d;
constexpr int largest_exponent = %d;

// {high word, low word} of 5^q normalised to [2^127, 2^128), for q from
// smallest_exponent on.
struct Entry {
    std::uint64_t high;
    std::uint64_t low;
};

// clang-format off
inline constexpr std::array<Entry, %d> table = {{""" % (SMALLEST, LARGEST, LARGEST - SMALLEST + 1))
    for q in range(SMALLEST, LARGEST + 1):
        value = entry(q)
        assert value.bit_length() == 128, q
        print("    {0x%016xU, 0x%016xU},  // 5^%d" % (value >> 64, value & (2**64 - 1), q))
    print("""}};
// clang-format on

}  // namespace detail::powers_of_five
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif""")


if __name__ == "__main__":
    main()
