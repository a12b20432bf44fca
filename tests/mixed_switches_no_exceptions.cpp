// The file of the program built without exceptions (-fno-exceptions).

#include <numeric_vector>

#include "mixed_switches.hpp"

void mixed_switches::allocate_in_no_exceptions_file(int n) {
    numeric_vector::Vector<double> vector;
    vector.allocate(n);
}
