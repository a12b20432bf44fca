/*
 * Exercises the vector by running small programs against it and comparing the result, usually
 * copied out through elements_of, with a std::vector of expected values. Much of it turns on one
 * model: copies share one element storage, each vector keeps its own count, and a thread hands
 * released storage to the next vector of that size. Checks that end the process run as death
 * tests, in a child process, and are matched by the text of the condition that failed. The
 * container member types are checked at compile time by static_assert, and some tests run just for
 * certain builds, such as 32-bit targets or AddressSanitizer.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <new>
#include <numeric>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.hpp"

using numeric_vector::Vector;
using test_support::elements_of;
using test_support::make_vector;
using test_support::names_check;
using test_support::names_request;

namespace {

TEST(VectorTest, DefaultConstructedIsEmpty) {
    const Vector<int> vector;
    EXPECT_EQ(vector.length(), 0);
}

// One hundred appends fill the default storage exactly. Index 99 held 100 until the write, while
// index 98 must still read 99, so a write that hit the wrong element would show on one side or the
// other.
TEST(VectorTest, AppendAndIndexReachEveryElement) {
    Vector<int> vector;
    for (int value = 1; value <= 100; ++value) vector.append(value);
    ASSERT_EQ(vector.length(), 100);
    vector[99] = -7;
    const Vector<int>& view = vector;
    EXPECT_EQ(view[0], 1);
    EXPECT_EQ(view[98], 99);
    EXPECT_EQ(view[99], -7);
}

TEST(VectorTest, IntegerSums) {
    const Vector<int> lhs = Vector<int>{1, 2, 3};
    const Vector<int> rhs = Vector<int>{4, 5, 6};
    EXPECT_EQ(elements_of(lhs + rhs), (std::vector<int>{5, 7, 9}));
    EXPECT_EQ(elements_of(lhs), (std::vector<int>{1, 2, 3})) << "operands stay as they were";

    Vector<int> target = Vector<int>{1, 2, 3};
    target += rhs;
    EXPECT_EQ(elements_of(target), (std::vector<int>{5, 7, 9}));
}

TEST(VectorTest, DoubleSums) {
    const Vector<double> x = Vector<double>{1.5, 2.25};
    EXPECT_EQ(elements_of(x + x), (std::vector<double>{3, 4.5}));
}

// Length zero is a valid operand: the sum has no elements to visit and the equal-length check
// passes with 0 on both sides.
TEST(VectorTest, EmptySumsAreEmpty) {
    Vector<int> lhs;
    const Vector<int> rhs;
    EXPECT_EQ((lhs + rhs).length(), 0);
    lhs += rhs;
    EXPECT_EQ(lhs.length(), 0);
}

// Lengths around the loops' blocks of sixteen, and past the default storage of
// 100 elements: every sum must be complete and right.
TEST(VectorTest, SumsAreCompleteAtEveryLength) {
    // 15, 16 and 17 sit just below, on and just above one block, and 33 is two blocks and one
    // element over. A loop that dropped its remainder would fail at 17 in the last element.
    for (const int n : {1, 15, 16, 17, 33, 101, 150, 5000}) {
        std::vector<int> values(static_cast<std::size_t>(n));
        std::iota(values.begin(), values.end(), 1);
        const Vector<int> vector = make_vector(values);

        // The expected values come from a plain scalar loop, so they do not depend on the
        // operators under test.
        std::vector<int> doubled;
        for (const int value : values) doubled.push_back(2 * value);
        EXPECT_EQ(elements_of(vector + vector), doubled) << n << " elements";

        Vector<int> target = make_vector(values);
        target += vector;
        EXPECT_EQ(elements_of(target), doubled) << n << " elements";

        // Here the target and the operand are the same storage. An element read again after it was
        // written would come out as four times its value instead of twice.
        Vector<int> self = make_vector(values);
        self += self;
        EXPECT_EQ(elements_of(self), doubled) << n << " elements, added to itself";
    }
}

// The sum starts with one element, 1 + 2 = 3, and 99 appends bring it to 100. The last appended
// value, 98, must land at index 99. A result whose storage were sized to its single element would
// fail at the first append.
TEST(VectorTest, AppendingToASumUsesItsSpareStorage) {
    Vector<int> sum = Vector<int>{1} + Vector<int>{2};
    for (int value = 0; value < 99; ++value) sum.append(value);
    EXPECT_EQ(sum.length(), 100);
    EXPECT_EQ(sum[0], 3);
    EXPECT_EQ(sum[99], 98);
}

// Adding 1 to the largest int must give the smallest, and adding -1 to the smallest must give the
// largest. Plain signed addition leaves both undefined in C++, so the operator has to add in a way
// that wraps.
TEST(VectorTest, SignedOverflowWrapsAround) {
    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    const Vector<int> highs = Vector<int>{max, min};
    const Vector<int> ones = Vector<int>{1, -1};
    EXPECT_EQ(elements_of(highs + ones), (std::vector<int>{min, max}));
}

TEST(VectorTest, AddingAVectorToItselfDoublesIt) {
    Vector<int> vector = Vector<int>{1, 2, 3};
    vector += vector;
    EXPECT_EQ(elements_of(vector), (std::vector<int>{2, 4, 6}));

    // The copy shares the storage, so this is the same aliasing reached through two objects: 2 + 2
    // = 4 in the first element.
    Vector<int> copy = vector;
    vector += copy;
    EXPECT_EQ(elements_of(vector), (std::vector<int>{4, 8, 12}));
}

// The compound sum writes into the shared storage, so source reads 2, 4, 6 although just copy was
// named. The append also writes there, but past source's count of 3, which is why source does not
// see the 9.
TEST(VectorTest, CopiesShareElementsButNotCount) {
    Vector<int> source = Vector<int>{1, 2, 3};
    Vector<int> copy = source;
    copy += source;
    EXPECT_EQ(elements_of(source), (std::vector<int>{2, 4, 6}));

    copy.append(9);
    EXPECT_EQ(copy.length(), 4);
    EXPECT_EQ(source.length(), 3);

    Vector<int> assigned;
    assigned = source;
    assigned[0] = 100;
    EXPECT_EQ(source[0], 100);
}

// An assignment that released its own storage before taking the source's would lose the elements
// here. The append afterwards shows that the room to grow survived as well.
TEST(VectorTest, SelfAssignmentKeepsTheElements) {
    Vector<int> vector = Vector<int>{1, 2, 3};
    const Vector<int>& same = vector;
    vector = same;
    EXPECT_EQ(elements_of(vector), (std::vector<int>{1, 2, 3}));
    vector.append(4);
    EXPECT_EQ(elements_of(vector), (std::vector<int>{1, 2, 3, 4}));
}

// The storage has room for 150 elements while wide's count is 0. If assignment copied the pointer
// but kept the target's old capacity of 100, the append of value 100 would fail. The appends raise
// the count of vector alone, so a fresh copy of wide is still empty.
TEST(VectorTest, AssignmentCarriesTheStorageSize) {
    Vector<int> wide;
    wide.allocate(150);
    Vector<int> vector;
    vector = wide;
    for (int value = 0; value < 150; ++value) vector.append(value);
    EXPECT_EQ(vector.length(), 150);
    EXPECT_EQ(vector[149], 149);
    EXPECT_EQ(Vector<int>(wide).length(), 0) << "the source keeps its own count";
}

TEST(VectorTest, AllocateGivesZeroedStorageAndKeepsCount) {
    Vector<int> vector = Vector<int>{1, 2, 3};
    Vector<int> copy = vector;
    // allocate swaps in new storage and leaves the count at 3, so three zeros are readable at
    // once. The copy still holds the old storage and its values.
    vector.allocate(5);
    EXPECT_EQ(elements_of(vector), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(elements_of(copy), (std::vector<int>{1, 2, 3})) << "old storage stays with the copy";

    // Storage smaller than the count still covers every counted element, for
    // the vector and for its later copies.
    vector[1] = 7;
    // The count is 3, so a request for 0 elements must still yield room for three; otherwise
    // reading the counted elements would run past the storage. The 7 written just before must be
    // gone, which shows that the old values are not carried over.
    vector.allocate(0);
    EXPECT_EQ(elements_of(vector), (std::vector<int>{0, 0, 0}));
    const Vector<int> later = vector;
    EXPECT_EQ(elements_of(later), (std::vector<int>{0, 0, 0}));

    Vector<int> empty;
    empty.allocate(0);
    EXPECT_EQ(empty.length(), 0);
}

// After the copy, c and keeper share one storage. Writing the sum into c's existing elements would
// turn keeper into 6, 8 as well, so the assignment has to replace the storage instead.
TEST(VectorTest, AssigningASumLeavesTheOldStorageToItsOtherOwners) {
    Vector<int> c = Vector<int>{1, 1};
    const Vector<int> keeper = c;
    c = Vector<int>{2, 3} + Vector<int>{4, 5};
    EXPECT_EQ(elements_of(c), (std::vector<int>{6, 8}));
    EXPECT_EQ(elements_of(keeper), (std::vector<int>{1, 1}));
}

// A thread's next vector of a size takes the storage that its last one of
// that size left, with whatever that one wrote in it: each way of getting
// zeroed storage must write its zeros anew.
TEST(StorageReuse, ReusedStorageIsZeroedAgain) {
    // Each row pairs a way of making a vector with the size of the storage it ends up with. The
    // size has to match, because released storage is reused for a request of the same size. In the
    // last row the count of 3 raises the request for 0 to three elements.
    struct Case {
        const char* how;
        int n;  // elements of the storage
        Vector<int> (*make)();
    };
    const Case cases[] = {
        {"default construction", 100, [] { return Vector<int>(); }},
        {"allocate", 150,
         [] {
             Vector<int> vector;
             vector.allocate(150);
             return vector;
         }},
        {"allocate below the count", 3,
         [] {
             Vector<int> vector{1, 2, 3};
             vector.allocate(0);
             return vector;
         }},
    };
    for (const Case& row : cases) {
        // Keeps the address past the end of the block below, where used releases its storage. The
        // pointer is then compared, not read through.
        const int* left = nullptr;
        {
            Vector<int> used;
            // Default storage already holds 100 elements, so just the other sizes need an explicit
            // request. Filling to the end with -1 makes any element that is not zeroed again
            // visible.
            if (row.n != 100) used.allocate(row.n);
            for (int i = 0; i < row.n; ++i) used.append(-1);
            left = used.data();
        }
        const Vector<int> made = row.make();
        EXPECT_EQ(made.data(), left) << row.how << ": the storage is reused";
        // Looks at the whole storage by pointer, since two of the made vectors have a count of 0
        // and comparing their counted elements would prove nothing.
        EXPECT_TRUE(std::all_of(made.data(), made.data() + row.n, [](int e) { return e == 0; }))
            << row.how;
    }
}

// When original ends, holder still refers to the storage, so next must be given another one;
// handing it out would overwrite 1, 2, 3 with 7, 8, 9.
TEST(StorageReuse, SharedStorageIsNotReusedWhileAVectorHoldsIt) {
    Vector<int> holder;
    const int* shared = nullptr;
    {
        const Vector<int> original{1, 2, 3};
        holder = original;
        shared = original.data();
    }
    const Vector<int> next{7, 8, 9};
    EXPECT_NE(next.data(), shared);
    EXPECT_EQ(elements_of(holder), (std::vector<int>{1, 2, 3}));

    // Assigning a new vector drops the last reference to the shared storage, which makes it the
    // most recently released one of its size and so the one after receives.
    holder = Vector<int>();
    const Vector<int> after{4};
    EXPECT_EQ(after.data(), shared) << "reused once its last holder let it go";
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The second test is
// nested because a preprocessor without __has_feature could not parse it in the same condition.
#define NUMERIC_VECTOR_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NUMERIC_VECTOR_TEST_UNDER_ASAN 1
#endif
#endif

// Kept storage is out of bounds to AddressSanitizer, as freed storage is.
TEST(StorageReuseDeathTest, AddressSanitizerSeesUseOfReleasedStorage) {
#ifdef NUMERIC_VECTOR_TEST_UNDER_ASAN
    // The volatile qualifier keeps the compiler from dropping a read whose value is discarded. The
    // temporary is destroyed at the end of its statement, so the pointer already refers to
    // released storage when it is read.
    const volatile int* released = nullptr;
    { released = Vector<int>{1, 2}.data(); }
    EXPECT_DEATH((void)*released, "AddressSanitizer");
    // A large block too, which a list of its own keeps.
    const volatile double* large = nullptr;
    { large = make_vector(std::vector<double>(5000, 1.0)).data(); }
    // Reads the last of the 5000 elements, so the whole block has to be out of bounds and not just
    // its start.
    EXPECT_DEATH((void)large[4999], "AddressSanitizer");
#else
    GTEST_SKIP() << "needs AddressSanitizer (preset sanitize)";
#endif
}

// The vector with the standard library: braced lists, iteration, algorithms
// and equality.
template <int... K>
Vector<int> counting_list(std::integer_sequence<int, K...> /*values*/) {
    // The pack expands to a braced list of 0, 1, 2 and so on, which gives a list of 150 elements
    // without writing it out.
    return Vector<int>{K...};
}

