// The file of the program whose sums keep to the portable kernels.

#include <string>
#include <vector>

#define NUMERIC_VECTOR_BASELINE_KERNELS
#include <numeric_vector>

#include "mixed_switches.hpp"

// The define above the include decides which kernel active reports in this file.
std::string mixed_switches::kernel_in_baseline_kernels_file() {
    return numeric_vector::detail::kernels::active<int>();
}

// Both inputs must be equally long, or the length check in the addition fails: {1, 2} and {3, 4}
// give {4, 6}.
std::vector<int> mixed_switches::sum_in_baseline_kernels_file(const std::vector<int>& lhs,
                                                              const std::vector<int>& rhs) {
    using numeric_vector::Vector;
    Vector<int> lhsVector;
    Vector<int> rhsVector;
    for (const int value : lhs) lhsVector.append(value);
    for (const int value : rhs) rhsVector.append(value);
    const Vector<int> sum = lhsVector + rhsVector;
    return {sum.begin(), sum.end()};
}
