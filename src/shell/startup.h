#pragma once

namespace modFunctions {
// The program's entry procedure: reads the command line, starts the program
// in its order and runs the event loop; returns the process exit code.
int Main(int argc, char* argv[]);
}
