/*
 * Drives a fixed console dialogue in which later sums reuse earlier results: `c` feeds both `b +
 * c` and `d`, so the statements cannot be reordered freely. The double vector `x` then goes
 * through the same cycle of read, echo and add.
 */
#include "demo.hpp"

#include <iomanip>
#include <iostream>

#include <numeric_vector>

using numeric_vector::Vector;

void runDemo() {
    Vector<int> a;
    Vector<int> b;
    Vector<int> c;
    // As wide as the longest label, "d = a + b + c: "; setw lasts for one item, so each line sets
    // it again.
    const int labelWidth = 15;

    std::cout << "Input vector a\n";
    std::cin >> a;
    std::cout << "Input vector b\n";
    std::cin >> b;
    std::cout << std::setw(labelWidth) << "Vector a: " << a << std::endl;
    std::cout << std::setw(labelWidth) << "Vector b: " << b << std::endl;

    c = a + b;
    std::cout << std::setw(labelWidth) << "c = a + b: " << c << std::endl;
    // Each sum exists before any part of its line is written.
    const Vector<int> bPlusC = b + c;
    std::cout << std::setw(labelWidth) << "b + c: " << bPlusC << std::endl;

    Vector<int> d = a + c;
    std::cout << std::setw(labelWidth) << "d = a + c: " << d << std::endl;
    // `c` already contains a + b, so elements 1 and 2 give 4 before this line and 6 after it.
    d += b;
    std::cout << std::setw(labelWidth) << "d = a + b + c: " << d << std::endl;

    Vector<double> x;
    std::cout << "Input vector x\n";
    std::cin >> x;
    std::cout << std::setw(labelWidth) << "Vector x: " << x << std::endl;
    const Vector<double> xPlusX = x + x;
    std::cout << std::setw(labelWidth) << "Vector x + x: " << xPlusX << std::endl;
}
