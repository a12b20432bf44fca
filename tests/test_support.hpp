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

// Typed tests' cases named by index, as GoogleTest's own; given, since
// leaving the macro's last argument out is an extension that clang warns
// about.
struct ByIndex {
    template <typename T>
    static std::string GetName(int index) {
        return std::to_string(index);
    }
};

// What a failed check shows: its condition text and the header that holds it.
inline testing::Matcher<const std::string&> names_check(const std::string& condition) {
    return testing::AllOf(testing::HasSubstr("check failed: " + condition),
                          testing::HasSubstr("numeric_vector"));
}

}  // namespace test_support

#endif
