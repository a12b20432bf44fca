// How a thread reaches its cache where thread_local serves: a thread_local
// object, with closers that free what it keeps at the thread's end and at
// the process's.

#ifndef NUMERIC_VECTOR_DETAIL_THREAD_CACHE_LOCAL_HPP
#define NUMERIC_VECTOR_DETAIL_THREAD_CACHE_LOCAL_HPP

#include "config.hpp"
#include "thread_cache.hpp"

#if !NUMERIC_VECTOR_DETAIL_WINDOWS_THREAD_SLOTS
NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::blocks {

// Plain data, so that reaching it takes no test of whether it was built.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
inline thread_local ThreadCache thread_cache{};

inline ThreadCache* this_threads_cache() noexcept { return &thread_cache; }

// Closes the cache of the thread that destroys it. One closer is a
// thread_local object, destroyed at its thread's end. Another is a static
// one, destroyed with the program's static objects by the thread that ends
// the process: those destroyed after that thread's thread_local objects,
// whose closer then has run or, made that late, never runs, free their
// storage too.
struct ThreadCacheCloser {
    ThreadCacheCloser() = default;
    ThreadCacheCloser(const ThreadCacheCloser&) = delete;
    ThreadCacheCloser(ThreadCacheCloser&&) = delete;
    ThreadCacheCloser& operator=(const ThreadCacheCloser&) = delete;
    ThreadCacheCloser& operator=(ThreadCacheCloser&&) = delete;
    ~ThreadCacheCloser() { thread_cache.close(); }
};

// Starts keeping blocks in `cache`, with the closers that free them at the
// thread's end and the process's; false once the thread is ending.
// The closers' destructors at the thread's and the process's end are their
// purpose: clang's -Wexit-time-destructors is off for them.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wexit-time-destructors"
#endif
NUMERIC_VECTOR_DETAIL_COLD inline bool open_thread_cache(ThreadCache& cache) noexcept {
    if (cache.phase == ThreadCache::closed) return false;
    static thread_local const ThreadCacheCloser closer;
    static const ThreadCacheCloser exiting_closer;
    (void)closer;
    (void)exiting_closer;
    cache.phase = ThreadCache::open;
    return true;
}
#ifdef __clang__
#pragma clang diagnostic pop
#endif

}  // namespace detail::blocks
NUMERIC_VECTOR_DETAIL_END_NAMESPACE
#endif

#endif
