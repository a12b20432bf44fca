// Differential fuzzer for the line reader, for every element type that it
// converts itself: the integer types from short to unsigned long long, float,
// double and long double.
//
// For each input it computes what reading the first line must give, from
// standard extraction of each space-separated token on its own, and compares:
// whether the size check fails, the length, every element bit for bit, and
// that exactly one line was consumed. A failed check throws here instead of
// aborting, so that lines which must fail are told apart from crashes. Each
// vector read is then written: `<<` against element-wise insertion in a few
// stream states, and line() read back to the same bits.

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {
struct FailedCheck {
    const char* condition;
};
}  // namespace

#define NUMERIC_VECTOR_ON_CHECK_FAILURE(condition, file, line) \
    throw FailedCheck { condition }
#include <numeric_vector>

namespace {

[[noreturn]] void mismatch(const char* type, int held, const char* what) {
    std::fprintf(stderr, "text format differs from the stream's (%s, %d elements held): %s\n", type,
                 held, what);
    std::abort();
}

// The same value, -0 told from 0: bytes would compare long double's padding.
template <typename T>
bool same(T a, T b) {
    if constexpr (std::is_floating_point_v<T>)
        return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    else
        return a == b;
}

template <typename T>
struct Reading {
    bool fails;
    std::vector<T> elements;
};

// The reader's contract, computed the slow and obvious way: a stream per token.
template <typename T>
Reading<T> expected_reading(const std::string& line, int held) {
    std::stringstream ss(line);
    std::string value;
    int size = -1;
    // allocate() leaves the held count but zeroes the storage under it.
    std::vector<T> elements(static_cast<std::size_t>(held), T());
    while (std::getline(ss, value, ' ')) {
        std::stringstream ss1(value);
        if (size == -1) {
            ss1 >> size;
        } else {
            T item{};
            ss1 >> item;
            elements.push_back(item);
        }
    }
    const bool fails = size < 0 || static_cast<std::size_t>(size) != elements.size();
    return {fails, elements};
}

// The writer's bytes against element-wise insertion, with the stream in its
// default state, at precision 17 and with a width; the line form read back.
template <typename T>
void write_back(const numeric_vector::Vector<T>& vector, const char* type, int held) {
    for (int state = 0; state < 3; ++state) {
        std::ostringstream written, expected;
        for (std::ostringstream* stream : {&written, &expected}) {
            if (state == 1) stream->precision(17);
            if (state == 2) stream->width(9);
        }
        written << vector;
        for (const T& element : vector) expected << element << " ";
        if (written.str() != expected.str()) mismatch(type, held, "<< differs from insertion");
    }
    std::stringstream text;
    text << numeric_vector::line(vector);
    numeric_vector::Vector<T> back;
    text >> back;
    if (back.length() != vector.length() ||
        !std::equal(back.begin(), back.end(), vector.begin(), same<T>))
        mismatch(type, held, "line() read back differently");
}

template <typename T>
void compare(const std::string& data, const char* type, int held, bool writeBack = true) {
    std::istringstream input(data);
    numeric_vector::Vector<T> vector;
    for (int i = 0; i < held; ++i) vector.append(T(7));

    bool failed = false;
    try {
        input >> vector;
    } catch (const FailedCheck& failure) {
        if (std::strcmp(failure.condition, "size == vector.length()") != 0)
            mismatch(type, held, failure.condition);
        failed = true;
    }

    const std::size_t lineEnd = data.find('\n');
    const std::string line = data.substr(0, lineEnd);
    const Reading<T> expected = expected_reading<T>(line, held);
    if (failed != expected.fails) mismatch(type, held, failed ? "check failed" : "check passed");
    if (!failed) {
        if (static_cast<std::size_t>(vector.length()) != expected.elements.size())
            mismatch(type, held, "length");
        for (int i = 0; i < vector.length(); ++i) {
            if (!same(vector[i], expected.elements[static_cast<std::size_t>(i)]))
                mismatch(type, held, "element value");
        }
        if (writeBack) write_back(vector, type, held);
    }

    const std::string rest((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
    const std::string expectedRest = lineEnd == std::string::npos ? "" : data.substr(lineEnd + 1);
    if (rest != expectedRest) mismatch(type, held, "consumed other than one line");
}

}  // namespace

// Every input reads to nearest, and its floating-point types read again in
// one other rounding direction, chosen by its length: the stream and the
// reader follow the direction alike. The writer's forms are those of to
// nearest, and the stream's insertion follows the direction, so only reading
// is compared there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string data(reinterpret_cast<const char*>(bytes), size);
    for (const int held : {0, 2}) {
        compare<short>(data, "short", held);
        compare<unsigned short>(data, "unsigned short", held);
        compare<int>(data, "int", held);
        compare<unsigned>(data, "unsigned", held);
        compare<long>(data, "long", held);
        compare<unsigned long>(data, "unsigned long", held);
        compare<long long>(data, "long long", held);
        compare<unsigned long long>(data, "unsigned long long", held);
        compare<float>(data, "float", held);
        compare<double>(data, "double", held);
        compare<long double>(data, "long double", held);
    }
    constexpr int other_directions[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    if (std::fesetround(other_directions[size % 3]) == 0) {
        // Reading alone: the writer's shortest forms are those of to nearest.
        compare<float>(data, "float, directed rounding", 0, false);
        compare<double>(data, "double, directed rounding", 0, false);
        compare<long double>(data, "long double, directed rounding", 0, false);
        std::fesetround(FE_TONEAREST);
    }
    return 0;
}
