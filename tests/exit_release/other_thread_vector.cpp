// Storage that another thread obtained, released last by a static object's
// destruction in the main thread, which made no vector of its own and so
// opened its cache only then, after its thread_local objects were destroyed.
#include <optional>
#include <thread>

#include <numeric_vector>

std::optional<numeric_vector::Vector<int>> kept;

int main() {
    std::thread owner([] { kept.emplace(std::initializer_list<int>{1, 2, 3}); });
    owner.join();
    return kept->length() == 3 ? 0 : 1;
}
