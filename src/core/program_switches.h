#pragma once
// The program-wide switches of the command line, set once by the start-up
// before anything is journalled.

#include <QtGlobal>

extern qint16 intEventLevel;  // 10 with -e:a, 5 with -e:v, else 0
extern bool blnLogEvents;     // -l: stored events also go to the log file
extern bool blnDebugMode;     // -d: no window hook; stored events also go to the debug trace

// The local date and time at the start of the program (day number), taken
// first thing by the start-up.
extern double dteAppStart;
