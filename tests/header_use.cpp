// Uses every part of the header, for the element types users pick, so that
// strict warnings and static analysers see all of it instantiated.
#include <numeric_vector>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <numeric>
#include <sstream>
#include <utility>
#if __cplusplus >= 202002L
#include <ranges>
#endif

namespace {

template <typename T>
int exercise(const char* line) {
    std::istringstream input(line);
    numeric_vector::Vector<T> vector;
    input >> vector;
    numeric_vector::Vector<T> copy = vector;
    copy += vector;
    numeric_vector::Vector<T> sum;
    sum = copy + vector;
    sum.append(T(1));
    sum.allocate(sum.length());
    const numeric_vector::Vector<T>& view = sum;
    std::cout << view << '\n';

    numeric_vector::Vector<T> listed{T(3), T(1), T(2)};
    std::sort(listed.begin(), listed.end());
#if __cplusplus >= 202002L
    static_assert(std::ranges::contiguous_range<numeric_vector::Vector<T>>);
    static_assert(std::ranges::contiguous_range<const numeric_vector::Vector<T>>);
    std::ranges::sort(listed);
#endif
    const T total = std::accumulate(view.cbegin(), view.cend(), T(0)) + *listed.data();
    const bool same = listed == numeric_vector::Vector<T>{T(1), T(2), T(3)} && listed != view;
    const bool sized = !view.empty() && view.size() == static_cast<std::size_t>(view.length());

    // The arithmetic, every form: listed is {1, 2, 3}.
    numeric_vector::Vector<T> result = (listed - listed * T(0)) + listed * listed / listed;
    result -= listed;
    result *= listed;
    result /= listed;
    result += T(2);
    result -= T(1);
    result *= T(3);
    result /= T(3);
    result = -(T(1) + result - T(1)) * T(2) / T(1) + (T(8) - T(2) * listed) / listed;
    // Moves, and the kept storage given back.
    numeric_vector::Vector<T> moved = std::move(result) * T(1);
    result = std::move(moved);
    numeric_vector::release_kept_storage();
    const auto reduced =
        static_cast<T>(result.sum() + dot(result, listed) + (result.min)() + (result.max)());
    return same && sized && view[0] == T(0) && total == T(1) && reduced != T(0) ? 0 : 1;
}

int exercise_all() {
    return exercise<int>("2 1 2") + exercise<double>("2 1.5 -2e3") + exercise<float>("1 0.5") +
           exercise<long long>("1 9") + exercise<short>("1 -3") + exercise<unsigned>("1 7");
}

}  // namespace

int main() {
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS)
    try {
        return exercise_all();
    } catch (...) {
        return 2;
    }
#else
    return exercise_all();
#endif
}
