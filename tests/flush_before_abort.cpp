// Writes through std::cout and printf, then fails: what it wrote must reach
// standard output, a pipe, before the process aborts (flush_before_abort.cmake).
//   flush_before_abort check|request [unsynced]
// check fails a range check; request reports an unmet storage request, as a
// build without exceptions does; unsynced first calls
// std::ios_base::sync_with_stdio(false), which gives std::cout a buffer of its
// own.
#include <numeric_vector>

#include <cstdio>
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const bool unsynced = argc > 2 && std::strcmp(argv[2], "unsynced") == 0;
    if (unsynced) std::ios_base::sync_with_stdio(false);
    // One after the other, each unflushed: unsynced, they reach the pipe in
    // either order.
    std::cout << "through std::cout\n";
    std::printf("through printf\n");
    if (std::strcmp(argv[1], "request") == 0) numeric_vector::detail::report_unmet_request(1, 8, 8);
    const numeric_vector::Vector<int> empty{};
    return empty[0];
}
