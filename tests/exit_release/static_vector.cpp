// A vector with static storage duration: destroyed after the thread_local
// objects of the thread that ends the process, its cache's closer among them.
#include <numeric_vector>

numeric_vector::Vector<int> kept{1, 2, 3};

int main() { return kept.length() == 3 ? 0 : 1; }