// A short list still gets the default room of 100: two elements and 98 appends fit. A list of 150
// is longer than that, and its storage has no spare element, so the next append fails its capacity
// check.
TEST(StandardLibrary, BracedListsKeepStorageToAppend) {
    Vector<int> empty{};
    EXPECT_EQ(empty.length(), 0);
    for (int value = 0; value < 100; ++value) empty.append(value);

    Vector<double> pair{1.5, -2};
    EXPECT_EQ(elements_of(pair), (std::vector<double>{1.5, -2}));
    for (int value = 0; value < 98; ++value) pair.append(value);
    EXPECT_EQ(pair.length(), 100);

    Vector<int> long_list = counting_list(std::make_integer_sequence<int, 150>());
    ASSERT_EQ(long_list.length(), 150);
    EXPECT_EQ(long_list[0], 0);
    EXPECT_EQ(long_list[149], 149);
    EXPECT_DEATH(long_list.append(150), names_check("count < capacity"));
}

TEST(StandardLibrary, IteratesAndSortsInPlace) {
    const Vector<int> fixed{3, 1, 2};
    std::vector<int> seen;
    for (const int value : fixed) seen.push_back(value);
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(std::accumulate(fixed.begin(), fixed.end(), 0), 6);
    EXPECT_EQ(fixed.data(), &fixed[0]);

    // An empty range needs begin() equal to end(), but the shared address must still be a real
    // one, because the storage exists before the first append.
    const Vector<int> empty;
    EXPECT_EQ(empty.begin(), empty.end());
    // An empty vector still has storage, and data() points at it as begin() does.
    EXPECT_EQ(empty.data(), empty.begin());
    EXPECT_NE(empty.data(), nullptr);

    Vector<int> sorted{5, -1, 4, 0};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(elements_of(sorted), (std::vector<int>{-1, 0, 4, 5}));
}

