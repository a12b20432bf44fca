// The writer against what inserting each element and then " " writes, in
// every state a program may give the stream; and the line form, which reads
// back to the same bits.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <ios>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "reader_tokens.hpp"
#include "test_support.hpp"

using numeric_vector::line;
using numeric_vector::Vector;
using test_support::make_vector;

namespace {

#if defined(__cpp_rtti) || defined(__GXX_RTTI)
// Compares two ways of writing a numeric vector with a reference for each. For plain insertion,
// one StreamState is applied to a pair of streams, the same edge values go into one as a Vector
// and into the other element by element, and text, state bits and leftover width must agree;
// LimitedBuffer repeats this on a device that refuses or throws midway. For the line form, the
// reference is literal text or what extraction reads back. GlobalLocale and the C locale test
// change process-wide settings, so each has to restore them before the next test.
constexpr bool facets_usable = true;
#else
// The standard library's use_facet casts dynamically to a program's own facet.
constexpr bool facets_usable = false;
#endif

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// Thousands grouped by threes with an apostrophe, the point kept.
struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return '\''; }
    // Each character is a group size by its numeric value, hence the escape and not the digit '3';
    // the last size repeats, so 1234567 becomes 1'234'567.
    std::string do_grouping() const override { return "\3"; }
};

// The returned locale owns the facet through its reference count and deletes it with the last
// copy, so each call needs a facet fresh from new.
std::locale with_facet(std::numpunct<char>* facet) {
    return std::locale(std::locale::classic(), facet);
}

// Sets the global locale for its lifetime.
class GlobalLocale {
public:
    // std::locale::global returns the locale it replaces, so one call both installs the new one
    // and saves what the destructor puts back.
    explicit GlobalLocale(const std::locale& locale) : previous(std::locale::global(locale)) {}
    ~GlobalLocale() { std::locale::global(previous); }
    // A copy would restore the saved locale a second time, perhaps over one installed since.
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;

private:
    std::locale previous;
};

#if NUMERIC_VECTOR_TEST_EXCEPTIONS
[[noreturn]] void device_full() { throw std::runtime_error("device full"); }
#else
[[noreturn]] void device_full() { std::abort(); }  // no test asks for it so built
#endif

// A buffer that takes `budget` characters, a character at a time, and then
// fails as a full device does: for good, or once (then it takes what comes,
// so that a write after a failure shows), or by throwing.
class LimitedBuffer : public std::streambuf {
public:
    enum class Failure { lasting, once, throwing };
    explicit LimitedBuffer(std::size_t budget, Failure failure = Failure::lasting)
        : budget(budget), failure(failure) {}
    std::string text;

protected:
    // No put area is ever set, so each character written to the buffer arrives here, and the
    // inherited bulk write stops at the first refusal. An eof argument carries no character and
    // succeeds without touching the text.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        // A lasting failure leaves `failed` false and the text at its budget, so each later
        // character is refused too. With `once`, the flag lets later ones through: budget 3 and
        // single writes of a, b, c, d, e leave "abce".
        if (text.size() == budget && !failed) {
            if (failure == Failure::throwing) device_full();
            failed = failure == Failure::once;
            return traits_type::eof();
        }
        text += traits_type::to_char_type(c);
        return c;
    }

private:
    std::size_t budget;
    Failure failure;
    bool failed = false;
};

// A state a program may give a stream, before the vector is written.
struct StreamState {
    const char* name;
    // Runs on the written and on the expected stream in turn, so it must have the same effect each
    // time.
    std::function<void(std::ostream&)> set;
    // Set for the states that imbue a facet defined here; tests skip them when facets_usable is
    // false.
    bool usesFacets = false;
};

