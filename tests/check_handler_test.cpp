// A program may replace the reaction to a failed check. Here it throws, which
// lets the tests look at what a failed check leaves behind.

#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct FailedCheck : std::runtime_error {
    FailedCheck(const char* condition, const char* file, int line)
        : std::runtime_error(condition), file(file), line(line) {}
    std::string file;
    int line;
};

#define NUMERIC_VECTOR_ON_CHECK_FAILURE(condition, file, line) \
    throw FailedCheck(condition, file, line)

#include <gtest/gtest.h>

#include "test_support.hpp"

#include "counting_allocator.hpp"
#include "kept_blocks.hpp"

using counting_allocator::largest_request;
using counting_allocator::live_blocks;

using numeric_vector::Vector;
using test_support::elements_of;
using test_support::read_line;

namespace {

std::string failed_condition_of(void (*action)()) {
    try {
        action();
    } catch (const FailedCheck& failure) {
        EXPECT_NE(failure.file.find("numeric_vector"), std::string::npos) << failure.file;
        EXPECT_GT(failure.line, 0);
        return failure.what();
    }
    return "(no check failed)";
}

TEST(CheckHandler, ReceivesTheConditionTextAndPlace) {
    EXPECT_EQ(failed_condition_of([] { (void)Vector<int>()[0]; }), "0 <= index && index < count");
    EXPECT_EQ(failed_condition_of([] { (void)read_line<int>("2 1"); }), "size == vector.length()");
    EXPECT_EQ(failed_condition_of([] { Vector<int>().allocate(-3); }), "0 <= n");
    EXPECT_EQ(failed_condition_of([] { (void)(Vector<int>{1} / 0); }), "divisor != 0");
    EXPECT_EQ(failed_condition_of([] { (void)(Vector<int>().max)(); }), "0 < count");
}

// Each failed check of an in-place operation leaves the target and its
// operand as they were: none writes an element before its checks pass, the
// divisors' included, though the zero comes last.
TEST(CheckHandler, FailedInPlaceOperationsChangeNothing) {
    struct Case {
        const char* form;
        void (*action)(Vector<int>& target, const Vector<int>& operand);
    };
    const Case cases[] = {
        {"a -= b", [](Vector<int>& t, const Vector<int>& o) { t -= o; }},
        {"a *= b", [](Vector<int>& t, const Vector<int>& o) { t *= o; }},
        {"a /= b", [](Vector<int>& t, const Vector<int>& o) { t /= o; }},
        {"a /= 0", [](Vector<int>& t, const Vector<int>& /*o*/) { t /= 0; }},
    };
    const std::vector<int> values(40, 6);
    std::vector<int> divisors(40, 2);
    divisors.back() = 0;
    for (const Case& row : cases) {
        for (const std::vector<int>& operandValues : {std::vector<int>(41, 2), divisors}) {
            if (std::string(row.form) != "a /= b" && operandValues == divisors) continue;
            Vector<int> target = test_support::make_vector(values);
            const Vector<int> operand = test_support::make_vector(operandValues);
            EXPECT_THROW(row.action(target, operand), FailedCheck) << row.form;
            EXPECT_EQ(elements_of(target), values) << row.form;
            EXPECT_EQ(elements_of(operand), operandValues) << row.form;
        }
    }
}

// A new vector whose check fails is never built: no storage is asked for
// (the largest request is the exception's own text), and none is left.
TEST(Storage, FailedOperationsReserveNothing) {
    const std::ptrdiff_t before = live_blocks;
    const Vector<int> three{1, 2, 3};
    const Vector<int> withZero{1, 0, 1};
    const Vector<int> one{1};
    largest_request = 0;
    EXPECT_THROW((void)(three - one), FailedCheck);
    EXPECT_THROW((void)(three * one), FailedCheck);
    EXPECT_THROW((void)(three / withZero), FailedCheck);
    EXPECT_THROW((void)(three / 0), FailedCheck);
    EXPECT_THROW((void)(1 / withZero), FailedCheck);
    EXPECT_THROW((void)dot(three, one), FailedCheck);
    EXPECT_LT(largest_request, sizeof(int) * 100) << "no storage for a result";
    EXPECT_EQ(live_blocks, before + 3) << "the operands' storage, and no more";
}

TEST(CheckHandler, FailedInPlaceSumChangesNothing) {
    Vector<int> target = Vector<int>{1, 2, 3};
    EXPECT_THROW((target += Vector<int>{1, 1, 1, 1}), FailedCheck);
    EXPECT_EQ(elements_of(target), (std::vector<int>{1, 2, 3}));
}

TEST(CheckHandler, SurplusTokensAreNeverStored) {
    Vector<int> target = Vector<int>{4, 4};
    std::istringstream input("1 7 8 9\nnext");
    EXPECT_THROW(input >> target, FailedCheck);
    EXPECT_EQ(elements_of(target), (std::vector<int>{4, 4}));
    std::string rest;
    std::getline(input, rest);
    EXPECT_EQ(rest, "next") << "the failing line was consumed whole";
}

TEST(CheckHandler, HugeDeclaredSizeReservesNothingLarge) {
    largest_request = 0;
    EXPECT_THROW((void)read_line<int>("2000000000 1 2"), FailedCheck);
    EXPECT_THROW((void)read_line<double>("2147483647"), FailedCheck);
    EXPECT_LT(largest_request, std::size_t{4096});
}

// The blocks that vectors own: those the thread keeps for reuse are live to
// the allocator, but no vector's.
std::ptrdiff_t owned_blocks() { return live_blocks - kept_blocks::on_this_thread(); }

TEST(Storage, LastOwnerReleasesIt) {
    const std::ptrdiff_t before = owned_blocks();
    {
        Vector<int> a = Vector<int>{1, 2};
        Vector<int> b = a;
        Vector<int> c;
        for (int round = 0; round < 1000; ++round) {
            c = a + b;
            c += a;
            b = c;
            a.allocate(2);
        }
        EXPECT_LE(owned_blocks(), before + 4) << "storage grows with the rounds";
    }
    EXPECT_EQ(owned_blocks(), before);
}

TEST(Storage, FailedCheckLeaksNothing) {
    const std::ptrdiff_t before = owned_blocks();
    EXPECT_THROW((void)read_line<double>("3 1 2"), FailedCheck);
    EXPECT_THROW((void)(Vector<int>{1} + Vector<int>{1, 2}), FailedCheck);
    EXPECT_EQ(owned_blocks(), before);
}

// A burst of freed storage of one size is not all kept: the thread holds a
// few blocks of a size, the rest go back to the allocator.
TEST(Storage, ThreadKeepsFewBlocksOfASize) {
    const std::ptrdiff_t keptBefore = kept_blocks::on_this_thread();
    const std::ptrdiff_t liveBefore = live_blocks;
    { std::vector<Vector<int>> burst(1000); }
    EXPECT_LE(kept_blocks::on_this_thread() - keptBefore, 8);
    EXPECT_LE(live_blocks - liveBefore, 8);
}

// A vector that outlives the thread's cache, one of static storage, say,
// which the process's end destroys after the thread's own objects, frees its
// storage all the same. A handler registered before it runs after its
// destructor and tells whether every block but those of before went back.
std::ptrdiff_t blocks_before_exit = 0;

TEST(StorageDeathTest, StaticVectorsAreFreedAfterTheThreadsCacheCloses) {
    EXPECT_EXIT(
        {
            blocks_before_exit = owned_blocks();
            (void)std::atexit([] { std::_Exit(live_blocks == blocks_before_exit ? 0 : 1); });
            static Vector<double> outliving;
            outliving.append(1.5);
            { const Vector<double> kept; }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
