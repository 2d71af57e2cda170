#pragma once
// The real program run on this computer only (the crash test, the soak): the
// machine hive of a new installation that listens on 127.0.0.1, and the key
// the program gave its database.

#include <QString>

// A TCP port free on 127.0.0.1 at the moment of asking.
quint16 freeLoopbackPort();

// Whether the process `pid` holds the socket listening on 127.0.0.1:`port`
// (Linux's /proc). A port handed to the program is free only when asked:
// while the program starts, another process may take it (tests run side by
// side bind port 0 and connect), and a probe would then reach that one.
bool listensOn(qint64 pid, quint16 port);

// Writes into the machine hive of the current XDG_DATA_HOME: TCP `port` on
// the loopback adapter (the listener binds 127.0.0.1 only), no discovery
// socket, no Internet connection test, no first-run wizard; with `places`,
// that many workstation places (at most 150, the program's own limit).
void keepTheProgramOnLoopback(quint16 port, int places = 0);

// The key the program generated for its database on its first start, read
// anew from the hive the program rewrote.
QString databaseKey();
