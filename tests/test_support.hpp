#ifndef NUMERIC_VECTOR_TEST_SUPPORT_HPP
#define NUMERIC_VECTOR_TEST_SUPPORT_HPP

#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include <numeric_vector>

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

template <typename T>
numeric_vector::Vector<T> read_line(const std::string& text) {
    std::istringstream input(text);
    numeric_vector::Vector<T> vector;
    input >> vector;
    return vector;
}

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

}  // namespace test_support

#endif
