// A program whose failed-check handler only reports and returns: the process
// must end all the same, before anything after the failed check runs.

#include <csignal>
#include <cstdio>
#include <string>

namespace {

// Returning normally hands control back to the check that failed. The death test matches this
// output's prefix, condition and " at ", so a change of format here has to be made there too.
void report_and_return(const char* condition, const char* file, int line) {
    (void)std::fprintf(stderr, "returning handler: %s at %s:%d\n", condition, file, line);
    (void)std::fflush(stderr);
}

}  // namespace

// Has to come before test_support.hpp, which brings in the vector's header, and after
// report_and_return, so that the checks find both.
#define NUMERIC_VECTOR_ON_CHECK_FAILURE(condition, file, line) \
    report_and_return(condition, file, line)

#include <gtest/gtest.h>

#include "test_support.hpp"

using numeric_vector::Vector;
using test_support::make_vector;
using test_support::read_line;

namespace {

// Written only should the program go on past the failed check.
constexpr const char* after_check = "went on after the failed check";

struct FailingCheck {
    const char* what;
    // Matched as text against what the handler receives, so it must repeat the check's expression
    // exactly, spacing and variable names included.
    const char* condition;
    void (*action)();
};

const FailingCheck failing_checks[] = {
    {"index written", "0 <= index && index < count",
     [] {
         Vector<int> vector = make_vector<int>({1, 2, 3});
         // With three elements the valid indexes are 0 to 2, so 3 is the first one past the end.
         vector[3] = 1;
     }},
    {"index read", "0 <= index && index < count",
     [] {
         const Vector<int> vector;
         (void)vector[-1];
     }},
    {"sum", "lhsVector.length() == rhsVector.length()",
     [] {
         (void)(make_vector<int>({1, 2, 3}) + make_vector<int>({1, 2}));
     }},
    {"in-place sum", "length() == vector.length()",
     [] {
         Vector<double> target = make_vector<double>({1.0});
         target += make_vector<double>({1.0, 2.0});
     }},
    {"difference", "lhsVector.length() == rhsVector.length()",
     [] { (void)(make_vector<double>({1.0}) - make_vector<double>({})); }},
    {"in-place quotient", "divisor != 0",
     [] {
         Vector<int> vector = make_vector<int>({1, 2});
         // The zero is the second divisor, so a check of the first element alone would miss it.
         vector /= make_vector<int>({1, 0});
     }},
    {"quotient by a scalar", "divisor != 0", [] { (void)(make_vector<int>({1}) / 0); }},
    {"max of nothing", "0 < count", [] { (void)(Vector<int>().max)(); }},
    {"reader size", "size == vector.length()", [] { (void)read_line<int>("3 1 2"); }},
    {"allocate(-1)", "0 <= n",
     [] {
         Vector<int> vector;
         vector.allocate(-1);
     }},
    {"append beyond the storage", "count < capacity",
     [] {
         Vector<int> vector;
         vector.allocate(2);
         vector.append(1);
         vector.append(2);
         // Two appends have filled the storage, so this one finds 2 < 2 false.
         vector.append(3);
     }},
};

#ifdef _WIN32
// The Windows runtime's abort ends the process with status 3.
const auto aborted = testing::ExitedWithCode(3);
#else
const auto aborted = testing::KilledBySignal(SIGABRT);
#endif

TEST(ReturningHandlerDeathTest, ProcessAbortsAfterTheHandlerReturns) {
    for (const FailingCheck& check : failing_checks) {
        // The closing " at " pins the condition's end: "0 < count at " cannot match a longer
        // condition that merely starts the same way.
        const std::string report = std::string("returning handler: ") + check.condition + " at ";
        // The statement runs in a child process, so each abort leaves this loop free to try the
        // next entry.
        EXPECT_EXIT(
            {
                check.action();
                (void)std::fprintf(stderr, "%s\n", after_check);
            },
            aborted,
            testing::AllOf(testing::HasSubstr(report), testing::HasSubstr("numeric_vector:"),
                           testing::Not(testing::HasSubstr(after_check))))
            << check.what;
    }
}

}  // namespace
