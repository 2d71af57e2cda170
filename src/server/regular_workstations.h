#pragma once
// The café's regular workstations: each told by its workstation name,
// computer name and adapter address, and earned as a customer earns
// anything at the counter: by a card or member session that booked at least
// kEarningUse of its account's credit on that workstation (ten minutes
// played and paid for, not a request). Their card and member look-ups go
// first (server/lookup_throttle.h), so what makes one must cost a peer what
// it costs a customer:
// - an account makes at most one new regular in kDaysPerAccount days, so
//   that one card (or a handful) yields a handful of regulars, not a crowd;
// - a regular's record is the days on which it booked such a session; when
//   the list is full (kMostKept) a new one takes the place of one whose
//   record is no longer than its own (one day), the one seen least lately
//   first, and of none with a longer record: a regular not seen for
//   kForgottenDays has no record left.
// What is stored of each (settings "Workstations", "Regular Workstations")
// is a digest of its names and adapter, the day it became a regular, the day
// of its last such session, its days, and a digest of the account that made
// it. The list is written only when something that must survive a restart
// changes (a new regular, a regular's first session of a day), with the
// settings that are written at most once a half second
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

// Its names and adapter as one key; empty when it has not reported an
// adapter address and a name.
QByteArray identityOf(const clsWorkstation& workstation);
// What the café knows of a workstation: the day it became a regular (0 when
// it is none: the lower, the longer known) and its record in days.
struct Standing {
    double since = 0;
    int days = 0;
};
Standing standingOf(const QByteArray& identity);
// The card or member session the workstation holds has booked `used` of its
// account's credit in all (each pass, and its close, say so).
void noteBooked(const clsWorkstation& workstation, double used);
int count();
// Drops what is held in memory: the next use reads the settings again (a
// restart, in tests).
void forget();
}  // namespace regulars
