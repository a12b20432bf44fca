#ifndef NUMERIC_VECTOR_TEST_SUPPORT_HPP
#define NUMERIC_VECTOR_TEST_SUPPORT_HPP

#include <cstddef>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#ifdef NUMERIC_VECTOR_TEST_ADDRESS_SPACE_LIMIT
#include <sys/resource.h>
#endif

#include <gmock/gmock.h>

#include <numeric_vector>

// Builds without exceptions test, in place of what would throw, that the
// process ends.
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS)
#define NUMERIC_VECTOR_TEST_EXCEPTIONS 1
#else
#define NUMERIC_VECTOR_TEST_EXCEPTIONS 0
#endif

namespace test_support {

// A vector of any length from values computed at run time.
template <typename T>
numeric_vector::Vector<T> make_vector(const std::vector<T>& values) {
    numeric_vector::Vector<T> vector;
    if (values.size() > 100) vector.allocate(static_cast<int>(values.size()));
    for (const T& value : values) vector.append(value);
    return vector;
}

template <typename T>
std::vector<T> elements_of(const numeric_vector::Vector<T>& vector) {
    return std::vector<T>(vector.begin(), vector.end());
}

// What floating-point functions and lanes meet at their edges: zeros and
// infinities of either sign, NaN of either sign, the least subnormal and
// normal, the greatest finite, and a few plain numbers.
template <typename T>
std::vector<T> special_values() {
    using Limits = std::numeric_limits<T>;
    return {T(0),
            T(-0.0),
            Limits::infinity(),
            -Limits::infinity(),
            Limits::quiet_NaN(),
            -Limits::quiet_NaN(),
            Limits::denorm_min(),
            -(Limits::min)(),
            (Limits::max)(),
            T(1),
            T(-1),
            T(0.5)};
}

template <typename T>
numeric_vector::Vector<T> read_line(const std::string& text) {
    std::istringstream input(text);
    numeric_vector::Vector<T> vector;
    input >> vector;
    return vector;
}

// Typed tests' cases named by index, as GoogleTest's own; given, since
// leaving the macro's last argument out is an extension that clang warns
// about.
struct ByIndex {
    template <typename T>
    static std::string GetName(int index) {
        return std::to_string(index);
    }
};

// What a failed check shows: "<file>:<line>: check failed: <condition>", the
// file being the header and the line a number. On Windows GoogleTest has
// regular expressions of its own, which know \d but no brackets.
inline testing::Matcher<const std::string&> names_check(const std::string& condition) {
#if GTEST_USES_SIMPLE_RE
    const char* const place = "numeric_vector:\\d+: check failed: ";
#else
    const char* const place = "numeric_vector:[0-9]+: check failed: ";
#endif
    return testing::AllOf(testing::ContainsRegex(place),
                          testing::HasSubstr(": check failed: " + condition));
}

// What a storage request that cannot be met reports, built without exceptions.
inline testing::Matcher<const std::string&> names_request(unsigned long long elements,
                                                          std::size_t elementSize) {
    return testing::AllOf(
        testing::HasSubstr("storage for " + std::to_string(elements) + " elements of " +
                           std::to_string(elementSize) + " bytes"),
        testing::HasSubstr("cannot be obtained"));
}

#ifdef NUMERIC_VECTOR_TEST_ADDRESS_SPACE_LIMIT
// Limits the process's address space, as a death test's child may: storage
// for this many doubles then lies beyond it.
constexpr int doubles_past_the_limit = 100'000'000;
inline bool limit_address_space() {
    const rlimit limit{rlim_t{256} << 20, rlim_t{256} << 20};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}
#endif

}  // namespace test_support

#endif