const std::vector<StreamState>& stream_states() {
    using S = std::ostream;
    // Built once and shared by the tests. The facets are created inside the lambdas, not here,
    // because every imbued locale takes ownership of its own. Setting fixed and scientific
    // together is how the stream flags spell hexfloat.
    static const std::vector<StreamState> states = {
        {"default", [](S&) {}},
        {"precision 0", [](S& s) { s.precision(0); }},
        {"precision 1", [](S& s) { s.precision(1); }},
        {"precision 17", [](S& s) { s.precision(17); }},
        {"precision 18", [](S& s) { s.precision(18); }},
        {"precision 60", [](S& s) { s.precision(60); }},
        {"precision -1", [](S& s) { s.precision(-1); }},
        {"fixed", [](S& s) { s << std::fixed; }},
        {"fixed, precision 3", [](S& s) { s << std::fixed << std::setprecision(3); }},
        {"scientific", [](S& s) { s << std::scientific; }},
        {"hexfloat", [](S& s) { s.setf(std::ios_base::fixed | std::ios_base::scientific); }},
        {"showpos", [](S& s) { s << std::showpos; }},
        {"showpoint", [](S& s) { s << std::showpoint; }},
        {"showpoint, precision 0", [](S& s) { s << std::showpoint << std::setprecision(0); }},
        {"uppercase", [](S& s) { s << std::uppercase; }},
        {"uppercase scientific", [](S& s) { s << std::uppercase << std::scientific; }},
        {"hex", [](S& s) { s << std::hex; }},
        {"oct", [](S& s) { s << std::oct; }},
        {"no base", [](S& s) { s.unsetf(std::ios_base::basefield); }},
        {"showbase hex uppercase", [](S& s) { s << std::showbase << std::hex << std::uppercase; }},
        {"showbase oct", [](S& s) { s << std::showbase << std::oct; }},
        {"showbase", [](S& s) { s << std::showbase; }},
        {"boolalpha", [](S& s) { s << std::boolalpha; }},
        {"width 8, fill *", [](S& s) { s << std::setw(8) << std::setfill('*'); }},
        {"width 8, left", [](S& s) { s << std::setw(8) << std::left; }},
        {"width 12, internal, showpos",
         [](S& s) { s << std::setw(12) << std::internal << std::showpos << std::setfill('0'); }},
        {"width 1", [](S& s) { s << std::setw(1); }},
        {"unitbuf", [](S& s) { s << std::unitbuf; }},
        {"exceptions on badbit", [](S& s) { s.exceptions(std::ios_base::badbit); }},
        {"failed", [](S& s) { s.setstate(std::ios_base::failbit); }},
        {"bad", [](S& s) { s.setstate(std::ios_base::badbit); }},
        {"at end of file", [](S& s) { s.setstate(std::ios_base::eofbit); }},
        {"imbued decimal comma", [](S& s) { s.imbue(with_facet(new CommaDecimal)); }, true},
        {"imbued grouping", [](S& s) { s.imbue(with_facet(new Grouping)); }, true},
        {"imbued grouping, fixed",
         [](S& s) {
             // Fixed notation gives large values a long integer part to group: 1234567.0 is
             // 1'234'567.000000 here but 1.23457e+06 in the default notation.
             s.imbue(with_facet(new Grouping));
             s << std::fixed;
         },
         true},
        {"imbued classic copy", [](S& s) { s.imbue(std::locale("C")); }},
    };
    return states;
}

// Index 1 must stay T(1): value_runs and expect_round_trip both take values[1] as their single
// ordinary element.
template <typename T>
std::vector<T> edge_values() {
    using L = std::numeric_limits<T>;
    // For floating point, min() is the smallest positive normal number and lowest() the most
    // negative one; for integers the two are equal. The parentheses keep a min or max macro from
    // expanding.
    std::vector<T> values = {T(0), T(1), (L::min)(), (L::max)(), L::lowest()};
    if constexpr (std::is_floating_point_v<T>) {
        // Several values sit where the default six-digit notation changes: 1e-4 is written 0.0001
        // but 1e-5 as 1e-05, and 999999.5 rounds up to 1e+06. A third of min() is subnormal.
        const T more[] = {-T(0),          L::quiet_NaN(),  -L::quiet_NaN(),  L::infinity(),
                          -L::infinity(), L::denorm_min(), -L::denorm_min(), (L::min)() / 3,
                          T(0.1),         T(1) / 3,        T(-2.5),          T(1e-5),
                          T(1e-4),        T(123456.5),     T(999999.5),      T(1234567),
                          T(1e16),        T(0.5),          T(100),           T(-1e-30)};
        values.insert(values.end(), std::begin(more), std::end(more));
    } else if constexpr (!std::is_same_v<T, bool>) {
        // The character types write these as characters, 65 as A and 7 as a control character.
        // bool is left out because its two values are already in the list.
        const T more[] = {T(7), T(65), T(100), T(127), T((L::max)() / 3), T((L::min)() / 3)};
        values.insert(values.end(), std::begin(more), std::end(more));
        // For an unsigned type this would only repeat max().
        if constexpr (std::is_signed_v<T>) values.push_back(T(-1));
    }
    return values;
}

// The values, and again cycled to a length that fills several chunks.
template <typename T>
std::vector<std::vector<T>> value_runs() {
    const std::vector<T> values = edge_values<T>();
    std::vector<T> long_run;
    // The step of 7 mixes long and short texts yet still reaches every value, as 7 shares no
    // factor with the list sizes 25, 12, 11 and 5. A list of 7, 14 or 21 values would have only
    // part of it visited.
    for (std::size_t i = 0; i < 700; ++i) long_run.push_back(values[i * 7 % values.size()]);
    // The last two runs are a single element and no element at all; the empty one shows what
    // happens to a width that nothing spends.
    return {values, long_run, {values[1]}, {}};
}

