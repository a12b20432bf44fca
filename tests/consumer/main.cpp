#include <sstream>

#include <numeric_vector>

int main() {
    std::istringstream input("3 1 2 3");
    numeric_vector::Vector<int> vector;
    input >> vector;
    std::ostringstream output;
    output << vector + vector;
    return output.str() == "2 4 6 " ? 0 : 1;
}
