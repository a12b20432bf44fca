#include <cstdlib>

#include "demo.hpp"

int main() {
    runDemo();
#ifdef _WIN32
    // The result of the command interpreter's pause is of no interest.
    (void)std::system("pause");
#else
    // Elsewhere no command interpreter has a "pause", and system("pause")
    // would run whatever program of that name comes first on the PATH.
    pauseConsole();
#endif
    return 0;
}