// The reference for plain insertion. The stream's own operators apply width, locale and failure
// checks to each element, so nothing here needs to know the state.
template <typename T>
void element_wise(std::ostream& output, const std::vector<T>& values) {
    for (const T& value : values) output << value << " ";
}

template <typename T>
void expect_same_as_insertion(const StreamState& state, const std::vector<T>& values) {
    std::ostringstream written, expected;
    state.set(written);
    state.set(expected);
    // The closing bar makes leftover formatting visible: after an empty vector with width 8 and
    // fill *, the reference gives seven stars and the bar.
    written << make_vector(values) << "|";
    element_wise(expected, values);
    expected << "|";
    EXPECT_EQ(written.str(), expected.str()) << state.name << ", " << values.size() << " values";
    EXPECT_EQ(written.rdstate(), expected.rdstate()) << state.name;
    EXPECT_EQ(written.width(), expected.width()) << state.name;
}

template <typename T>
class WriterStates : public testing::Test {};

using ElementTypes =
    testing::Types<int, double, float, long long, unsigned long long, unsigned, short,
                   unsigned short, long, unsigned char, signed char, char, bool, long double>;
TYPED_TEST_SUITE(WriterStates, ElementTypes, test_support::ByIndex);

TYPED_TEST(WriterStates, WriteWhatInsertingEachElementWrites) {
    for (const StreamState& state : stream_states()) {
        if (state.usesFacets && !facets_usable) continue;
        for (const auto& values : value_runs<TypeParam>()) expect_same_as_insertion(state, values);
    }
}

// A stream made while another locale is the global one takes that locale.
TYPED_TEST(WriterStates, WriteWhatInsertingEachElementWritesUnderAGlobalLocale) {
    if (!facets_usable) GTEST_SKIP() << "a program's own facet needs RTTI";
    // Both facets are allocated before the loop starts; each is then owned by the locale built in
    // its own pass.
    for (std::numpunct<char>* facet :
         std::initializer_list<std::numpunct<char>*>{new CommaDecimal, new Grouping}) {
        const GlobalLocale global(with_facet(facet));
        // The setter does nothing, so the only difference comes from the global locale that the
        // streams pick up when constructed inside the helper.
        const StreamState state{"global locale", [](std::ostream&) {}};
        for (const auto& values : value_runs<TypeParam>()) expect_same_as_insertion(state, values);
    }
}

// A buffer that fails after each number of characters in turn (past the
// first chunks, some of them and the last): the same characters reach it,
// none after the failure, and the stream ends in the same state.
TYPED_TEST(WriterStates, StopWhereInsertionStopsWhenTheBufferFails) {
    using Failure = LimitedBuffer::Failure;
    for (const auto& values : value_runs<TypeParam>()) {
        std::ostringstream whole;
        whole << make_vector(values);
        const std::size_t length = whole.str().size();
        std::vector<std::size_t> budgets;
        // Every count up to 300 is tried, then steps of 97 (397, 494 and so on) to keep long runs
        // affordable.
        for (std::size_t budget = 0; budget <= length; budget += budget < 300 ? 1 : 97)
            budgets.push_back(budget);
        // The steps of 97 may jump over a refusal of the very last character, so it is added by
        // hand. The guard keeps an empty text's length from wrapping below zero.
        if (length > 0) budgets.push_back(length - 1);
        for (const Failure failure : {Failure::lasting, Failure::once}) {
            for (const bool widened : {false, true}) {
                for (const std::size_t budget : budgets) {
                    LimitedBuffer writtenBuffer(budget, failure), expectedBuffer(budget, failure);
                    std::ostream written(&writtenBuffer), expected(&expectedBuffer);
                    // Padding shifts where the failure falls: at width 5 a first element "0" takes
                    // five characters, so even a budget equal to the unpadded length runs out.
                    if (widened) {
                        written.width(5);
                        expected.width(5);
                    }
                    written << make_vector(values);
                    element_wise(expected, values);
                    // A fatal check, since one wrong budget usually means many more and would
                    // flood the output.
                    ASSERT_EQ(writtenBuffer.text, expectedBuffer.text) << "budget " << budget;
                    ASSERT_EQ(written.rdstate(), expected.rdstate()) << "budget " << budget;
                }
            }
        }
    }
}

