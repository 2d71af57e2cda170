#pragma once
// The half-second write-back of every running session: the workstations'
// reported figures into the session rows, the remaining credit into the card
// and member rows, the amount due and billed time into the post-paid income
// rows; and the end of the sessions that workstations report over.

#include <QString>
#include <optional>

class clsWorkstation;

namespace modFunctionsDB {
// One pass over colWorkstations in one transaction; the sessions it ends are
// reset and their lock-down re-applied after the commit. A database failure
// rolls the pass back and raises error 4646.
void subUpdateSessions();
}  // namespace modFunctionsDB

namespace sessionwriteback {
// Billed time of a post-paid session in day fractions, with the ratios of
// "Time ratios".
double billedTime(double connected, double connectedOffPeak, double disconnected);

// The open journal row of the session a record holds, as its close needs it.
struct HeldRow {
    // The session ran: its workstation reported it running, or a pass wrote
    // it running (on this connection, an earlier one or in an earlier run).
    bool ran = false;
    qint16 type = 0;
    qint32 card = 0;
    QString login;
};
// Empty when no row has the record's SessionID (none held, or the row is gone).
std::optional<HeldRow> heldRow(const clsWorkstation& workstation);

// What the workstation reported last for a session that ran, written as a
// pass would before the close: the names and times into the row; for a
// card or member session that no pass has written yet, the credit into the
// row's account; for a post-paid row the amount due and billed time into its
// income row unless it was settled at the counter. The report that ends a
// session often carries its final figures, after the last pass, or before
// any pass saw the session at all. The credit a pass has written is not
// written again: the account keeps what that pass wrote.
void writeLastReport(const clsWorkstation& workstation, const HeldRow& row);

// Ends the record's open session in the caller's transaction: the row is
// closed (sessionengine::closeSessionRow), then the account's credit is
// cleared when a keep-credit constant says so. A session that never ran
// stays open unless `evenIfNeverRan`. True when closed.
bool endSessionRow(clsWorkstation& workstation, bool evenIfNeverRan);
}  // namespace sessionwriteback
