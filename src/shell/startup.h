#pragma once
// The program's start: the start-up in its fixed order (it sets the switches
// of core/program_switches.h) and the event loop.

#include <QStringList>
#include <QtGlobal>

namespace modFunctions {
// The program's entry procedure: starts the program in its order and runs
// the event loop; returns the process exit code.
int Main(int argc, char* argv[]);
// The first step of the start-up: data folder, single-instance check,
// settings, database and its maintenance, the start-up notices. Raises
// error 4646 when a step fails.
void funInitApp();
}  // namespace modFunctions

namespace startup {
// The start-up of Main up to the armed listener (everything but the event
// loop); `arguments` are those after the program name. False when a step
// failed (reported with message 44); the program then ends.
bool run(const QStringList& arguments);
// The application title: text 10000, read again once the settings (and so
// the language pack) are known.
QString applicationTitle();
// Connects the hooks that the lower layers call up through: the platform's
// log entries, and the database layer's and the link's calls into the shell
// (shutdown, closing the main window, the tray menu's state).
void installHooks();
// Loads the main window (without showing it) when it is not loaded yet.
void loadMainWindow();
}  // namespace startup