// Glibc's printf, which the stream's insertion of floating point ends in,
// writes the C locale's decimal point; the stream's text stays the same.
TEST(Writer, WritesWhatInsertionWritesUnderAnotherCLocale) {
    // Copied into a string because later setlocale calls may overwrite the storage behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    for (const char* name :
         {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "de-DE", "C.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            found = name;
            break;
        }
    }
    // Nothing needs restoring on this path, as a failed setlocale leaves the locale unchanged.
    if (found == nullptr) GTEST_SKIP() << "no C locale but the classic one";
    for (const StreamState& state : stream_states()) {
        if (state.usesFacets && !facets_usable) continue;
        expect_same_as_insertion(state, edge_values<double>());
        expect_same_as_insertion(state, edge_values<int>());
    }
    // Reached even after a mismatch, because the helper uses only non-fatal expectations. A fatal
    // check or early return above would leave the changed locale to later tests.
    std::setlocale(LC_ALL, saved.c_str());
}

#if NUMERIC_VECTOR_TEST_EXCEPTIONS
// A buffer that throws leaves the stream bad, as insertion does, and the
// exception inside.
TEST(Writer, TakesABuffersExceptionAsInsertionDoes) {
    // Each budget is below the length of the edge values' text, whose first five elements alone
    // take 44 characters, so the buffer throws every time.
    for (std::size_t budget : {0, 3, 10, 40}) {
        LimitedBuffer writtenBuffer(budget, LimitedBuffer::Failure::throwing);
        LimitedBuffer expectedBuffer(budget, LimitedBuffer::Failure::throwing);
        std::ostream written(&writtenBuffer), expected(&expectedBuffer);
        const std::vector<double> values = edge_values<double>();
        // With the default exception mask, insertion catches what the buffer throws and sets
        // badbit; a mask containing badbit would let it out.
        EXPECT_NO_THROW(written << make_vector(values));
        element_wise(expected, values);
        EXPECT_EQ(writtenBuffer.text, expectedBuffer.text);
        EXPECT_TRUE(written.bad());
        // libc++'s insertion sets failbit too where the buffer refuses, but
        // not where it throws.
        EXPECT_EQ(written.rdstate(), expected.rdstate()) << "budget " << budget;
    }
}
#endif

// The first element spends the width, so 7 and the whole second vector are unpadded even though
// the fill character stays set.
TEST(Writer, WritesItsWidthOnTheFirstElementOnly) {
    std::ostringstream out;
    out << std::setw(4) << std::setfill('.') << Vector<int>{5, 7} << Vector<int>{9};
    EXPECT_EQ(out.str(), "...5 7 9 ");
}

TEST(LineForm, WritesTheCountTheElementsAndTheLinesEnd) {
    std::ostringstream out;
    out << line(Vector<int>{5, 7, 9}) << line(Vector<double>()) << line(Vector<double>{1.5, 0.1})
        << line(Vector<float>{0.1F}) << line(Vector<bool>{true, false})
        << line(Vector<double>{1e300, -0.0, 5e-324});
    // The count comes first, a space precedes each element and none trails. Elements take the
    // shortest text that reads back, so 0.1F is 0.1 and the smallest subnormal is 5e-324.
    EXPECT_EQ(out.str(), "3 5 7 9\n0\n2 1.5 0.1\n1 0.1\n2 1 0\n3 1e+300 -0 5e-324\n");
}

TEST(LineForm, IgnoresTheStreamsFormatAndSpendsItsWidth) {
    for (const StreamState& state : stream_states()) {
        if (state.usesFacets && !facets_usable) continue;
        std::ostringstream out;
        state.set(out);
        // The failed, bad and end-of-file states accept no output, so there is no text to compare.
        if (!out.good()) continue;
        out << line(Vector<double>{1.5, 1234567.25, 0.1}) << line(Vector<int>{-12345, 255});
        EXPECT_EQ(out.str(), "3 1.5 1234567.25 0.1\n2 -12345 255\n") << state.name;
        EXPECT_EQ(out.width(), 0) << state.name;
    }
}

TEST(LineForm, WritesNothingToAFailedStreamOrPastAFailedBuffer) {
    std::ostringstream failed;
    failed.setstate(std::ios_base::failbit);
    failed << line(Vector<int>{1, 2});
    EXPECT_EQ(failed.str(), "");
    EXPECT_TRUE(failed.fail());

    // Each element takes a space and 18 characters, which with the count and newline makes 7604.
    // All the budgets fall short of that, so badbit is expected each time, at 7000 only after most
    // of the text.
    std::vector<double> values(400, 1.0 / 3);
    for (const std::size_t budget : {0, 5, 1000, 7000}) {
        LimitedBuffer buffer(budget);
        std::ostream out(&buffer);
        out << line(make_vector(values));
        EXPECT_TRUE(out.bad()) << budget;
        std::ostringstream whole;
        whole << line(make_vector(values));
        EXPECT_EQ(buffer.text, whole.str().substr(0, budget));
    }
}

