#pragma once
// The café's regular workstations: those that have opened a session with a
// usable card or a member's right password, each told by its workstation
// name, computer name and adapter address. Their card and member look-ups
// go first (server/lookup_throttle.h). Only such a session adds one, so a
// peer cannot fill the list with names of its own; it holds at most
// kMostKept, the one whose last session is oldest giving its place, and is
// written to the settings ("Workstations", "Regular Workstations") as it
// changes, so that a restart, even after a crash, keeps it. What is stored of a workstation is a digest of its names and
// adapter, with the day it first opened a session and the day of its last.

#include <QByteArray>
#include <QtGlobal>

class clsWorkstation;

namespace regulars {
inline constexpr int kMostKept = 512;

// Its names and adapter as one key; empty when it has not reported an
// adapter address and a name.
QByteArray identityOf(const clsWorkstation& workstation);
// The day it first opened such a session, or 0 when the café does not know
// it: the lower, the longer known.
double knownSince(const QByteArray& identity);
// It opened a session with a usable card or a member's right password.
void noteSessionOpened(const clsWorkstation& workstation);
int count();
// Drops what is held in memory: the next use reads the settings again (a
// restart, in tests).
void forget();
}  // namespace regulars
