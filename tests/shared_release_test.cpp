// Two vectors sharing one storage, released at the same moment by two
// threads: the storage must be freed exactly once, or kept once for the
// releasing thread's next vectors; and what a thread keeps is freed when it
// ends. The program counts every block it allocates and frees.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <numeric_vector>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NUMERIC_VECTOR_TEST_UNDER_TSAN
#endif
#endif

#ifdef NUMERIC_VECTOR_TEST_UNDER_TSAN
// ThreadSanitizer's runtime defines operator new and delete itself; its
// allocator reports every block instead.
#include <sanitizer/allocator_interface.h>

namespace counting_allocator {
inline std::atomic<std::size_t> allocations{0};
inline std::atomic<std::size_t> frees{0};
inline std::atomic<std::ptrdiff_t> live_blocks{0};
inline std::atomic<std::ptrdiff_t> live_bytes{0};
}  // namespace counting_allocator

namespace {
[[maybe_unused]] const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void* /*block*/, std::size_t bytes) {
        counting_allocator::allocations.fetch_add(1, std::memory_order_relaxed);
        counting_allocator::live_blocks.fetch_add(1, std::memory_order_relaxed);
        counting_allocator::live_bytes.fetch_add(static_cast<std::ptrdiff_t>(bytes),
                                                 std::memory_order_relaxed);
    },
    [](const volatile void* block) {
        if (block == nullptr) return;
        counting_allocator::frees.fetch_add(1, std::memory_order_relaxed);
        counting_allocator::live_blocks.fetch_sub(1, std::memory_order_relaxed);
        counting_allocator::live_bytes.fetch_sub(
            static_cast<std::ptrdiff_t>(__sanitizer_get_allocated_size(block)),
            std::memory_order_relaxed);
    });
}  // namespace

#include "system_block_counting.hpp"
#else
#include "counting_allocator.hpp"
#endif

#include "kept_blocks.hpp"

#ifdef NUMERIC_VECTOR_TEST_UNDER_TSAN
constexpr bool counts_the_c_librarys_blocks = true;
#else
constexpr bool counts_the_c_librarys_blocks = false;
#endif

using counting_allocator::allocations;
using counting_allocator::frees;
using counting_allocator::live_blocks;
using counting_allocator::live_bytes;

using numeric_vector::Vector;

namespace {

constexpr int rounds = 10000;

// Busy waiting keeps the two workers within moments of each other; past a
// while it gives the processor up, for machines with fewer cores than threads.
template <typename Condition>
void spin_until(Condition condition) {
    for (int spins = 0; !condition(); ++spins) {
        if (spins > 100000) std::this_thread::yield();
    }
}

// Two workers that run from before the first round until this object ends, so
// that the blocks the threads need as they start and end stay out of the
// counts; each has kept a block before, so that setting up its cache does
// too. Each round the main thread puts a vector's only two owners into the
// slots; the workers, released together by the round's number, each write an
// element of their own through their copy and then destroy it.
class SimultaneousRelease {
public:
    SimultaneousRelease() : first([this] { work(0); }), second([this] { work(1); }) {
        spin_until([this] { return ready.load(std::memory_order_acquire) == 2; });
    }

    SimultaneousRelease(const SimultaneousRelease&) = delete;
    SimultaneousRelease& operator=(const SimultaneousRelease&) = delete;

    ~SimultaneousRelease() {
        stopped.store(true, std::memory_order_release);
        first.join();
        second.join();
    }

    void run_rounds() {
        for (int round = 1; round <= rounds; ++round) {
            {
                Vector<int> original;
                original.append(0);
                original.append(0);
                slots[0].emplace(original);
                slots[1].emplace(original);
            }
            started.store(round, std::memory_order_release);
            spin_until([&] { return finished.load(std::memory_order_acquire) == 2 * round; });
        }
    }

