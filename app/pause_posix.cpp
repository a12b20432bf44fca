/*
 * Prompts and reads one character from standard input; a terminal is switched to silent,
 * unbuffered input for that read, then gets its saved settings back.
 */
#include "demo.hpp"

#include <iostream>

#include <termios.h>
#include <unistd.h>

void pauseConsole() {
    std::cout << "Press any key to continue . . . " << std::flush;
    // At a terminal one key is enough, without waiting for Enter.
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        // A read blocks until one byte arrives, with no timeout.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    std::cin.get();
    if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::cout << std::endl;
}
