// Differential fuzzer for the line reader, for int and double elements.
//
// For each input it computes what reading the first line must give, from
// standard extraction of each space-separated token on its own, and compares:
// whether the size check fails, the length, every element bit for bit, and
// that exactly one line was consumed. A failed check throws here instead of
// aborting, so that lines which must fail are told apart from crashes. Each
// vector read is then written: `<<` against element-wise insertion in a few
// stream states, and line() read back to the same bits.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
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
        std::memcmp(back.data(), vector.data(), vector.size() * sizeof(T)) != 0)
        mismatch(type, held, "line() read back differently");
}

template <typename T>
void compare(const std::string& data, const char* type, int held) {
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
            const T actual = vector[i];
            if (std::memcmp(&actual, &expected.elements[static_cast<std::size_t>(i)], sizeof(T)) !=
                0)
                mismatch(type, held, "element value");
        }
        write_back(vector, type, held);
    }

    const std::string rest((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
    const std::string expectedRest = lineEnd == std::string::npos ? "" : data.substr(lineEnd + 1);
    if (rest != expectedRest) mismatch(type, held, "consumed other than one line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string data(reinterpret_cast<const char*>(bytes), size);
    for (const int held : {0, 2}) {
        compare<int>(data, "int", held);
        compare<double>(data, "double", held);
    }
    return 0;
}
