// Two vectors sharing one storage, released at the same moment by two
// threads: the storage must be freed exactly once. The program counts every
// block it allocates and frees.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include <numeric_vector>

namespace {
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> frees{0};
std::atomic<std::ptrdiff_t> live_blocks{0};
}  // namespace

void* operator new(std::size_t bytes) {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) throw std::bad_alloc();
    allocations.fetch_add(1, std::memory_order_relaxed);
    live_blocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    frees.fetch_add(1, std::memory_order_relaxed);
    live_blocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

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

// Each round the main thread puts a vector and its copy into the slots; two
// workers, released together by the round's number, each write an element of
// their own through their copy and then destroy it.
class SimultaneousRelease {
public:
    void run() {
        std::thread first([this] { work(0); });
        std::thread second([this] { work(1); });
        for (int round = 1; round <= rounds; ++round) {
            {
                Vector<int> original;
                original.append(0);
                original.append(0);
                slots[0].emplace(original);
                slots[1].emplace(original);
            }  // the two copies are left as the storage's only owners
            started.store(round, std::memory_order_release);
            spin_until([&] { return finished.load(std::memory_order_acquire) == 2 * round; });
        }
        first.join();
        second.join();
    }

private:
    void work(int worker) {
        for (int round = 1; round <= rounds; ++round) {
            spin_until([&] { return started.load(std::memory_order_acquire) == round; });
            Vector<int>& copy = *slots[worker];
            copy[worker] = round;
            slots[worker].reset();
            finished.fetch_add(1, std::memory_order_release);
        }
    }

    std::array<std::optional<Vector<int>>, 2> slots;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
};

TEST(SharedRelease, TwoThreadsReleasingCopiesFreeTheStorageOnce) {
    const std::size_t allocationsBefore = allocations.load();
    const std::size_t freesBefore = frees.load();
    const std::ptrdiff_t liveBefore = live_blocks.load();

    SimultaneousRelease().run();

    EXPECT_EQ(live_blocks.load(), liveBefore) << "storage leaked or freed twice";
    EXPECT_EQ(frees.load() - freesBefore, allocations.load() - allocationsBefore);
}

}  // namespace