// The member types of a standard container, as generic code names them.
using IntVector = Vector<int>;
// These checks run in the compiler, so a member type that drifts from the standard containers'
// stops the build. Where std::declval names a const or a non-const vector, it selects the matching
// overload of operator[] or begin() without creating a vector.
static_assert(std::is_same_v<IntVector::value_type, int>);
static_assert(std::is_same_v<IntVector::size_type, std::size_t>);
static_assert(std::is_same_v<IntVector::difference_type, std::ptrdiff_t>);
static_assert(std::is_same_v<IntVector::pointer, int*>);
static_assert(std::is_same_v<IntVector::const_pointer, const int*>);
static_assert(std::is_same_v<decltype(std::declval<IntVector&>()[0]), IntVector::reference>);
static_assert(
    std::is_same_v<decltype(std::declval<const IntVector&>()[0]), IntVector::const_reference>);
static_assert(std::is_same_v<IntVector::reference, int&>);
static_assert(std::is_same_v<IntVector::const_reference, const int&>);
static_assert(std::is_same_v<decltype(std::declval<IntVector&>().begin()), IntVector::iterator>);
static_assert(
    std::is_same_v<decltype(std::declval<const IntVector&>().begin()), IntVector::const_iterator>);
static_assert(
    std::is_same_v<decltype(std::declval<IntVector&>().cbegin()), IntVector::const_iterator>);
