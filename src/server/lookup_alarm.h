#pragma once
// The operator's alarm of guessed cards and passwords (server/lookup_throttle.h
// feeds it). It is raised by a look-up that has to wait, by
// kFailuresPerMinute failures in the café's last minute, or by
// kFailuresPerTenMinutes in its last ten (an attack paced under the café's
// bound waits for nothing, and one slower than kFailuresPerMinute would find
// a usable card unseen within hours), whoever failed, but for the failures
// spread thin over the café's own workstations' mistakes: an address whose
// every failure in the last kQuietMs was a regular's at that address
// (server/regular_workstations.h) that a success of that same workstation
// followed within kSparedWithinMs (a customer's mistyped card, typed again
// right), and no more than kFewFailures of them, is a busy café's customers
// mistyping, and counts for nothing, neither to raise the alarm, nor to keep
// it up, nor in its figures. Past them, or with one failure that is not so,
// every failure of the address counts. A regular's failure is judged once
// its workstation succeeds, or kSparedWithinMs after it came (then it
// counts, from that moment): a guess is not followed by a success, and
// regulars guessing a few each were once never told. An honest café's
// busiest ten minutes stay below kFailuresPerTenMinutes
// (docs/link/lookups.md). While it is up:
// - a notice that stays in view (clsStatusBarMessage::StaysInView, key
//   "LOOKUP_GUESSES"), brought up to date every kRefreshMs: first the failed
//   look-ups of the last minute and from how many addresses (so that a
//   status bar that cuts it keeps them), then the address that failed most
//   in the last kQuietMs when it failed more than a customer who mistypes
//   does (past kTrustedFailures, its regular identities' failures counted
//   with its others': a spread attack's addresses fail once each, a
//   customer who mistyped twice is no attacker, and the address of a
//   peer's regular identities is its source). Once no look-up has
//   failed for a minute: the most that failed in a minute while it was up,
//   from how many addresses, and when they stopped;
// - one of the program's own log lines half a minute after it is raised,
//   then each minute that had failures (the last minute's failures, the last
//   kQuietMs's, and the addresses past kTrustedFailures in those that failed
//   most, by name, the most first), and one when they stopped.
// Both go after kQuietMs with no failure that counts and no look-up waiting.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace lookupalarm {
inline constexpr int kFailuresPerMinute = 20;
inline constexpr int kFailuresPerTenMinutes = 100;
// An address's failures in the last kQuietMs, all of them a regular's at
// that address followed by its success, that are spread thin.
inline constexpr int kFewFailures = 6;
// How soon a regular's success spares its failure before it.
inline constexpr qint64 kSparedWithinMs = 60000;
inline constexpr qint64 kRefreshMs = 10000;
// Addresses named in the minute's log line.
inline constexpr int kNamedInLine = 5;

// A look-up from `address` failed at `at`; `regular`: the names, adapter
// and address of the regular of the café at that address whose look-up it
// was (empty for any other workstation).
void failed(qint64 at, const QString& address, const QByteArray& regular);
// A look-up of the workstation `workstation` (its names, adapter and
// address) succeeded at `at`.
void succeeded(qint64 at, const QByteArray& workstation);
// Whether a regular's failure waits for its workstation's success (a
// success need not be told otherwise).
bool awaitsSuccess();
// A look-up had to wait at `at`.
void waited(qint64 at);
// Brings the notice up to date and writes the line when due; `waiting`:
// look-ups still wait (the attack goes on).
void tick(qint64 now, bool waiting);
// When tick() is next due, or -1 while no alarm is up and no failure waits.
qint64 dueAt();
// Failures kept for the operator (the last kQuietMs's, and those that wait).
int failuresKept();
void reset();
}  // namespace lookupalarm
