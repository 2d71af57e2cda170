#pragma once

#include <QtGlobal>

// Set once from the command line before anything is journalled.
extern qint16 intEventLevel;  // 10 with -e:a, 5 with -e:v, else 0
extern bool blnLogEvents;     // -l: stored events also go to the log file
extern bool blnDebugMode;     // -d

namespace modFunctions {
// The program's entry procedure: reads the command line, starts the program
// in its order and runs the event loop; returns the process exit code.
int Main(int argc, char* argv[]);
}