static_assert(std::is_same_v<std::iterator_traits<IntVector::iterator>::iterator_category,
                             std::random_access_iterator_tag>);
static_assert(std::is_same_v<decltype(std::size(std::declval<const IntVector&>())), std::size_t>);

// Written as generic code is written for standard containers: the last `n`
// elements, or all of them where there are fewer.
template <typename Container>
std::vector<typename Container::value_type> last_elements(const Container& container,
                                                          typename Container::size_type n) {
    if (container.empty()) return {};
    // Clamps the request to what exists: asking for 9 of 4 elements takes 4, asking for 2 takes 2.
    // Without it the iterator would be moved to before the first element.
    const typename Container::size_type taken = std::min(n, container.size());
    typename Container::const_iterator first = container.cend();
    // The conversion to the signed type has to come before the minus sign; negating an unsigned 2
    // would wrap to a huge positive number.
    std::advance(first, -static_cast<typename Container::difference_type>(taken));
    return {first, container.cend()};
}

// The same template runs on both containers, and the standard one supplies the expected answer:
// the last 2 of 1.5, 2, 3, 4 are 3 and 4 for each.
TEST(StandardLibrary, GenericContainerCodeTakesIt) {
    const Vector<double> vector{1.5, 2, 3, 4};
    const std::vector<double> same{1.5, 2, 3, 4};
    EXPECT_EQ(last_elements(vector, 2), last_elements(same, 2));
    EXPECT_EQ(last_elements(vector, 9), same);
    EXPECT_TRUE(last_elements(Vector<double>(), 3).empty());

    EXPECT_EQ(std::size(vector), 4U);
    EXPECT_EQ(vector.size(), 4U);
    EXPECT_FALSE(std::empty(vector));
    EXPECT_TRUE(std::empty(Vector<double>()));
    EXPECT_EQ(std::data(vector), &vector[0]);
    EXPECT_EQ(vector.cend() - vector.cbegin(), 4);

    Vector<int> counted;
    counted.append(7);
    EXPECT_EQ(std::size(counted), 1U) << "size() follows length() as elements are appended";
    EXPECT_FALSE(counted.empty());
}

