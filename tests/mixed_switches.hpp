#ifndef NUMERIC_VECTOR_MIXED_SWITCHES_HPP
#define NUMERIC_VECTOR_MIXED_SWITCHES_HPP

// What the files of one program that set the library's switches differently
// see of their own uses of it. Only standard types pass between them: each
// file's Vector is a type of its own.

#include <string>
#include <vector>

namespace mixed_switches {

// The condition each failed check handed the file's throwing handler: an
// index past the end, a sum of unequal lengths, a line with too few elements.
std::vector<std::string> failed_checks_in_own_check_file();

// The kernel that sums run on in the file with the portable kernels.
std::string kernel_in_baseline_kernels_file();
std::vector<int> sum_in_baseline_kernels_file(const std::vector<int>& lhs,
                                              const std::vector<int>& rhs);

// Storage for `n` doubles, in the file built without exceptions.
void allocate_in_no_exceptions_file(int n);

}  // namespace mixed_switches

#endif
