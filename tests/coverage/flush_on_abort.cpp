// Linked into every program of a coverage build (cmake/coverage.cmake): a
// failed check ends the process with std::abort(), which skips the exit
// handler that writes gcov's counts, so the checks' failure paths would count
// as never run. The handler writes them first, then lets the abort go on.
#include <csignal>

extern "C" void __gcov_dump();  // NOLINT(bugprone-reserved-identifier): libgcov's

namespace {

extern "C" void write_counts_and_abort(int signal) {
    __gcov_dump();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

const bool handler_installed = std::signal(SIGABRT, write_counts_and_abort) != SIG_ERR;

}  // namespace
