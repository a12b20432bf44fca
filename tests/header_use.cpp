// Uses every part of the header, for the element types users pick, so that
// strict warnings and static analysers see all of it instantiated.
#include <numeric_vector>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iostream>
#include <numeric>
#include <sstream>
#include <type_traits>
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
    // line() refuses the character types, which >> would read as characters.
    if constexpr (!std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char>)
        std::cout << numeric_vector::line(view);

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
    result = result + (T(6) / listed) * listed;
    // Moves, and the kept storage given back.
    numeric_vector::Vector<T> moved = std::move(result) * T(1);
    result = std::move(moved);
    numeric_vector::release_kept_storage();
    const auto reduced =
        static_cast<T>(result.sum() + dot(result, listed) + (result.min)() + (result.max)());

    // Expressions, every form, and their reductions.
    using numeric_vector::lazy;
    const auto expression = lazy(listed) * T(2) + listed - T(1) * (T(4) - lazy(listed)) / listed;
    numeric_vector::Vector<T> fused = expression + lazy(result) + -lazy(listed * T(1));
    fused = abs(lazy(fused)) + lazy(numeric_vector::Vector<T>(fused));
    fused += lazy(listed) * T(2);
    fused -= lazy(listed);
    fused *= lazy(listed) / listed;
    fused /= lazy(listed) * T(1);
    const auto fusedReduced = static_cast<T>(
        expression.sum() + (expression.min)() + (expression.max)() + dot(expression, listed) +
        dot(listed, expression) + dot(expression, lazy(fused)));

    // valarray's functions: abs, argmin() and argmax() for every T, the rest
    // for floating point.
    using std::abs;
    numeric_vector::Vector<T> functions = abs(listed).apply([](T x) { return T(x + x); });
    int indexes = listed.argmin() + listed.argmax();
    if constexpr (std::is_floating_point_v<T>) {
        using std::sqrt;
        functions = sqrt(functions) + exp(listed) + log(listed) + log10(listed) + sin(listed) +
                    cos(listed) + tan(listed) + asin(listed / T(4)) + acos(listed / T(4)) +
                    atan(listed) + sinh(listed) + cosh(listed) + tanh(listed);
        functions = pow(functions, listed) + pow(functions, T(2)) + pow(T(2), functions);
        functions = atan2(functions, listed) + atan2(functions, T(1)) + atan2(T(1), functions);
        indexes += functions.norm() > T(0) ? 1 : 0;
        indexes += sqrt(lazy(functions) * T(2)).norm() > T(0) ? 1 : 0;
    }
    indexes += functions.argmax();
    // Compared through std::equal_to, as the library compares elements: users'
    // -Wfloat-equal is for their own comparisons, not these.
    const std::equal_to<T> equal;
    const bool right = same && sized && equal(view[0], T(0)) && equal(total, T(1)) &&
                       !equal(reduced, T(0)) && !equal(fusedReduced, T(0)) && indexes > 0;
    return right ? 0 : 1;
}

// Every element type the library takes: each integer width, signed and
// unsigned, and each floating-point type.
int exercise_all() {
    return exercise<signed char>("1 -3") + exercise<unsigned char>("1 7") +
           exercise<short>("1 -3") + exercise<unsigned short>("1 7") + exercise<int>("2 1 2") +
           exercise<unsigned>("1 7") + exercise<long>("1 -9") + exercise<unsigned long>("1 9") +
           exercise<long long>("1 9") + exercise<unsigned long long>("1 9") +
           exercise<float>("1 0.5") + exercise<double>("2 1.5 -2e3") +
           exercise<long double>("1 0.25");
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
