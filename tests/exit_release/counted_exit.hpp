#ifndef NUMERIC_VECTOR_COUNTED_EXIT_HPP
#define NUMERIC_VECTOR_COUNTED_EXIT_HPP

// Where valgrind cannot run (Windows, emulated targets, sanitizers), every
// allocation is counted instead, and the count taken at the very end: in an
// exit handler registered before any vector exists, which runs after the
// static objects made later are destroyed, the caches' closers among them.
// Include it in the one file of a program, before its vectors.

#include <cstdio>
#include <cstdlib>

#include "../counting_allocator.hpp"

namespace counted_exit {

inline void check_nothing_left() {
    const auto live = counting_allocator::live_blocks.load();
    if (live == 0) return;
    std::fprintf(stderr, "%ld blocks still allocated at exit\n", static_cast<long>(live));
    std::fflush(stderr);
    std::_Exit(1);
}

inline const bool registered = std::atexit(check_nothing_left) == 0;

}  // namespace counted_exit

#endif
