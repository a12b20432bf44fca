#ifndef NUMERIC_VECTOR_DEMO_HPP
#define NUMERIC_VECTOR_DEMO_HPP

// Reads two int vectors and one double vector from standard input and prints
// them and their sums as labelled lines on standard output.
void runDemo();

// Hands "pause" to the command interpreter on Windows. Elsewhere no command
// interpreter has a "pause", and system("pause") would run whatever program
// of that name comes first on the PATH, so a stand-in prompts, waits for one
// key and ends the line.
void pauseConsole();

#endif
