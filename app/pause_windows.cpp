#include <cstdlib>

#include "demo.hpp"

void pauseConsole() {
    // The result of the command interpreter's pause is of no interest.
    (void)std::system("pause");
}
