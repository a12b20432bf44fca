// Storage that a thread obtained, released last by the main thread while the
// program runs, after that thread ended.
#include <optional>
#include <thread>

#include <numeric_vector>

int main() {
    std::optional<numeric_vector::Vector<int>> released;
    std::thread owner([&released] { released.emplace(std::initializer_list<int>{4, 5}); });
    owner.join();
    const bool whole = released->length() == 2;
    released.reset();
    return whole ? 0 : 1;
}
