/*
 * Deletes or expires rows that have grown old: the card and member purges, their expiry at
 * start-up, the journal purge of the maintenance window and the URL purges. A period in months
 * turns into a cut-off day number through periodDays and cutOffBefore. purgeTable deletes the rows
 * dated before that cut-off, each table in a transaction of its own, and yieldToWindow lets the
 * window repaint between tables, only outside a transaction. The account and journal calls run
 * inside guardRaise. The URL purges run inside guardLog, so their failure is logged and returned
 * as false.
 */
#include "database/purges.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/logger.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/session_counts.h"

#include <QApplication>

namespace dbpurge {
std::optional<int> periodDays(qint32 months, qint32 daysPerMonth) {
    // The product is taken in 64 bits so it cannot overflow before the check: 12 months of 30 days
    // give 360 days, while 1200 months of 30 days give 36000, which is above 32767 and is refused.
    const qint64 days = static_cast<qint64>(months) * daysPerMonth;
    // A period of 0 months is accepted as 0 days, which puts the cut-off at the starting moment
    // itself.
    if (months < 0 || daysPerMonth < 1 || days > 32767) return std::nullopt;
    return static_cast<int>(days);
}
}  // namespace dbpurge

namespace {

// The cut-off `months` back from `from`; nothing when the period is refused.
std::optional<double> cutOffBefore(double from, qint32 months, const char* setting) {
    // The intDaysInMonth setting is the month length for every period.
    const auto days = dbpurge::periodDays(months, intDaysInMonth);
    if (!days) {
        modGlobalFunctions::subWriteLog(QStringLiteral("Purge skipped: %1 months of %2 days (\"%3\") is outside the supported range")
                                            .arg(months)
                                            .arg(intDaysInMonth)
                                            .arg(QLatin1String(setting)));
        return std::nullopt;
    }
    // Day numbers count days, so 3 months of 30 days back from day 45000 give a cut-off of 44910.
    return from - *days;
}

// Deletes the rows of the table dated before the cut-off, in one transaction.
void purgeTable(const char* table, const char* dateColumn, double cutOff) {
    sqlite::Transaction transaction(dbMain);
    // Table and column names come only from literals in this file and are pasted into the text;
    // only the cut-off is bound.
    dbMain.run(QStringLiteral("DELETE FROM %1 WHERE %2 < ?").arg(QLatin1String(table), QLatin1String(dateColumn)), cutOff);
    transaction.commit();
}

void purgeAccounts(const TableCursor& cursor, qint32 months, const char* setting) {
    // The open check comes first, so a closed database fails before any period is computed or
    // logged.
    dbdetail::requireOpen(cursor);
    if (const auto cutOff = cutOffBefore(appclock::nowDay(), months, setting))
        purgeTable(cursor.table, "date_expiry", *cutOff);
}

// Expired accounts lose their credit and unlimited play (a missing flag stays).
void expireAccounts(const TableCursor& cursor, qint16 autoPurge, void (*purge)()) {
    dbdetail::requireOpen(cursor);
    // An empty table skips both the auto-purge and the update.
    if (!cursor.hasRows()) return;
    // When auto-purge is 1, the purge runs before the update's transaction opens, in its own
    // guarded call, so the expiry then works on the accounts that remain.
    if (autoPurge == 1) purge();
    sqlite::Transaction transaction(dbMain);
    // The CASE turns any nonzero unlimited_play into 0 and leaves 0 or NULL as it was; every
    // account whose expiry lies before the current moment loses its time credit.
    dbMain.run(QStringLiteral("UPDATE %1 SET unlimited_play = CASE WHEN unlimited_play <> 0 THEN 0 ELSE unlimited_play END, "
                              "time_credit = 0 WHERE date_expiry < ?")
                   .arg(cursor.name()),
               appclock::nowDay());
    transaction.commit();
}

// Lets the window repaint between the purges (never inside a transaction).
void yieldToWindow() {
    // Repainting could re-enter database code, so this must never be called while a transaction is
    // open.
    Q_ASSERT(!dbMain.inTransaction());
    QApplication::processEvents();
}

}  // namespace

namespace modFunctionsDB {

void subCardsPurge() {
    guardRaise(QStringLiteral("modFunctionsDB.subCardsPurgeError"),
               [] { purgeAccounts(rsCards, intCrdPurgeDelta, "Card purge delta"); });
}

void subClientsPurge() {
    guardRaise(QStringLiteral("modFunctionsDB.subClientsPurgeError"),
               [] { purgeAccounts(rsClients, intCliPurgeDelta, "Client purge delta"); });
}

void subCardsMaintenance() {
    guardRaise(QStringLiteral("modFunctionsDB.subCardsMaintenanceError"), [] { expireAccounts(rsCards, intCrdAutoPurge, subCardsPurge); });
}

void subClientsMaintenance() {
    guardRaise(QStringLiteral("modFunctionsDB.subClientsMaintenanceError"),
               [] { expireAccounts(rsClients, intCliAutoPurge, subClientsPurge); });
}

void subDBMaintenance(double cutOff, bool includeIncome) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBMaintenanceError"), [&] {
        dbdetail::requireOpen(rsEvents);
        // The order is events, then income when asked, then sessions; each table is committed on
        // its own, so a later failure leaves the earlier deletes in place.
        purgeTable("events", "date_stamp", cutOff);
        yieldToWindow();
        if (includeIncome) {
            purgeTable("journ_income", "date_stamp", cutOff);
            yieldToWindow();
        }
        purgeTable("journ_sessions", "date_start", cutOff);
        sessioncounts::dropOrphans();
        yieldToWindow();
        // The journals above are purged and committed whatever happens to
        // the visited URLs: a failure of their purge is logged there, and
        // the URL history is kept whole, for a later purge.
        funDBPurgeURLs(cutOff, false);
    });
}

bool funDBPurgeURLs(double cutOff, bool silent) {
    const bool done = guardLog(QStringLiteral("modFunctionsDB.funDBPurgeURLsError"), [&] {
        // The open check sits inside guardLog, so a closed database is logged and returns false
        // instead of raising.
        dbdetail::requireOpen(rsUrls);
        purgeTable("urls", "date_stamp", cutOff);
        return true;
    });
    // When silent, as at shutdown, the window gets no repaint; a failed purge gets none either.
    if (done && !silent) yieldToWindow();
    return done;
}

std::optional<bool> funDBPurgeURLsAtShutdown() {
    return guardLog(QStringLiteral("modFunctionsDB.funDBPurgeURLsAtShutdownError"), []() -> std::optional<bool> {
        // A time span of 0 keeps every URL; nullopt, here and for a refused period, tells the
        // caller that no purge ran.
        if (intLoggedURLTimeSpan == 0) return std::nullopt;
        // The cut-off counts back from appclock::today(), while the account purges count from
        // appclock::nowDay().
        const auto cutOff = cutOffBefore(appclock::today(), intLoggedURLTimeSpan, "Logged URL time span");
        if (!cutOff) return std::nullopt;
        return funDBPurgeURLs(*cutOff, true);
    });
}

}  // namespace modFunctionsDB