// Extraction reads no infinity or NaN: their tokens read as 0.
TEST(LineForm, WritesInfinityAndNaNAsExtractionDoesNotReadThem) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::ostringstream out;
    out << line(Vector<double>{inf, -inf, std::numeric_limits<double>::quiet_NaN(), 2});
    EXPECT_EQ(out.str(), "4 inf -inf nan 2\n");
    std::istringstream in(out.str());
    Vector<double> read;
    in >> read;
    // As this library's extraction reads each token: libstdc++'s reads none
    // of them, which give 0; libc++'s reads each back to its value.
    const char* const tokens[] = {"inf", "-inf", "nan", "2"};
    ASSERT_EQ(read.length(), 4);
    for (int i = 0; i < 4; ++i) {
        const double expected = reader_tokens::extracted_alone<double>(tokens[i]);
        // Compares bytes because NaN is unequal to itself and == cannot tell -0 from 0.
        EXPECT_EQ(std::memcmp(&read[i], &expected, sizeof(double)), 0)
            << tokens[i] << " reads as " << read[i] << ", extraction gives " << expected;
    }
}

// Stricter than ==: -0.0 differs from 0.0. Unsuited to long double, which can carry padding bytes
// of no fixed value.
template <typename T>
bool same_bits(T a, T b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Random bit patterns (the finite ones, for floating point) and the edge
// values, written as one line and read back.
template <typename T>
void expect_round_trip(std::size_t count) {
    // The fixed seed yields the same patterns on every run, so a failure can be repeated.
    std::mt19937_64 random(31);
    std::vector<T> values;
    for (const T& value : edge_values<T>())
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isfinite(value)) values.push_back(value);
        } else {
            values.push_back(value);
        }
    // Rejected patterns do not count, so the loop runs until `count` values, edge values included,
    // are stored. About one float pattern in 256 has the all-ones exponent of infinity or NaN.
    while (values.size() < count) {
        T value{};
        const std::uint64_t bits = random();
        std::memcpy(&value, &bits, (std::min)(sizeof(T), sizeof(bits)));
        // A bool may hold only 0 or 1, so the copied byte is replaced by the lowest random bit
        // before anything reads it.
        if constexpr (std::is_same_v<T, bool>) value = (bits & 1) != 0;
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(value)) continue;
        }
        values.push_back(value);
    }
    std::ostringstream out;
    // The second line shows that reading the first vector stops after its counted elements and
    // leaves the next one intact.
    out << line(make_vector(values)) << line(Vector<T>{values[1]});
    std::istringstream in(out.str());
    Vector<T> read;
    Vector<T> second;
    in >> read >> second;
    // Fatal, because the loop below indexes `read` by the positions of `values`.
    ASSERT_EQ(read.size(), values.size());
    ASSERT_EQ(second.size(), 1U);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The increment runs only for a mismatch, so all are counted while just the first five are
        // printed. The explicit template argument turns vector<bool>'s proxy into a plain bool.
        if (!same_bits<T>(read[static_cast<int>(i)], values[i]) && ++differing <= 5) {
            std::ostringstream one;
            one << line(Vector<T>{values[i]});
            ADD_FAILURE() << "written " << one.str() << "read back differently";
        }
    }
    EXPECT_EQ(differing, 0U);
}

TEST(LineForm, ReadsBackToTheSameBits) {
    expect_round_trip<double>(20000);
    expect_round_trip<float>(20000);
    expect_round_trip<int>(2000);
    expect_round_trip<long long>(2000);
    expect_round_trip<unsigned long long>(2000);
    expect_round_trip<short>(2000);
    expect_round_trip<unsigned>(2000);
    expect_round_trip<bool>(100);
}

// Long double has no shortest to_chars on every target: its text has all
// the digits that tell it apart.
TEST(LineForm, ReadsLongDoubleBackToTheSameValue) {
    const std::vector<long double> values = {0.1L, 1.0L / 3, -2.5L,
                                             (std::numeric_limits<long double>::max)(),
                                             std::numeric_limits<long double>::denorm_min()};
    std::ostringstream out;
    out << line(make_vector(values));
    std::istringstream in(out.str());
    Vector<long double> read;
    in >> read;
    // Compared by value and not by bytes, since padding in a long double may differ between equal
    // numbers.
    EXPECT_EQ(test_support::elements_of(read), values) << out.str();
}

}  // namespace
