/*
 * Runs the demo, then pauses before the process ends with status 0.
 */
#include "demo.hpp"

int main() {
    runDemo();
    pauseConsole();
    return 0;
}
