// other_thread_vector.cpp's case, counted.
#include "counted_exit.hpp"

#include <optional>
#include <thread>

#include <numeric_vector>

// Holds a vector built in a thread that ends before main reads it, and destroys it at exit.
std::optional<numeric_vector::Vector<int>> kept;

int main() {
    std::thread owner([] { kept.emplace(std::initializer_list<int>{1, 2, 3}); });
    owner.join();
    return counted_exit::registered && kept->length() == 3 ? 0 : 1;
}
