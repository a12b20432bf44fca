// How a thread reaches its cache with MinGW-w64's GCC, whose thread_local
// cannot serve (config.hpp): through Windows' own thread slots.

#ifndef NUMERIC_VECTOR_DETAIL_THREAD_CACHE_WINDOWS_HPP
#define NUMERIC_VECTOR_DETAIL_THREAD_CACHE_WINDOWS_HPP

#include "config.hpp"
#include "thread_cache.hpp"

#if NUMERIC_VECTOR_DETAIL_WINDOWS_THREAD_SLOTS
#include <cstdlib>

// As <windows.h> declares them, which is left out for the macros it defines.
extern "C" {
__declspec(dllimport) unsigned long __stdcall TlsAlloc(void);
__declspec(dllimport) void* __stdcall TlsGetValue(unsigned long index);
__declspec(dllimport) int __stdcall TlsSetValue(unsigned long index, void* value);
__declspec(dllimport) unsigned long __stdcall FlsAlloc(void(__stdcall* callback)(void* value));
__declspec(dllimport) int __stdcall FlsSetValue(unsigned long index, void* value);
}

NUMERIC_VECTOR_DETAIL_BEGIN_NAMESPACE
namespace detail::blocks {

// TlsGetValue is a call into the system for every block taken or given back.
// The first 64 thread slots are an array in the thread's own information
// block (TEB), at an offset fixed since Windows NT, which is where
// TlsGetValue reads them too.
constexpr unsigned long teb_thread_slots = 64;
#if defined(__i386__)
constexpr unsigned teb_thread_slots_offset_x86 = 0xE10;
inline void* teb_thread_slot(unsigned long index) noexcept {
    void* value;
    __asm__ volatile("movl %%fs:%c2(,%1,4), %0"
                     : "=r"(value)
                     : "r"(index), "i"(teb_thread_slots_offset_x86));
    return value;
}
constexpr bool teb_thread_slots_readable = true;
#elif defined(__x86_64__)
constexpr unsigned teb_thread_slots_offset_x64 = 0x1480;
inline void* teb_thread_slot(unsigned long index) noexcept {
    void* value;
    const unsigned long long slot = index;
    __asm__ volatile("movq %%gs:%c2(,%1,8), %0"
                     : "=r"(value)
                     : "r"(slot), "i"(teb_thread_slots_offset_x64));
    return value;
}
constexpr bool teb_thread_slots_readable = true;
#else
inline void* teb_thread_slot(unsigned long /*index*/) noexcept { return nullptr; }
constexpr bool teb_thread_slots_readable = false;
#endif

// The calling thread's value in thread slot `index`.
inline void* thread_slot_value(unsigned long index) noexcept {
    if (teb_thread_slots_readable && index < teb_thread_slots) return teb_thread_slot(index);
    return TlsGetValue(index);
}

// Each thread's cache on the heap, in a thread slot for reaching it and in a
// fiber slot, whose callback closes and frees it at the thread's end. A
// thread whose cache was freed finds the shared closed one, which keeps
// nothing.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
inline ThreadCache ended_thread_cache{{}, 0, ThreadCache::closed, {}};

struct ThreadCacheSlots {
    static constexpr unsigned long none = 0xFFFFFFFF;
    unsigned long thread;
    unsigned long fiber;
};

inline void __stdcall end_thread_cache(void* cache) noexcept;

inline const ThreadCacheSlots& thread_cache_slots() noexcept {
    static const ThreadCacheSlots slots{TlsAlloc(), FlsAlloc(end_thread_cache)};
    return slots;
}

// The thread's slot is pointed at the closed cache before its own is freed:
// vectors destroyed later in the thread's end find that one.
inline void __stdcall end_thread_cache(void* cache) noexcept {
    if (cache == nullptr || cache == &ended_thread_cache) return;
    (void)TlsSetValue(thread_cache_slots().thread, &ended_thread_cache);
    static_cast<ThreadCache*>(cache)->close();
    std::free(cache);
}

// The calling thread's cache; nullptr where none can be had.
inline ThreadCache* this_threads_cache() noexcept {
    const ThreadCacheSlots& slots = thread_cache_slots();
    if (slots.thread == ThreadCacheSlots::none || slots.fiber == ThreadCacheSlots::none)
        return nullptr;
    if (void* cache = thread_slot_value(slots.thread)) return static_cast<ThreadCache*>(cache);
    void* cache = std::calloc(1, sizeof(ThreadCache));
    if (cache == nullptr) return nullptr;
    if (TlsSetValue(slots.thread, cache) == 0 || FlsSetValue(slots.fiber, cache) == 0) {
        (void)TlsSetValue(slots.thread, nullptr);
        std::free(cache);
        return nullptr;
    }
    return static_cast<ThreadCache*>(cache);
}

// The thread that ends the process closes its cache with the program's
// static objects, so that those destroyed after it free their storage at
// once.
struct ExitingThreadCacheCloser {
    ExitingThreadCacheCloser() = default;
    ExitingThreadCacheCloser(const ExitingThreadCacheCloser&) = delete;
    ExitingThreadCacheCloser(ExitingThreadCacheCloser&&) = delete;
    ExitingThreadCacheCloser& operator=(const ExitingThreadCacheCloser&) = delete;
    ExitingThreadCacheCloser& operator=(ExitingThreadCacheCloser&&) = delete;
    ~ExitingThreadCacheCloser() {
        void* const cache = TlsGetValue(thread_cache_slots().thread);
        (void)FlsSetValue(thread_cache_slots().fiber, nullptr);
        end_thread_cache(cache);
        // Where the thread had no cache yet, the objects destroyed after
        // this one find the closed one too, rather than make a new one.
        (void)TlsSetValue(thread_cache_slots().thread, &ended_thread_cache);
    }
};

// Starts keeping blocks in `cache`; false once its thread is ending.
NUMERIC_VECTOR_DETAIL_COLD inline bool open_thread_cache(ThreadCache& cache) noexcept {
    if (cache.phase == ThreadCache::closed) return false;
    static const ExitingThreadCacheCloser closer;
    (void)closer;
    cache.phase = ThreadCache::open;
    return true;
}

}  // namespace detail::blocks
NUMERIC_VECTOR_DETAIL_END_NAMESPACE

#endif
#endif
