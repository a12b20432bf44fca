#include <sstream>
#include <string>

#include <numeric_vector>

// The version that the package's CMake config or pkg-config file states,
// where the build passes it: it must be the installed header's.
#ifdef PACKAGE_VERSION
const char* const packageVersion = PACKAGE_VERSION;
#else
const char* const packageVersion = nullptr;
#endif

int main() {
    const std::string headerVersion = std::to_string(NUMERIC_VECTOR_VERSION_MAJOR) + "." +
                                      std::to_string(NUMERIC_VECTOR_VERSION_MINOR) + "." +
                                      std::to_string(NUMERIC_VECTOR_VERSION_PATCH);
    if (packageVersion != nullptr && headerVersion != packageVersion) return 2;

    std::istringstream input("3 1 2 3");
    numeric_vector::Vector<int> vector;
    input >> vector;
    std::ostringstream output;
    output << vector + vector;
    return output.str() == "2 4 6 " ? 0 : 1;
}
