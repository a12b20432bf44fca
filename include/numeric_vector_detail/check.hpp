// Checks that stay active in every build, NDEBUG or not, and the reaction to
// one that fails: NUMERIC_VECTOR_ON_CHECK_FAILURE, which the user may define
// before including the library, else a report on standard error and abort.
// A handler that returns is followed by std::abort() all the same, since no
// operation can go on past a failed check without touching memory outside a
// vector's storage.

#ifndef NUMERIC_VECTOR_DETAIL_CHECK_HPP
#define NUMERIC_VECTOR_DETAIL_CHECK_HPP

#include <cstdio>
#include <cstdlib>
// For std::cout alone, whose own buffer a failed check flushes; the header
// needs <istream> and <ostream> anyway, so this adds only that declaration.
#include <iostream>

#include "config.hpp"

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail {

// What the program wrote before it ends abnormally, which abort() would throw
// away with the buffers: std::cout's own buffer, which it has after
// std::ios_base::sync_with_stdio(false), then C's stdout, which otherwise
// holds std::cout's output too. Through the stream buffer, so that no
// exception mask the program set on std::cout applies.
NUMERIC_VECTOR_DETAIL_COLD inline void flush_standard_output() noexcept {
    if (std::streambuf* const buffer = std::cout.rdbuf()) (void)buffer->pubsync();
    (void)std::fflush(stdout);
}

[[noreturn]] NUMERIC_VECTOR_DETAIL_COLD inline void report_failed_check(const char* condition,
                                                                        const char* file,
                                                                        int line) {
    // The vectors' storage stays reachable through this frame, which
    // memory checkers scan at the abort, rather than only through registers,
    // which they do not.
    NUMERIC_VECTOR_DETAIL_SAVE_REGISTERS();
    flush_standard_output();
    // Nothing is left to do should writing the report fail.
    (void)std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    (void)std::fflush(stderr);
    std::abort();
}

// The internals' checks of operands, defined at <numeric_vector>'s end so
// that a failed one names the header that users include.
inline void check_lengths(int lhsLength, int rhsLength);
inline void check_count(int count);

}  // namespace detail
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#ifndef NUMERIC_VECTOR_ON_CHECK_FAILURE
#define NUMERIC_VECTOR_ON_CHECK_FAILURE(condition, file, line) \
    ::numeric_vector::detail::report_failed_check(condition, file, line)
#endif

// Reports `condition_text` as a failed check at the place of the call.
#define NUMERIC_VECTOR_DETAIL_FAIL(condition_text) \
    ((NUMERIC_VECTOR_ON_CHECK_FAILURE(condition_text, __FILE__, __LINE__)), ::std::abort())

#define NUMERIC_VECTOR_DETAIL_CHECK(condition)                      \
    (NUMERIC_VECTOR_DETAIL_LIKELY(condition) ? static_cast<void>(0) \
                                             : NUMERIC_VECTOR_DETAIL_FAIL(#condition))

#endif