// Being const protects source from writes through its own name, not from writes through a copy
// that shares its storage. The element not written, 2, stays in place.
TEST(StandardLibrary, WritingThroughACopysIteratorChangesTheSource) {
    const Vector<int> source{1, 2, 3};
    Vector<int> copy = source;
    *copy.begin() = 10;
    copy.data()[2] = 30;
    EXPECT_EQ(elements_of(source), (std::vector<int>{10, 2, 30}));
}

// Equality follows the element type's own comparison, not the bytes: -0.0 equals 0.0 although
// their bits differ, and a NaN equals nothing. A list that is a prefix of the other is unequal in
// either order, so the lengths must be compared too.
TEST(StandardLibrary, EqualityComparesLengthsAndElements) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Vector<double> lhs;
        Vector<double> rhs;
        bool equal;
    };
    const Case cases[] = {
        {{}, {}, true},
        {{1, 2}, {1, 2}, true},
        {{1, 2}, {1, 3}, false},
        {{1, 2}, {1, 2, 3}, false},
        {{1, 2, 3}, {1, 2}, false},
        {{-0.0}, {0.0}, true},
        {{nan}, {nan}, false},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(row.lhs == row.rhs, row.equal) << row.lhs << "vs " << row.rhs;
        EXPECT_EQ(row.lhs != row.rhs, !row.equal) << row.lhs << "vs " << row.rhs;
    }
    // Rules out a shortcut that calls two vectors equal because they share storage: the NaN inside
    // must still be compared.
    const Vector<double> self{nan};
    EXPECT_NE(self, self) << "NaN is unequal to itself, even in one storage";
    const Vector<int> prefix{1, 2, 3};
    // shorter shares prefix's storage, so the two are equal until the append raises one count to 4
    // while the other stays at 3.
    Vector<int> shorter = prefix;
    EXPECT_EQ(shorter, prefix);
    shorter.append(4);
    EXPECT_NE(shorter, prefix) << "same storage, different counts";
}

