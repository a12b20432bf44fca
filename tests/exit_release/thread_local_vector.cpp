// thread_local vectors, the main thread's and another's: each destroyed with
// its thread, beside that thread's cache's closer.
#include <thread>

#include <numeric_vector>

thread_local numeric_vector::Vector<double> kept{1.5, 2.5};

int main() {
    int length = 0;
    std::thread other([&length] { length = kept.length(); });
    other.join();
    return kept.length() == 2 && length == 2 ? 0 : 1;
}
