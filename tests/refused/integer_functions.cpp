// Compiled, never run, by compile_failure.cmake: each FORM but `accepted`
// gives an integer vector to a function that takes floating point only, and
// must fail to compile with the header's message.
#include <numeric_vector>

#include <cmath>

int main() {
    using std::sqrt;
    const numeric_vector::Vector<int> integers{3, 4};
    const numeric_vector::Vector<double> reals{3, 4};
    int result = 0;
#if defined(FORM_accepted)
    result = abs(integers)[0] + integers.apply([](int x) { return x + 1; })[0] +
             static_cast<int>(sqrt(reals)[0] + reals.norm());
#elif defined(FORM_sqrt)
    result = sqrt(integers)[0];
#elif defined(FORM_exp)
    result = exp(integers)[0];
#elif defined(FORM_tanh)
    result = tanh(integers)[0];
#elif defined(FORM_pow_vectors)
    result = pow(integers, integers)[0];
#elif defined(FORM_pow_scalar)
    result = pow(integers, 2)[0];
#elif defined(FORM_atan2_scalar_first)
    result = atan2(1, integers)[0];
#elif defined(FORM_norm)
    result = integers.norm();
#elif defined(FORM_apply)
    result = integers.apply([](int x) { return x * 0.5; })[0];
#endif
    return result;
}
