#pragma once
// The count of a card or member session as its workstation's record holds
// it: what its workstation counts from, the time it could not count down
// since (still time), the sales handed to it, and how a reported credit is
// read against all that (docs/sessions.md, "The count of a session"). Only
// the record changes here; server/session_booking.h books and stores it.

#include "database/session_counts.h"

#include <optional>

class clsWorkstation;

namespace sessioncount {

// The workstation cannot count down now: the state it reported for the
// session is none of 5, 6 and 7 (its request's state is the one before the
// session: it counts from "SessionOK"), or its count is at 0 with nothing
// handed to it.
bool still(const clsWorkstation& workstation);
// The time it could count since its count was taken.
double passed(const clsSessionCount& count, double now);
// What a reading may still take, since the record took the session: the
// time since at the fastest rate, 1 % and the report slack, less the use
// read since. The workstations are sent the café's ratios ("Off peak
// ratio", "Disconnected/connected", 0 to 200 %) and may count pre-paid
// credit by them: each stretch between two counts counts at the largest
// above 100 % in force at any moment of it, up to `now` (a report read as
// of the moment it came is held to no ratio saved after it;
// ratesinforce::fastestBetween).
double allowance(const clsSessionCount& count, double now);

// The record takes a session whose workstation counts from `credit`, now.
void take(clsWorkstation& workstation, double credit, double now);
// The count as stored, resumed on the record that `take` prepared (from the
// account as it stands, for a session whose count is not taken): on the next
// link when it comes on `anotherConnection`; a still stretch the stored
// count shows going on ends at `rowEnd` (the program stopped without closing
// the session) unless the workstation has nothing to count; on the same
// connection, `before` is the count the record held.
void resume(clsWorkstation& workstation, const sessioncounts::Stored* stored, bool anotherConnection,
            std::optional<double> rowEnd, const clsSessionCount* before, double now);

// A count that replaces one not taken: `credit` as of `from`, a moment
// before now, so that what the workstation played since may be read.
void countFrom(clsWorkstation& workstation, double credit, double from, double now);
// The state, the count or what is handed changed: a still stretch begins or
// ends (`byReport`: a state report began it).
void settle(clsWorkstation& workstation, double now, bool byReport = false);
// A credit the workstation reported while its session runs; false when it
// reads as the count already taken (nothing changes).
bool read(clsWorkstation& workstation, double reported, double now);
// A sale handed now (its row, income row and time), as the count holds it:
// on its link, against the count as it stands.
clsSessionCount::Sale handing(const clsSessionCount& count, qint64 row, qint32 income, double time);
// A sale handed to the session (its row, income row and time).
void hand(clsWorkstation& workstation, qint64 row, qint32 income, double time);
// The server closes the session while its workstation may go on: a stretch
// it sees by the states ends (one of a count at 0 with nothing handed goes
// on: that workstation has nothing to count, seen or not).
void closeByServer(clsWorkstation& workstation, double now);
// Its workstation ends the session while paused: what it counted before the
// pause (its paused reports are not read), when the pause and the count were
// both seen on this connection.
void countToThePause(clsWorkstation& workstation, double now);

}  // namespace sessioncount
