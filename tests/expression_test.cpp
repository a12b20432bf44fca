// Expressions: an rvalue operand that owns its storage alone takes the
// result in place, moves hand storage over, each thread keeps a few large
// blocks for its next vectors, and the largest come from the system and go
// back to it. The failed-check reaction throws here, so that the tests can
// look at what a failed check leaves behind, and the program counts every
// block it allocates.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

struct FailedCheck : std::runtime_error {
    explicit FailedCheck(const char* condition) : std::runtime_error(condition) {}
};

#define NUMERIC_VECTOR_ON_CHECK_FAILURE(condition, file, line) throw FailedCheck(condition)

#include <gtest/gtest.h>

#include "test_support.hpp"

#include "counting_allocator.hpp"
#include "kept_blocks.hpp"

using counting_allocator::allocations;
using counting_allocator::live_blocks;
using counting_allocator::live_system_blocks;
using counting_allocator::live_system_bytes;

using numeric_vector::lazy;
using numeric_vector::Vector;
using test_support::elements_of;
using test_support::make_vector;

namespace {

template <typename T>
bool same_bits(const Vector<T>& lhs, const Vector<T>& rhs) {
    return lhs.length() == rhs.length() &&
           std::memcmp(lhs.data(), rhs.data(),
                       sizeof(T) * static_cast<std::size_t>(lhs.length())) == 0;
}

// Operands whose elements reach every kind of value: for floating point,
// signed zeros, infinities, NaN, subnormals and values that round.
template <typename T>
std::vector<T> values_of(int n, int seed) {
    std::vector<T> values;
    for (int i = 0; i < n; ++i) {
        const int k = (i * 7 + seed * 13) % 23;
        if constexpr (std::is_floating_point_v<T>) {
            const T specials[] = {T(0.0),
                                  T(-0.0),
                                  std::numeric_limits<T>::infinity(),
                                  -std::numeric_limits<T>::infinity(),
                                  std::numeric_limits<T>::quiet_NaN(),
                                  std::numeric_limits<T>::denorm_min(),
                                  std::numeric_limits<T>::max(),
                                  T(1) / T(3)};
            values.push_back(k < 8 ? specials[k] : static_cast<T>(k - 11) / T(7) + T(seed));
        } else {
            // No zero, so that every element divides; MIN and -1 meet.
            const T specials[] = {std::numeric_limits<T>::min(), T(-1),
                                  std::numeric_limits<T>::max()};
            const T value = k < 3 ? specials[k] : static_cast<T>(k - 11);
            values.push_back(value == T(0) ? T(5) : value);
        }
    }
    return values;
}

// Each binary operation, as the operators take it from lvalues (a new vector
// of its own) and from rvalues of each kind.
template <typename T>
struct Operation {
    const char* name;
    Vector<T> (*lvalues)(const Vector<T>&, const Vector<T>&);
    Vector<T> (*rvalue_lhs)(Vector<T>&&, const Vector<T>&);
    Vector<T> (*rvalue_rhs)(const Vector<T>&, Vector<T>&&);
    Vector<T> (*rvalues)(Vector<T>&&, Vector<T>&&);
    Vector<T> (*scalar_rhs)(Vector<T>&&, T);
    Vector<T> (*scalar_lhs)(T, Vector<T>&&);
    Vector<T> (*scalar_rhs_lvalue)(const Vector<T>&, T);
    Vector<T> (*scalar_lhs_lvalue)(T, const Vector<T>&);
};

template <typename T>
std::vector<Operation<T>> operations() {
    using V = Vector<T>;
    return {
        {"+", [](const V& a, const V& b) { return a + b; },
         [](V&& a, const V& b) { return std::move(a) + b; },
         [](const V& a, V&& b) { return a + std::move(b); },
         [](V&& a, V&& b) { return std::move(a) + std::move(b); },
         [](V&& a, T s) { return std::move(a) + s; }, [](T s, V&& a) { return s + std::move(a); },
         [](const V& a, T s) { return a + s; }, [](T s, const V& a) { return s + a; }},
        {"-", [](const V& a, const V& b) { return a - b; },
         [](V&& a, const V& b) { return std::move(a) - b; },
         [](const V& a, V&& b) { return a - std::move(b); },
         [](V&& a, V&& b) { return std::move(a) - std::move(b); },
         [](V&& a, T s) { return std::move(a) - s; }, [](T s, V&& a) { return s - std::move(a); },
         [](const V& a, T s) { return a - s; }, [](T s, const V& a) { return s - a; }},
        {"*", [](const V& a, const V& b) { return a * b; },
         [](V&& a, const V& b) { return std::move(a) * b; },
         [](const V& a, V&& b) { return a * std::move(b); },
         [](V&& a, V&& b) { return std::move(a) * std::move(b); },
         [](V&& a, T s) { return std::move(a) * s; }, [](T s, V&& a) { return s * std::move(a); },
         [](const V& a, T s) { return a * s; }, [](T s, const V& a) { return s * a; }},
        {"/", [](const V& a, const V& b) { return a / b; },
         [](V&& a, const V& b) { return std::move(a) / b; },
         [](const V& a, V&& b) { return a / std::move(b); },
         [](V&& a, V&& b) { return std::move(a) / std::move(b); },
         [](V&& a, T s) { return std::move(a) / s; }, [](T s, V&& a) { return s / std::move(a); },
         [](const V& a, T s) { return a / s; }, [](T s, const V& a) { return s / a; }},
    };
}

// A vector of its own storage: not shared with `values`' other vectors.
template <typename T>
Vector<T> fresh(const std::vector<T>& values) {
    return make_vector(values);
}

template <typename T>
class Reuse : public testing::Test {};

using ElementTypes = testing::Types<int, double, float, signed char, unsigned>;
TYPED_TEST_SUITE(Reuse, ElementTypes, test_support::ByIndex);

// Every form gives the bits of a new vector from lvalues, at lengths on the
// short path, through the AVX2 loops and their masked ends; and each takes
// its rvalue's own storage, leaving that operand empty.
TYPED_TEST(Reuse, RvalueOperandsTakeTheResultWithTheSameBits) {
    using T = TypeParam;
    for (const int n : {0, 3, 17, 100, 131, 1000, 5003}) {
        const std::vector<T> lhsValues = values_of<T>(n, 1);
        const std::vector<T> rhsValues = values_of<T>(n, 2);
        const Vector<T> lhs = fresh(lhsValues);
        const Vector<T> rhs = fresh(rhsValues);
        const T scalar = std::is_floating_point_v<T> ? T(0.375) : T(-3);
        for (const Operation<T>& op : operations<T>()) {
            const std::string where = std::string(op.name) + " at " + std::to_string(n);
            const Vector<T> expected = op.lvalues(lhs, rhs);
            const auto takes = [&](auto form, const Vector<T>& want, Vector<T>& operand,
                                   const char* which) {
                const T* const storage = operand.data();
                const Vector<T> result = form();
                EXPECT_TRUE(same_bits(result, want)) << where << ", " << which;
                EXPECT_EQ(result.data(), storage) << where << ", " << which << ": reused";
                EXPECT_EQ(operand.length(), 0) << where << ", " << which << ": left empty";
            };
            Vector<T> a = fresh(lhsValues);
            takes([&] { return op.rvalue_lhs(std::move(a), rhs); }, expected, a, "rvalue lhs");
            Vector<T> b = fresh(rhsValues);
            takes([&] { return op.rvalue_rhs(lhs, std::move(b)); }, expected, b, "rvalue rhs");
            Vector<T> c = fresh(lhsValues);
            Vector<T> d = fresh(rhsValues);
            takes([&] { return op.rvalues(std::move(c), std::move(d)); }, expected, c,
                  "two rvalues");
            EXPECT_TRUE(same_bits(d, rhs)) << where << ": the right one kept";
            Vector<T> e = fresh(lhsValues);
            takes([&] { return op.scalar_rhs(std::move(e), scalar); },
                  op.scalar_rhs_lvalue(lhs, scalar), e, "rvalue with scalar");
            Vector<T> f = fresh(rhsValues);
            takes([&] { return op.scalar_lhs(scalar, std::move(f)); },
                  op.scalar_lhs_lvalue(scalar, rhs), f, "scalar with rvalue");
            // The right rvalue takes it where the left one cannot.
            Vector<T> shared = fresh(lhsValues);
            const Vector<T> sharer = shared;
            Vector<T> g = fresh(rhsValues);
            takes([&] { return op.rvalues(std::move(shared), std::move(g)); }, expected, g,
                  "two rvalues, the left one shared");
        }
        Vector<T> negated = fresh(lhsValues);
        const T* const storage = negated.data();
        const Vector<T> result = -std::move(negated);
        EXPECT_TRUE(same_bits(result, -lhs)) << n;
        EXPECT_EQ(result.data(), storage) << n;
    }
}

// An operand that another vector shares, or that is the other operand, or
// whose storage is short of the 100 elements of every result, takes no
// result: each result is a vector that no other vector shares.
TEST(Reuse, ResultsShareNothingWithNamedOperands) {
    Vector<int> a{1, 2, 3};
    const Vector<int> sum = std::move(a) + a;  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(elements_of(sum), (std::vector<int>{2, 4, 6}));
    EXPECT_NE(sum.data(), a.data());
    EXPECT_EQ(elements_of(a), (std::vector<int>{1, 2, 3})) << "a stays as it was";
    const Vector<int> twice = std::move(a) * std::move(a);  // NOLINT(bugprone-use-after-move)
    EXPECT_NE(twice.data(), a.data());
    EXPECT_EQ(elements_of(a), (std::vector<int>{1, 2, 3}));

    Vector<int> b{1, 2, 3};
    const Vector<int> copy = b;
    const Vector<int> scaled = std::move(b) * 2;
    EXPECT_NE(scaled.data(), copy.data());
    EXPECT_EQ(elements_of(copy), (std::vector<int>{1, 2, 3})) << "the copy keeps its elements";
    EXPECT_EQ(elements_of(b), (std::vector<int>{1, 2, 3})) << "shared, so not moved from";

    Vector<double> small;
    small.allocate(3);
    for (const double value : {1.0, 2.0, 3.0}) small.append(value);
    const Vector<double> grown = std::move(small) + 1.0;
    EXPECT_NE(grown.data(), small.data());
    Vector<double> appended = grown;
    for (int i = 3; i < 100; ++i) appended.append(0.5);  // a result's storage holds 100
    EXPECT_EQ(appended.length(), 100);

    // A const rvalue keeps its storage and elements, in every form.
    const Vector<int> fixed{1, 2, 3};
    const Vector<int> ones{1, 1, 1};
    const Vector<int> fromConst[] = {std::move(fixed) + ones,  // NOLINT(*-move-const-arg)
                                     ones - std::move(fixed),  // NOLINT(*-move-const-arg)
                                     std::move(fixed) * 2,     // NOLINT(*-move-const-arg)
                                     2 / std::move(fixed),     // NOLINT(*-move-const-arg)
                                     -std::move(fixed)};       // NOLINT(*-move-const-arg)
    for (const Vector<int>& made : fromConst) EXPECT_NE(made.data(), fixed.data());
    EXPECT_EQ(elements_of(fromConst[1]), (std::vector<int>{0, -1, -2}));
    EXPECT_EQ(elements_of(fixed), (std::vector<int>{1, 2, 3})) << "a const rvalue stays";

    // A result written in place is its own: changing it changes nothing else.
    const Vector<int> lhs{1, 2, 3};
    Vector<int> result = lhs + Vector<int>{1, 1, 1} + lhs;
    result[0] = 40;
    EXPECT_EQ(elements_of(lhs), (std::vector<int>{1, 2, 3}));
}

// The checks come first, as for a new vector: the length, then every
// divisor; a failed one leaves the rvalue operand as it was.
TEST(Reuse, FailedChecksChangeNothing) {
    const Vector<int> four{1, 2, 3, 4};
    const Vector<int> three{1, 2, 3};
    const Vector<int> withZero{1, 0, 1};
    const auto fails = [](const char* condition, const std::vector<int>& values, auto form) {
        Vector<int> operand = make_vector(values);
        try {
            (void)form(std::move(operand));
            ADD_FAILURE() << "no check failed: " << condition;
        } catch (const FailedCheck& failure) {
            EXPECT_STREQ(failure.what(), condition);
        }
        EXPECT_EQ(elements_of(operand), values) << condition;
    };
    const char* const length = "lhsVector.length() == rhsVector.length()";
    const std::vector<int> sixes{6, 6, 6};
    const std::vector<int> zeroLast{6, 6, 0};
    fails(length, sixes, [&](Vector<int>&& v) { return std::move(v) + four; });
    fails(length, sixes, [&](Vector<int>&& v) { return four - std::move(v); });
    fails(length, sixes, [&](Vector<int>&& v) { return std::move(v) * Vector<int>{1}; });
    fails(length, sixes, [&](Vector<int>&& v) { return std::move(v) / Vector<int>{1, 0}; });
    fails(length, zeroLast, [&](Vector<int>&& v) { return four / std::move(v); });
    fails("divisor != 0", sixes, [&](Vector<int>&& v) { return std::move(v) / withZero; });
    fails("divisor != 0", sixes, [&](Vector<int>&& v) { return std::move(v) / 0; });
    fails("divisor != 0", zeroLast, [&](Vector<int>&& v) { return three / std::move(v); });
    fails("divisor != 0", zeroLast, [&](Vector<int>&& v) { return 12 / std::move(v); });
    fails("divisor != 0", sixes, [&](Vector<int>&& v) {
        return std::move(v) / make_vector(std::vector<int>{1, 0, 3});
    });
    fails("divisor != 0", zeroLast, [&](Vector<int>&& v) {
        return make_vector(std::vector<int>{1, 2, 3}) / std::move(v);
    });
}

// A move hands the storage over; the vector moved from is empty, with no
// storage, and stays usable.
TEST(Moves, HandTheStorageOverAndLeaveAnEmptyVector) {
    Vector<int> source{1, 2, 3};
    const int* const storage = source.data();
    Vector<int> moved = std::move(source);
    EXPECT_EQ(moved.data(), storage);
    EXPECT_EQ(elements_of(moved), (std::vector<int>{1, 2, 3}));
    // NOLINTBEGIN(bugprone-use-after-move)
    EXPECT_EQ(source.length(), 0);
    EXPECT_TRUE(source.empty());
    EXPECT_NE(source.data(), nullptr);
    EXPECT_EQ(source.begin(), source.end());
    EXPECT_EQ(source.sum(), 0);
    EXPECT_THROW(source.append(4), FailedCheck);
    EXPECT_THROW((void)source[0], FailedCheck);
    const Vector<int> copy = source;
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE((source + copy).empty());
    source.allocate(2);
    source.append(7);
    EXPECT_EQ(elements_of(source), (std::vector<int>{7}));

    Vector<int> target{9, 9};
    target = std::move(moved);
    EXPECT_EQ(target.data(), storage);
    EXPECT_TRUE(moved.empty());
    Vector<int>& same = target;
    target = std::move(same);
    EXPECT_EQ(elements_of(target), (std::vector<int>{1, 2, 3})) << "moving to itself";
    moved = target;
    EXPECT_EQ(moved.data(), storage) << "a moved-from vector takes a copy";
    // NOLINTEND(bugprone-use-after-move)
}

TEST(Moves, AssignedResultsFreeTheOldStorage) {
    Vector<double> x = make_vector(std::vector<double>(500, 1.0));
    const Vector<double> d = make_vector(std::vector<double>(500, 2.0));
    const std::ptrdiff_t before = live_blocks;
    for (int i = 0; i < 10; ++i) x = x + d * 0.5;
    EXPECT_EQ(x[499], 11.0);
    EXPECT_LE(live_blocks, before + 1) << "at most one kept block more";
}

// A loop that keeps up to four vectors of any size alive asks for no storage
// once it runs: each thread keeps the large blocks its vectors free.
TEST(KeptStorage, LoopsTakeNoFreshStorageOnceRunning) {
    const Vector<double> a = make_vector(std::vector<double>(300000, 1.0));
    const Vector<int> b = make_vector(std::vector<int>(20000, 2));
    const Vector<double> c = make_vector(std::vector<double>(5000, 3.0));
    Vector<double> x = a;
    Vector<int> y = b;
    Vector<double> z = c;
    std::size_t allocated = 0;
    for (int round = 0; round < 8; ++round) {
        if (round == 2) allocated = allocations;
        x = x + a * 0.5;
        y = y * 3 + b;
        z = (c + z) / 2.0;
        Vector<double> t = a * 3.0;
        x = t + a;
    }
    EXPECT_EQ(allocations, allocated);
    EXPECT_EQ(x[0], 4.0);
}

// Loops whose vectors change size by a few elements from one turn to the
// next, as the lines of a file do, ask for no storage once they run either: a
// kept block serves every later request of its size class.
TEST(KeptStorage, LoopsOverVaryingSizesTakeNoFreshStorageOnceRunning) {
    for (const int base : {2100, 20000, 100000, 400000, 2000000}) {
        std::vector<Vector<double>> a;
        std::vector<Vector<double>> b;
        for (int i = 0; i < 8; ++i) {
            a.push_back(make_vector(std::vector<double>(static_cast<std::size_t>(base + i), 1.0)));
            b.push_back(make_vector(std::vector<double>(static_cast<std::size_t>(base + i), 2.0)));
        }
        Vector<double> s;
        std::size_t allocated = 0;
        for (int round = 0; round < 3; ++round) {
            if (round == 2) allocated = allocations;
            for (int i = 0; i < 8; ++i) s = a[i] * 3.0 + b[i];
            for (int i = 0; i < 8; ++i) b[i] = b[i] + a[i] * 0.5;
        }
        EXPECT_EQ(allocations, allocated) << base << " elements and up";
        EXPECT_EQ(s[base + 6], 6.0);
        EXPECT_EQ(b[7][base + 6], 3.5);
    }
}

// A block that serves a smaller request leaves the vector the room it asked
// for, and no more.
TEST(KeptStorage, ReusedBlocksGiveTheRoomAskedFor) {
    const std::vector<double> larger(20007, 1.0);
    const std::vector<double> values(20000, 1.0);
    numeric_vector::release_kept_storage();
    (void)make_vector(larger);
    ASSERT_EQ(kept_blocks::large_on_this_thread(), 1);
    const std::size_t allocated = allocations;
    Vector<double> v = make_vector(values);
    EXPECT_EQ(allocations, allocated) << "the kept block of 20007 served";
    EXPECT_THROW(v.append(2.0), FailedCheck);
    EXPECT_EQ(v.length(), 20000);
}

// At most eight large blocks, and 64 MiB in them; the oldest go first.
TEST(KeptStorage, KeptLargeBlocksAreBounded) {
    // Each in a size class of its own: 40 KiB to 112 KiB, by eighths.
    std::vector<std::vector<double>> sizes;
    for (std::size_t n = 5000; n <= 14000; n += 1000) sizes.emplace_back(n, 1.0);
    const std::vector<double> sameClassAsLast(sizes.back().size() - 5, 1.0);
    // 22, 26 and 30 MiB in their classes.
    const std::size_t mebibytes = std::size_t{1} << 20;
    std::vector<std::vector<double>> huge;
    for (const std::size_t n : {20, 24, 28}) huge.emplace_back(n * mebibytes / sizeof(double), 1.0);
    const std::vector<double> pastTheBound(65 * mebibytes / sizeof(double), 1.0);

    numeric_vector::release_kept_storage();
    const std::ptrdiff_t before = live_blocks;
    for (const std::vector<double>& values : sizes) (void)make_vector(values);
    EXPECT_EQ(kept_blocks::large_on_this_thread(), 8);
    EXPECT_EQ(live_blocks - before, 8 + kept_blocks::on_this_thread());
    std::size_t allocated = allocations;
    (void)make_vector(sameClassAsLast);
    EXPECT_EQ(allocations, allocated) << "a kept block serves its size class";
    (void)make_vector(sizes[1]);
    EXPECT_EQ(allocations, allocated + 1) << "the oldest were freed";

    numeric_vector::release_kept_storage();
    for (const std::vector<double>& values : huge) (void)make_vector(values);
    EXPECT_EQ(kept_blocks::large_on_this_thread(), 2) << "78 MiB would pass the bound";
    numeric_vector::release_kept_storage();
    EXPECT_EQ(kept_blocks::large_on_this_thread(), 0);
    EXPECT_EQ(kept_blocks::on_this_thread(), 0);
    EXPECT_EQ(live_blocks, before) << "release_kept_storage gives every kept block back";
    (void)make_vector(pastTheBound);
    EXPECT_EQ(kept_blocks::large_on_this_thread(), 0) << "a block above the bound is never kept";
    EXPECT_EQ(live_blocks, before + kept_blocks::on_this_thread());
    (void)make_vector(sizes.front());
    EXPECT_EQ(kept_blocks::large_on_this_thread(), 1) << "and blocks are kept again after";
    allocated = allocations;
    (void)make_vector(sizes.front());
    EXPECT_EQ(allocations, allocated);
}

TEST(KeptStorage, ThreadsFreeTheirLargeBlocksAtTheirEnd) {
    const std::ptrdiff_t before = live_blocks;
    std::thread([] {
        Vector<double> x = make_vector(std::vector<double>(100000, 1.0));
        for (int i = 0; i < 4; ++i) x = x + x * 2.0;
        EXPECT_GT(kept_blocks::large_on_this_thread(), 0);
    }).join();
    EXPECT_EQ(live_blocks, before);
}

// Blocks below 256 KiB come from operator new and from 256 KiB on from the
// system, each given back where it came from: a block of exactly 256 KiB,
// and one of the class on either side of it. Catches the threshold taken
// with > on one side and >= on the other.
TEST(SystemBlocks, FromExactly256KiBOnTheyComeFromTheSystem) {
    if (!numeric_vector::detail::blocks::system_blocks)
        GTEST_SKIP() << "no system pages here: neither mmap nor VirtualAlloc";
    struct Row {
        int doubles;  // and the owners' count after them
        std::ptrdiff_t systemBytes;
    };
    const Row rows[] = {{30719, 0}, {32767, 256 << 10}, {32768, 288 << 10}};
    for (const Row& row : rows) {
        numeric_vector::release_kept_storage();
        const std::ptrdiff_t live = live_blocks;
        const std::ptrdiff_t systemBytes = live_system_bytes;
        {
            Vector<double> vector;
            vector.allocate(row.doubles);
            EXPECT_EQ(live_system_bytes - systemBytes, row.systemBytes)
                << row.doubles << " doubles";
        }
        numeric_vector::release_kept_storage();
        EXPECT_EQ(live_system_bytes, systemBytes)
            << row.doubles << " doubles: back where they came";
        EXPECT_EQ(live_blocks, live) << row.doubles << " doubles";
    }
}

// Whether the page that holds `address` is mapped in this process.
bool page_mapped(const char* address) {
#ifdef _WIN32
    MEMORY_BASIC_INFORMATION region{};
    return VirtualQuery(address, &region, sizeof region) != 0 && region.State != MEM_FREE;
#else
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(address) / page * page;
    unsigned char resident = 0;
    return mincore(reinterpret_cast<void*>(start), 1, &resident) == 0;
#endif
}

// A block given back to the system leaves none of its pages mapped: catches
// an unmap of less than the block.
TEST(SystemBlocks, GoBackToTheSystemWhole) {
    if (!numeric_vector::detail::blocks::system_blocks)
        GTEST_SKIP() << "no system pages here: neither mmap nor VirtualAlloc";
    constexpr int doubles = 300000;
    numeric_vector::release_kept_storage();
    const std::ptrdiff_t systemBlocks = live_system_blocks;
    const char* elements = nullptr;
    {
        Vector<double> vector;
        vector.allocate(doubles);
        ASSERT_EQ(live_system_blocks - systemBlocks, 1);
        elements = reinterpret_cast<const char*>(vector.data());
        ASSERT_TRUE(page_mapped(elements + sizeof(double) * (doubles - 1)));
    }
    numeric_vector::release_kept_storage();
    // By the least page size of the targets: nothing may allocate before the
    // count, lest it take the pages given back.
    int mapped = 0;
    for (std::size_t offset = 0; offset < sizeof(double) * doubles; offset += 4096)
        mapped += page_mapped(elements + offset) ? 1 : 0;
    EXPECT_EQ(mapped, 0) << "pages of 4 KiB left mapped";
}

#ifdef NUMERIC_VECTOR_TEST_ADDRESS_SPACE_LIMIT
// The child's exit status: 0 where a request that the system refused threw
// std::bad_alloc and counted no block.
int refused_request_status() {
    Vector<double> vector{1, 2};
    const std::size_t allocated = allocations;
    const std::ptrdiff_t live = live_blocks;
    if (!test_support::limit_address_space()) return 2;
    try {
        vector.allocate(test_support::doubles_past_the_limit);
    } catch (const std::bad_alloc&) {
        return allocations == allocated && live_blocks == live ? 0 : 3;
    }
    return 1;
}
#endif

// A request that the system refuses counts no block taken: catches the
// counter told before the null test.
TEST(SystemBlocksDeathTest, ARefusedRequestCountsNoBlock) {
#ifdef NUMERIC_VECTOR_TEST_ADDRESS_SPACE_LIMIT
    EXPECT_EXIT(std::_Exit(refused_request_status()), testing::ExitedWithCode(0), "");
#else
    GTEST_SKIP() << "needs the address space limited: native Linux, without sanitizers";
#endif
}

// lazy() expressions check when they are evaluated, with the eager
// operators' texts, node by node, depth first and left to right; a failed
// check leaves the target and every operand as they were, a computed
// divisor's zero too.
struct LazyOperands {
    Vector<int> a = Vector<int>{1, 2, 3, 4, 5};
    Vector<int> b = Vector<int>{5, 4, 3, 2, 1};
    Vector<int> withZero = Vector<int>{1, 1, 0, 1, 1};
    Vector<int> three = Vector<int>{7, 8, 9};
    Vector<int> empty;
    Vector<int> target = Vector<int>{9, 9, 9, 9, 9};
};

struct LazyFailure {
    const char* form;
    const char* condition;
    void (*evaluate)(LazyOperands&);
};

TEST(LazyChecks, FailWhenEvaluatedAndChangeNothing) {
    const char* const length = "lhsVector.length() == rhsVector.length()";
    const char* const inPlaceLength = "length() == vector.length()";
    const char* const divisor = "divisor != 0";
    const char* const elements = "0 < count";
    // clang-format off
    const LazyFailure failures[] = {
        {"s = a + three", length, [](LazyOperands& o) { o.target = lazy(o.a) + o.three; }},
        {"s = (a + b) * three", length,
         [](LazyOperands& o) { o.target = (lazy(o.a) + o.b) * o.three; }},
        {"Vector r = a - three", length,
         [](LazyOperands& o) { const Vector<int> r = lazy(o.a) - o.three; (void)r; }},
        {"s = a / withZero", divisor, [](LazyOperands& o) { o.target = lazy(o.a) / o.withZero; }},
        {"s = a / 0", divisor, [](LazyOperands& o) { o.target = lazy(o.a) / 0; }},
        {"s = 12 / withZero", divisor, [](LazyOperands& o) { o.target = 12 / lazy(o.withZero); }},
        {"s = a / (b - b), computed", divisor,
         [](LazyOperands& o) { o.target = lazy(o.a) / (lazy(o.b) - o.b); }},
        {"s = a / (b * withZero + a * 0), computed deeper", divisor,
         [](LazyOperands& o) { o.target = lazy(o.a) / (lazy(o.b) * o.withZero + lazy(o.a) * 0); }},
        {"s += three", inPlaceLength, [](LazyOperands& o) { o.target += lazy(o.three); }},
        {"s -= three * 2", inPlaceLength, [](LazyOperands& o) { o.target -= lazy(o.three) * 2; }},
        {"s /= b - b", divisor, [](LazyOperands& o) { o.target /= lazy(o.b) - o.b; }},
        {"s /= withZero", divisor, [](LazyOperands& o) { o.target /= lazy(o.withZero); }},
        {"s *= a + three", length, [](LazyOperands& o) { o.target *= lazy(o.a) + o.three; }},
        {"(a - three).sum()", length, [](LazyOperands& o) { (void)(lazy(o.a) - o.three).sum(); }},
        {"empty.min()", elements, [](LazyOperands& o) { (void)(lazy(o.empty) * 2).min(); }},
        {"empty.max()", elements, [](LazyOperands& o) { (void)(lazy(o.empty) + 1).max(); }},
        {"dot(a + b, three)", length, [](LazyOperands& o) { (void)dot(lazy(o.a) + o.b, o.three); }},
        {"dot(three, a + b)", length, [](LazyOperands& o) { (void)dot(o.three, lazy(o.a) + o.b); }},
        {"dot(a / withZero, b)", divisor,
         [](LazyOperands& o) { (void)dot(lazy(o.a) / o.withZero, o.b); }},
        // The order: the innermost, leftmost node first; at each node its
        // lengths, then its divisors.
        {"(a / withZero) + (b - three)", divisor,
         [](LazyOperands& o) { o.target = (lazy(o.a) / o.withZero) + (lazy(o.b) - o.three); }},
        {"(b - three) + (a / withZero)", length,
         [](LazyOperands& o) { o.target = (lazy(o.b) - o.three) + (lazy(o.a) / o.withZero); }},
        {"(a + three) / withZero", length,
         [](LazyOperands& o) { o.target = (lazy(o.a) + o.three) / o.withZero; }},
        {"(a + b) / (withZero - three)", length,
         [](LazyOperands& o) { o.target = (lazy(o.a) + o.b) / (lazy(o.withZero) - o.three); }},
        {"a / withZero / three", divisor,
         [](LazyOperands& o) { o.target = lazy(o.a) / o.withZero / o.three; }},
        // One node that fails both: its lengths first, not its divisors.
        {"three / withZero", length,
         [](LazyOperands& o) { o.target = lazy(o.three) / o.withZero; }},
        {"three / (b - b), computed", length,
         [](LazyOperands& o) { o.target = lazy(o.three) / (lazy(o.b) - o.b); }},
    };
    // clang-format on
    for (const LazyFailure& failure : failures) {
        LazyOperands o;
        const LazyOperands before;
        const int* const storage = o.target.data();
        try {
            failure.evaluate(o);
            ADD_FAILURE() << "no check failed: " << failure.form;
        } catch (const FailedCheck& failed) {
            EXPECT_STREQ(failed.what(), failure.condition) << failure.form;
        }
        EXPECT_EQ(o.target.data(), storage) << failure.form;
        for (const auto& [now, was] :
             {std::pair(&o.target, &before.target), std::pair(&o.a, &before.a),
              std::pair(&o.b, &before.b), std::pair(&o.withZero, &before.withZero),
              std::pair(&o.three, &before.three)})
            EXPECT_EQ(*now, *was) << failure.form;
    }
}

// Building checks nothing: the vectors may be mended before evaluation.
TEST(LazyChecks, BuildingChecksNothing) {
    LazyOperands o;
    const auto sum = lazy(o.three) + o.a;
    const auto quotient = lazy(o.a) / o.withZero;
    o.three = o.b;
    o.withZero = o.a;
    EXPECT_EQ(Vector<int>(sum), (Vector<int>{6, 6, 6, 6, 6}));
    EXPECT_EQ(Vector<int>(quotient), (Vector<int>{1, 1, 1, 1, 1}));
}

// An expression evaluated into new storage allocates once, and into the
// target's own storage not at all.
TEST(LazyChecks, OnePassTakesNoTemporaries) {
    const Vector<double> a = make_vector(std::vector<double>(20000, 1.5));
    const Vector<double> b = make_vector(std::vector<double>(20000, 2.5));
    Vector<double> s = a + b;
    std::size_t allocated = allocations;
    s = lazy(a) * 3.0 + b - lazy(a) / 2.0;
    s += lazy(a) * 0.5 + b;
    const double norm = (lazy(a) - b).norm() + dot(lazy(a) + b, b) + (lazy(a) * b).sum();
    EXPECT_EQ(allocations, allocated);
    EXPECT_GT(norm, 0);
    const Vector<double> fresh = lazy(a) + b + a;
    EXPECT_EQ(allocations, allocated + 1);
    EXPECT_EQ(fresh[0], 5.5);
}

}  // namespace