// Storage past what a 32-bit address space holds fails as the standard
// library's allocation does, and leaves the vector as it was: a size that
// wrapped around would hand back a small block and write far past it. Built
// without exceptions, the request ends the process, named in the report.
template <typename T>
class HugeAllocation : public testing::Test {};

using ElementSizes = testing::Types<signed char, short, int, double>;

// Supplies the name GoogleTest puts on each instance of the typed suite. Building it from
// sizeof(T) tells the four element types apart, since their sizes differ on the usual targets: 1,
// 2, 4 and 8 bytes.
struct ByType {
    template <typename T>
    static std::string GetName(int /*index*/) {
        return std::to_string(sizeof(T)) + "_byte_elements";
    }
};
TYPED_TEST_SUITE(HugeAllocation, ElementSizes, ByType);

// The largest count; one whose elements take 2 GiB, past the address space
// by the storage's header alone; and one whose elements take 4 GiB, which
// 32-bit arithmetic wraps to nothing.
template <typename T>
std::vector<int> huge_counts() {
    std::vector<int> counts{std::numeric_limits<int>::max()};
    // A byte size is turned into a count and kept if it fits in an int. For short, 2 GiB gives
    // 2^30 elements, which fits, and 4 GiB gives 2^31, which does not. For double both fit, as
    // 2^28 and 2^29. The 64-bit type keeps the shift and the division from overflowing on a 32-bit
    // target.
    for (const std::uint64_t bytes : {std::uint64_t{1} << 31, std::uint64_t{1} << 32})
        if (bytes / sizeof(T) <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            counts.push_back(static_cast<int>(bytes / sizeof(T)));
    return counts;
}

TYPED_TEST(HugeAllocation, FailsAsTheLibraryDoesOn32BitTargets) {
    // With a 64-bit address space these requests could succeed, so the test ends here instead of
    // expecting a failure.
    if (sizeof(void*) > 4) GTEST_SKIP() << "needs a 32-bit address space";
    using T = TypeParam;
    Vector<T> vector{1, 2, 3};
    for (const int huge : huge_counts<T>()) {
#if NUMERIC_VECTOR_TEST_EXCEPTIONS
        // The same vector goes through each request in turn, so its elements are checked after
        // every failure and not just at the end.
        EXPECT_THROW(vector.allocate(huge), std::bad_alloc) << huge << " elements";
        EXPECT_EQ(elements_of(vector), (std::vector<T>{1, 2, 3}));
#else
        EXPECT_DEATH(vector.allocate(huge), names_request(huge, sizeof(T))) << huge << " elements";
#endif
    }
#if NUMERIC_VECTOR_TEST_EXCEPTIONS
    // Appending after the failures shows that the capacity is intact too, which comparing elements
    // alone would not reveal.
    vector.append(4);
    EXPECT_EQ(vector.length(), 4);
#endif
}

#ifdef NUMERIC_VECTOR_TEST_ADDRESS_SPACE_LIMIT
// A request in the address space that the system still cannot meet, here
// under a limit of the process's address space: large storage comes from the
// system itself, and fails as operator new would.
#if NUMERIC_VECTOR_TEST_EXCEPTIONS
// The child's exit status: 0 where the request threw std::bad_alloc and left
// the vector as it was.
int unmet_request_status() {
    // The vector gets its storage before the limit is set, so a failure afterwards can come from
    // the large request alone. Status 2 means the limit could not be set, 1 that the request did
    // not throw, and 3 that the vector had changed.
    Vector<double> vector{1, 2};
    if (!test_support::limit_address_space()) return 2;
    try {
        vector.allocate(test_support::doubles_past_the_limit);
    } catch (const std::bad_alloc&) {
        vector.append(3);
        return elements_of(vector) == std::vector<double>{1, 2, 3} ? 0 : 3;
    }
    return 1;
}

// The limit applies to the whole process, so it is set in the child that EXPECT_EXIT starts and
// leaves the other tests alone. std::_Exit hands over the status without running exit handlers or
// static destructors under that limit.
TEST(UnmetRequestDeathTest, ThrowsBadAllocAndLeavesTheVector) {
    EXPECT_EXIT(std::_Exit(unmet_request_status()), testing::ExitedWithCode(0), "");
}
#else
TEST(UnmetRequestDeathTest, EndsTheProcessNamingTheRequest) {
    using test_support::doubles_past_the_limit;
    Vector<double> vector{1, 2};
    // If the limit cannot be set, nothing is allocated, the child survives the statement and the
    // test fails instead of passing by accident.
    EXPECT_DEATH(
        {
            if (test_support::limit_address_space()) vector.allocate(doubles_past_the_limit);
        },
        names_request(doubles_past_the_limit, sizeof(double)));
}
#endif
#endif

using VectorDeathTest = testing::Test;

TEST_F(VectorDeathTest, IndexOutsideTheCountFails) {
    const Vector<int> vector = Vector<int>{1, 2, 3};
    const Vector<int> empty;
    // Takes the nearest index on either side of the valid 0 to 2, and the most negative int, which
    // arithmetic on the index could wrap back into range.
    for (const int index : {-1, 3, std::numeric_limits<int>::min()}) {
        EXPECT_DEATH((void)vector[index], names_check("0 <= index && index < count")) << index;
    }
    EXPECT_DEATH((void)empty[0], names_check("0 <= index && index < count"));
    // The non-const vector selects the writable operator[], which has to carry the same check as
    // the const one.
    Vector<int> writable = vector;
    EXPECT_DEATH(writable[3] = 1, names_check("0 <= index && index < count"));
}

// The operator with two operands and the compound one check lengths separately, so each is matched
// by its own condition text.
TEST_F(VectorDeathTest, UnequalLengthsFail) {
    const Vector<int> three = Vector<int>{1, 2, 3};
    const Vector<int> four = Vector<int>{1, 2, 3, 4};
    EXPECT_DEATH((void)(three + four), names_check("lhsVector.length() == rhsVector.length()"));
    Vector<int> target = three;
    EXPECT_DEATH(target += four, names_check("length() == vector.length()"));
}

// An expression's checks fail as the eager operators' do, when it is
// evaluated.
TEST_F(VectorDeathTest, LazyExpressionsFailWhenEvaluated) {
    const Vector<int> three = Vector<int>{1, 2, 3};
    const Vector<int> four = Vector<int>{1, 2, 3, 4};
    // Building the expression from lengths 3 and 4 raises no failure; the check fires at the
    // assignment below, when the elements are computed.
    const auto sum = numeric_vector::lazy(three) * 2 + four;
    Vector<int> target = four;
    EXPECT_DEATH(target = sum, names_check("lhsVector.length() == rhsVector.length()"));
    EXPECT_DEATH(target += numeric_vector::lazy(three) + 1,
                 names_check("length() == vector.length()"));
    // Subtracting four from itself makes each divisor 0. The call to sum() evaluates the
    // expression without assigning it to a vector, so the divisor check must work on that path as
    // well.
    EXPECT_DEATH((void)(numeric_vector::lazy(four) / (numeric_vector::lazy(four) - four)).sum(),
                 names_check("divisor != 0"));
    // A node whose lengths differ and whose divisor holds a zero fails on
    // its lengths: catches its checks swapped.
    const Vector<int> zeroInThree = Vector<int>{1, 0, 1};
    EXPECT_DEATH(target = numeric_vector::lazy(four) / zeroInThree,
                 names_check("lhsVector.length() == rhsVector.length()"));
}

// A vector moved from has no storage: appending fails until allocate(n)
// gives it some.
TEST_F(VectorDeathTest, AppendToAMovedFromVectorFails) {
    Vector<int> source{1, 2};
    const Vector<int> moved = std::move(source);
    EXPECT_EQ(moved.length(), 2);
    // NOLINTNEXTLINE(bugprone-use-after-move)
    EXPECT_DEATH(source.append(3), names_check("count < capacity"));
    Vector<double> operand{1.0, 2.0};
    // An operand given as an rvalue passes its storage to the result, so it ends up like a vector
    // moved from, and appending to it fails in the same way.
    const Vector<double> sum = std::move(operand) + 1.0;
    EXPECT_EQ(sum.length(), 2);
    // NOLINTNEXTLINE(bugprone-use-after-move)
    EXPECT_DEATH(operand.append(3.0), names_check("count < capacity"));
}

TEST_F(VectorDeathTest, AppendBeyondTheStorageFails) {
    Vector<int> vector;
    for (int value = 0; value < 100; ++value) vector.append(value);
    EXPECT_DEATH(vector.append(100), names_check("count < capacity"));

    // allocate(1) leaves room for exactly one element, not the default 100, so the second append
    // must already fail.
    Vector<double> small;
    small.allocate(1);
    small.append(1.0);
    EXPECT_DEATH(small.append(2.0), names_check("count < capacity"));
}

// The header's version is the project's, as three numbers and as one.
TEST(Version, HeaderStatesTheProjectVersion) {
    const std::string header = std::to_string(NUMERIC_VECTOR_VERSION_MAJOR) + "." +
                               std::to_string(NUMERIC_VECTOR_VERSION_MINOR) + "." +
                               std::to_string(NUMERIC_VECTOR_VERSION_PATCH);
    EXPECT_EQ(header, NUMERIC_VECTOR_PROJECT_VERSION);
    int major = 0;
    int minor = 0;
    int patch = 0;
    // All three numbers must be read before they are used; a version with fewer parts stops the
    // test here.
    ASSERT_EQ(std::sscanf(NUMERIC_VECTOR_PROJECT_VERSION, "%d.%d.%d", &major, &minor, &patch), 3);
    // The single number gives minor and patch two decimal digits each: 2.3.4 would be 20304.
    // Versions therefore compare in order as long as both stay below 100.
    EXPECT_EQ(NUMERIC_VECTOR_VERSION, major * 10000 + minor * 100 + patch);
}

// Zero is an accepted size, so -1 is the first value the check must refuse.
TEST_F(VectorDeathTest, NegativeAllocationFails) {
    Vector<int> vector;
    EXPECT_DEATH(vector.allocate(-1), names_check("0 <= n"));
}

}  // namespace
