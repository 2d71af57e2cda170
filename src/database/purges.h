#pragma once
// Removal of what has grown old: the expiry of cards and members at start-up,
// their purges, the journal purge of the maintenance window and the purge of
// old visited URLs. Every purge is one transaction; none yields inside it.
//
// A period in months is months x "Number of days in month" days. A period
// outside 0..32767 days (the range of the 16-bit settings it comes from), or
// with a month of fewer than one day, deletes nothing: it is logged and the
// purge is skipped.

#include <QtGlobal>
#include <optional>

namespace modFunctionsDB {

void subCardsMaintenance();
void subClientsMaintenance();
void subCardsPurge();
void subClientsPurge();
// Deletes the events, session rows (and, when asked, income rows) and the
// visited URLs dated before the cut-off. A failing URL purge is logged only:
// the URL table keeps its rows and the rest of the purge stands.
void subDBMaintenance(double cutOff, bool includeIncome);
// True when the purge ran to its end; failures are logged and give false.
bool funDBPurgeURLs(double cutOff, bool silent);
// The purge of the URLs older than "Logged URL time span" months, at shutdown.
std::optional<bool> funDBPurgeURLsAtShutdown();

}  // namespace modFunctionsDB

namespace dbpurge {
// months x days per month when both are sensible and the product fits 16 bits.
std::optional<int> periodDays(qint32 months, qint32 daysPerMonth);
}  // namespace dbpurge
