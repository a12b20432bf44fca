// Only the header: compiled before C++17, its one error must be the first and
// only diagnostic (before_cxx17.cmake).
#include <numeric_vector>

int main() { return 0; }
