#ifndef NUMERIC_VECTOR_DEMO_HPP
#define NUMERIC_VECTOR_DEMO_HPP

// Reads two int vectors and one double vector from standard input and prints
// them and their sums as labelled lines on standard output.
void runDemo();

#ifndef _WIN32
// Stands in for the Windows "pause" command where there is none: prompts,
// waits for one key and ends the line.
void pauseConsole();
#endif

#endif