    // The blocks the two workers keep, as of the last round finished.
    std::ptrdiff_t kept_by_workers() const { return kept[0].load() + kept[1].load(); }

private:
    void work(int worker) {
        { const Vector<int> opening; }
        kept[worker].store(kept_blocks::on_this_thread());
        ready.fetch_add(1, std::memory_order_release);
        for (int round = 1; round <= rounds; ++round) {
            spin_until([&] { return started.load(std::memory_order_acquire) == round; });
            Vector<int>& copy = *slots[worker];
            copy[worker] = round;
            slots[worker].reset();
            kept[worker].store(kept_blocks::on_this_thread(), std::memory_order_relaxed);
            finished.fetch_add(1, std::memory_order_release);
        }
        spin_until([this] { return stopped.load(std::memory_order_acquire); });
    }

    std::array<std::optional<Vector<int>>, 2> slots;
    std::array<std::atomic<std::ptrdiff_t>, 2> kept{};
    std::atomic<int> ready{0};
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<bool> stopped{false};
    std::thread first;
    std::thread second;
};

TEST(SharedRelease, TwoThreadsReleasingCopiesFreeTheStorageOnce) {
    // This thread's cache opens before the counts, as the workers' do: its
    // first use registers the closers, which ThreadSanitizer's runtime
    // counts as an allocation.
    { const Vector<int> opening; }
    SimultaneousRelease release;
    const std::size_t allocationsBefore = allocations.load();
    const std::size_t freesBefore = frees.load();
    const std::ptrdiff_t liveBefore = live_blocks.load();
    const std::ptrdiff_t mainKeptBefore = kept_blocks::on_this_thread();
    const std::ptrdiff_t workersKeptBefore = release.kept_by_workers();

    release.run_rounds();

    // Each round's storage is the main thread's, new or kept from before, and
    // ends freed or kept by the worker that released it last.
    const std::ptrdiff_t takenFromMain = mainKeptBefore - kept_blocks::on_this_thread();
    const std::ptrdiff_t keptByWorkers = release.kept_by_workers() - workersKeptBefore;
    EXPECT_EQ(static_cast<std::ptrdiff_t>(allocations.load() - allocationsBefore) + takenFromMain,
              rounds)
        << "one storage a round";
    EXPECT_EQ(static_cast<std::ptrdiff_t>(frees.load() - freesBefore) + keptByWorkers, rounds)
        << "each freed or kept once";
    EXPECT_EQ(live_blocks.load() - liveBefore, keptByWorkers - takenFromMain);
}

// Storage that a thread keeps for reuse goes back to the allocator when the
// thread ends.
TEST(SharedRelease, ThreadsEndFreesWhatTheyKept) {
    // The C library keeps what a first thread needed, for the next.
    std::thread([] {}).join();
    const std::ptrdiff_t liveBefore = live_blocks.load();
    std::ptrdiff_t kept = 0;
    std::thread([&kept] {
        for (const int n : {3, 100, 1000, 3000}) {
            Vector<double> vector;
            vector.allocate(n);
            const Vector<double> sum = vector + vector;
        }
        kept = kept_blocks::on_this_thread();
    }).join();
    EXPECT_GT(kept, 3) << "the thread kept storage of several sizes";
    EXPECT_EQ(live_blocks.load(), liveBefore);
}

// Vectors destroyed at a thread's end after its cache has closed, as
// thread_local ones may be, reach a cache that keeps nothing, never the one
// just freed, and free their storage.
TEST(SharedRelease, VectorsReleasedAfterTheThreadsCacheClosedFreeTheirStorage) {
    std::thread([] {}).join();
    const std::ptrdiff_t liveBefore = live_blocks.load();
    bool reachedClosedCache = false;
    std::thread([&reachedClosedCache] {
        std::optional<Vector<double>> late(std::in_place, std::initializer_list<double>{1.5, 2.5});
        late->allocate(40000);  // from the system
        { const Vector<double> kept{1.0}; }
        kept_blocks::close_as_the_threads_end_does();
        reachedClosedCache = kept_blocks::reaches_a_closed_cache();
        late.reset();
        const Vector<double> madeLate{2.0};
    }).join();
    EXPECT_TRUE(reachedClosedCache);
    EXPECT_EQ(live_blocks.load(), liveBefore);
}

// A thread keeps at most 256 KiB of freed storage, whatever the sizes: here
// storage of every size up to 16 KiB, many times over.
TEST(SharedRelease, ThreadKeepsNoMoreThanItsLimit) {
    std::ptrdiff_t keptBytes = 0;
    std::thread([&keptBytes] {
        const std::ptrdiff_t before = live_bytes.load();
        {
            std::vector<Vector<double>> vectors(680);  // up to 16 KiB: larger blocks are kept apart
            for (std::size_t i = 0; i < vectors.size(); ++i)
                vectors[i].allocate(static_cast<int>(1 + 3 * i));
        }
        keptBytes = live_bytes.load() - before;
    }).join();
    EXPECT_GT(keptBytes, 0);
    EXPECT_LE(keptBytes, std::ptrdiff_t{256} << 10);
}

// A kept block that a vector takes and gives back is kept again: round after
// round, the storage comes from the thread's cache.
TEST(SharedRelease, StorageTakenFromTheCacheIsKeptAgain) {
    std::size_t allocated = 0;
    std::thread([&allocated] {
        const auto round = [] {
            Vector<double> vector;
            vector.allocate(1000);
        };
        round();
        const std::size_t before = allocations.load();
        for (int i = 0; i < 100; ++i) round();
        allocated = allocations.load() - before;
    }).join();
    EXPECT_EQ(allocated, 0U);
}

// Expressions on two threads at once over one shared operand: a copy that
// the other thread shares takes no result in place, and the large blocks
// that each thread keeps, whichever thread allocated them, go back when it
// ends.
TEST(SharedRelease, ThreadsShareOperandsOfExpressionsAndFreeTheirLargeBlocks) {
    // The C library keeps what two threads at once needed, for the next.
    {
        std::thread first([] {});
        std::thread second([] {});
        first.join();
        second.join();
    }
    const std::ptrdiff_t liveBefore = live_blocks.load();
    const std::ptrdiff_t keptBefore = kept_blocks::on_this_thread() +
                                      kept_blocks::large_on_this_thread();
    {
        const auto zeros = [] {
            Vector<double> vector;
            vector.allocate(20000);
            for (int i = 0; i < 20000; ++i) vector.append(0.0);
            return vector;
        };
        const Vector<double> shared = zeros();
        std::array<double, 2> sums{};
        std::optional<Vector<double>> handed;
        const auto work = [&](int worker) {
            Vector<double> x = zeros();
            for (int round = 0; round < 200; ++round) {
                Vector<double> copy = shared;
                x = std::move(copy) + x * 2.0 + 1.0;
                x = x / 4.0;
            }
            sums.at(static_cast<std::size_t>(worker)) = x.sum();
            if (worker == 0) handed.emplace(std::move(x));
        };
        std::thread first(work, 0);
        std::thread second(work, 1);
        first.join();
        second.join();
        EXPECT_EQ(sums[0], sums[1]);
        EXPECT_EQ(shared.sum(), 0.0) << "the shared operand is never written";
        std::ptrdiff_t kept = 0;
        std::thread([&] {
            handed.reset();
            kept = kept_blocks::large_on_this_thread();
        }).join();
        EXPECT_EQ(kept, 1) << "a block from another thread, kept by the one that freed it";
    }
    const std::ptrdiff_t keptAfter = kept_blocks::on_this_thread() +
                                     kept_blocks::large_on_this_thread();
    // ThreadSanitizer's hooks also count a block the C library keeps for
    // threads that ran vector code (one, here), which its own tests cannot
    // tell from a vector's.
    if (!counts_the_c_librarys_blocks) {
        EXPECT_EQ(live_blocks.load() - liveBefore, keptAfter - keptBefore);
    }
}

}  // namespace
