#pragma once
// The half-second write-back of every running session: the workstations'
// reported figures into the session rows, the remaining credit into the card
// and member rows, the amount due and billed time into the post-paid income
// rows; and the end of the sessions that workstations report over.

#include <QtGlobal>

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

// The times the workstation reported last into the session row, and for a
// post-paid row (`rowType` 1) the amount due and billed time into its income
// row unless it was settled at the counter. The close writes them once more:
// the final figures come with the report that ends the session, after the
// last pass. No credit: the account keeps what the last pass wrote.
void writeFinalFigures(const clsWorkstation& workstation, qint16 rowType);

// Ends the record's open session in the caller's transaction: the account's
// credit is cleared when a keep-credit constant says so, then the row is
// closed (sessionengine::closeSessionRow). A session whose workstation never
// reported it running stays open unless `evenIfNeverRan`. True when closed.
bool endSessionRow(clsWorkstation& workstation, bool evenIfNeverRan);
}  // namespace sessionwriteback
