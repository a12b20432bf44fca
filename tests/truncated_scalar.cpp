// Compiled by the tests, not built: each TRUNCATED_CASE must fail to
// compile, with the message that says why; case 0 must compile.

#include <cmath>
#include <utility>

#include <numeric_vector>

using numeric_vector::Vector;

int main() {
    Vector<int> vi{3, 4};
    Vector<double> vd{3, 4};
    Vector<float> vf{3, 4};
#if TRUNCATED_CASE == 0
    // Integer scalars with floating-point vectors, and a double with float.
    Vector<double> sums = vd * 2 + 1;
    Vector<float> halves = vf * 0.5 - 2 / vf;
    vd *= 2;
    vf /= 0.5;
    Vector<long long> wide{1, 2};
    wide = wide * 3 + 'a';
    // And so do expressions.
    Vector<double> lazily = numeric_vector::lazy(vd) * 2 + 1;
    Vector<int> integers = 3 - numeric_vector::lazy(vi) / 2;
    return static_cast<int>(sums.sum() + halves.sum() + vd.sum() + vf.sum() + lazily.sum() +
                            integers.sum()) == 0;
#elif TRUNCATED_CASE == 1
    (void)(vi * 2.5);
#elif TRUNCATED_CASE == 2
    (void)(vi / std::sqrt(dot(vi, vi)));
#elif TRUNCATED_CASE == 3
    (void)(0.5f + std::move(vi));
#elif TRUNCATED_CASE == 4
    vi -= 0.5;
#elif TRUNCATED_CASE == 5
    const Vector<unsigned char> bytes{1, 2};
    (void)(bytes - 1.0L);
#elif TRUNCATED_CASE == 6
    (void)(numeric_vector::lazy(vi) * 2.5);
#elif TRUNCATED_CASE == 7
    (void)(0.5 + (numeric_vector::lazy(vi) - vi));
#elif TRUNCATED_CASE == 8
    vi += numeric_vector::lazy(vi) / 2.0;
#endif
    return 0;
}
