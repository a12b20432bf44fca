// The file of the program whose failed checks throw.

#include <sstream>
#include <string>
#include <vector>

namespace mixed_switches {
struct FailedCheck {
    const char* condition;
};
}  // namespace mixed_switches

// Must precede the library's include to take effect there; the leading :: finds FailedCheck from
// inside any namespace.
#define NUMERIC_VECTOR_ON_CHECK_FAILURE(condition, file, line) \
    throw ::mixed_switches::FailedCheck { condition }

#include <numeric_vector>

#include "mixed_switches.hpp"

namespace {

template <typename Action>
std::string failed_condition_of(Action action) {
    try {
        action();
    } catch (const mixed_switches::FailedCheck& failure) {
        return failure.condition;
    }
    // Reached only when the action returns normally, so a check that did not fire shows up as a
    // wrong text.
    return "(no check failed)";
}

}  // namespace

std::vector<std::string> mixed_switches::failed_checks_in_own_check_file() {
    using numeric_vector::Vector;
    const Vector<int> three{1, 2, 3};
    // Each action runs in its own call, so one throw does not keep the next from running.
    return {failed_condition_of([&three] { (void)three[3]; }),
            failed_condition_of([&three] { (void)(three + Vector<int>{1}); }),
            failed_condition_of([] {
                // Announces two elements but supplies one.
                std::istringstream input("2 1");
                Vector<int> vector;
                input >> vector;
            })};
}
