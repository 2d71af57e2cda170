#pragma once
// The café's regular workstations: each told by its workstation name,
// computer name, adapter address and the address it plays from, and earned
// as a customer earns anything at the counter: by a card or member session
// that booked at least kEarningUse of its account's credit on that
// workstation under those names, adapter and address (ten minutes played
// and paid for, not a request; what it booked before it renamed itself, or
// before a resume on another connection, earns nothing). Their card and
// member look-ups go first (server/lookup_throttle.h), and their few
// mistakes that their success soon follows raise no alarm
// (server/lookup_alarm.h), so what makes one must
// cost a peer what it costs a customer, and be the workstation's own: a
// copy of its names and adapter on another address is another workstation.
// - an account makes at most one new regular in kDaysPerAccount days, so
//   that one card (or a handful) yields a handful of regulars, not a crowd;
// - a regular's record is the days on which it booked such a session; when
//   the list is full (kMostKept) a new one takes the place of one whose
//   record is no longer than its own (one day), the one seen least lately
//   first, and of none with a longer record: a regular not seen for
//   kForgottenDays has no record left.
// What is stored of each (settings "Workstations", "Regular Workstations")
// is a digest of its names and adapter, the day it became a regular, the day
// of its last such session, its days, a digest of the account that made it,
// and its address. The list is written only when something that must survive
// a restart changes (a new regular, a regular's first session of a day), with
// the settings that are written at most once a half second
// (regsettings::setSoon): a regular's later sessions write nothing.

#include <QByteArray>
#include <QtGlobal>

class clsWorkstation;

namespace regulars {
inline constexpr int kMostKept = 512;
// Ten minutes of an account's credit, in days.
inline constexpr double kEarningUse = 10.0 / 1440;
inline constexpr int kDaysPerAccount = 7;
inline constexpr int kForgottenDays = 180;

// Its names, adapter and address as one key; empty when it has not
// reported an adapter address and a name, or has no address.
QByteArray identityOf(const clsWorkstation& workstation);
// What the café knows of a workstation: the day it became a regular (0 when
// it is none: the lower, the longer known) and its record in days.
struct Standing {
    double since = 0;
    int days = 0;
};
Standing standingOf(const QByteArray& identity);
// The session the record has just taken (opened, or resumed on another
// connection) earns for the names, adapter and address it has now, from
// the use it has read so far.
void noteTaken(clsWorkstation& workstation);
// The card or member session the workstation holds has booked `used` of its
// account's credit in all (each pass, and its close, say so): what it
// booked under its present names, adapter and address may make them a
// regular's. Names that changed since the last booking earn what was booked
// since it.
void noteBooked(clsWorkstation& workstation, double used);
int count();
// Drops what is held in memory: the next use reads the settings again (a
// restart, in tests).
void forget();
}  // namespace regulars
