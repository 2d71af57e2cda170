/*
 * Defines the command-line switches, which keep these defaults until the start-up sets them.
 */
#include "core/program_switches.h"

qint16 intEventLevel = 0;
bool blnLogEvents = false;
bool blnDebugMode = false;
double dteAppStart = 0;
