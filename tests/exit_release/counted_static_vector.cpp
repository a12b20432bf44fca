// static_vector.cpp's case, counted.
#include "counted_exit.hpp"

#include <numeric_vector>

// Must stay at namespace scope: a local would be destroyed before exit processing begins.
numeric_vector::Vector<int> kept{1, 2, 3};

int main() { return counted_exit::registered && kept.length() == 3 ? 0 : 1; }
