// Expiry at start-up and the purges of accounts, journals and visited URLs.
#include "core/app_error.h"
#include "core/clock.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/printers.h"
#include "database/purges.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {
// kNow is a fixed clock moment; SetUp hands it to appclock before anything reads the day, so every
// age like now - 31 below is a whole number of days from the same instant in each run.
const QDateTime kNow(QDate(2024, 3, 15), QTime(12, 0));

// Each test gets its own TempEnv and database. SetUp fixes the clock first, then reads now from
// it, then opens the database. A failed open stops the test there.
struct Purges : ::testing::Test {
    TempEnv env;
    TestDatabase db{env};
    // now is the day number of kNow, taken from appclock::nowDay() after setNow. It is the base
    // for every expiry date these tests insert.
    double now = 0;
    void SetUp() override {
        appclock::setNow(kNow);
        now = appclock::nowDay();
        ASSERT_TRUE(db.open());
    }
    // Inserts a card with 0.5 of time credit and the given expiry. Passing QVariant() binds NULL,
    // so card(4, QVariant()) has no expiry at all. unlimited defaults to -1, the engine's yes
    // value, as cards() prints it.
    void card(int id, const QVariant& expiry, const QVariant& unlimited = -1) {
        dbMain.run(QStringLiteral("INSERT INTO cards (ID, date_expiry, time_credit, unlimited_play) VALUES (?, ?, 0.5, ?)"), id, expiry,
                   unlimited);
    }
    // Renders every card as ID:time_credit:unlimited_play in ID order, joined by spaces, with NULL
    // shown as null. One string comparison then checks which rows survived and what each holds.
    QString cards() {
        return dbMain
            .scalar(QStringLiteral("SELECT group_concat(ID || ':' || time_credit || ':' || ifnull(unlimited_play, 'null'), ' ') "
                                   "FROM (SELECT * FROM cards ORDER BY ID)"))
            .toString();
    }
    // The table name is spliced into the SQL with arg(). It is only called here with literal table
    // names.
    int count(const char* table) { return dbMain.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(); }
};
}  // namespace

// Card 1 expired 31 days ago and is deleted. Card 2 expired 29 days ago and has its credit zeroed
// and unlimited play cleared to 0. Card 3 expires tomorrow and card 4 has no expiry, so both keep
// 0.5 and -1. Card 5 is zeroed but its NULL unlimited_play stays NULL.
TEST_F(Purges, StartUpZeroesExpiredCardsAndDeletesThoseExpiredAMonthAgo) {
    card(1, now - 31);
    card(2, now - 29);
    card(3, now + 1);
    card(4, QVariant());
    card(5, now - 29, QVariant());
    modFunctionsDB::subCardsMaintenance();
    EXPECT_EQ(cards(), QStringLiteral("2:0.0:0 3:0.5:-1 4:0.5:-1 5:0.0:null"));

    // Members follow the same rules with their own settings.
    dbMain.run(QStringLiteral("INSERT INTO clients (login, date_expiry, time_credit, unlimited_play) VALUES ('old', ?, 1, -1), ('new', ?, 1, -1)"),
               now - 40, now - 1);
    // Member 'old' expired 40 days ago and is deleted. 'new' expired a day ago and is kept with
    // credit 0.0 and unlimited 0, which group_concat joins into new0.00.
    modFunctionsDB::subClientsMaintenance();
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT group_concat(login || time_credit || unlimited_play) FROM clients")).toString(),
              QStringLiteral("new0.00"));
}

// The cards are aged 1, 61, 63 and 3000 days. With 31 x 2 = 62 days, only 63 and 3000 are older,
// so 1 and 61 stay. With 30 x 0 = 0 days, even the 1-day card goes. 1000 x 40 = 40000 does not fit
// a qint16, whose top is 32767. Like -30 x 1, it deletes nothing.
TEST_F(Purges, ThePurgePeriodIsMonthsOfTheSetDaysAndAWrappedPeriodDeletesNothing) {
    const struct {
        qint16 days;
        qint16 delta;
        const char* kept;
    } cases[] = {{31, 2, "1,61"}, {30, 0, ""}, {1000, 40, "1,61,63,3000"}, {-30, 1, "1,61,63,3000"}};
    // Every case starts from an empty table and re-inserts the four cards with ID equal to their
    // age in days, so the kept IDs read directly as ages.
    for (const auto& c : cases) {
        dbMain.run(QStringLiteral("DELETE FROM cards"));
        for (const int ago : {1, 61, 63, 3000}) card(ago, now - ago);
        // intDaysInMonth and intCrdPurgeDelta are the globals subCardsPurge reads. They are set
        // before each call.
        intDaysInMonth = c.days;
        intCrdPurgeDelta = c.delta;
        modFunctionsDB::subCardsPurge();
        // group_concat over no rows gives NULL, so ifnull turns the 30 x 0 case into an empty
        // string. The streamed days x delta names the failing case.
        EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT ifnull(group_concat(ID), '') FROM (SELECT ID FROM cards ORDER BY ID)")).toString(),
                  QString::fromLatin1(c.kept))
            << c.days << " x " << c.delta;
    }
    // At least one of the cases that deletes nothing writes Purge skipped to the log.
    EXPECT_TRUE(env.logText().contains(QStringLiteral("Purge skipped")));
}

// Each table gets rows one day before, at, and one day after a cut-off 180 days back. Events,
// sessions and URLs lose only the row older than the cut-off. Income rows stay while the second
// argument is false; with true, their oldest row goes too.
TEST_F(Purges, TheJournalPurgeDeletesWhatIsOlderThanTheCutOff) {
    const double cutOff = appclock::today() - 180;
    for (const double stamp : {cutOff - 1, cutOff, cutOff + 1}) {
        dbMain.run(QStringLiteral("INSERT INTO events (date_stamp) VALUES (?)"), stamp);
        dbMain.run(QStringLiteral("INSERT INTO journ_income (date_stamp) VALUES (?)"), stamp);
        dbMain.run(QStringLiteral("INSERT INTO journ_sessions (date_start) VALUES (?)"), stamp);
        dbMain.run(QStringLiteral("INSERT INTO urls (date_stamp, workstation_name, url) VALUES (?, 'W', 'u')"), stamp);
    }
    modFunctionsDB::subDBMaintenance(cutOff, false);
    EXPECT_EQ(count("events"), 2);
    EXPECT_EQ(count("journ_income"), 3);
    EXPECT_EQ(count("journ_sessions"), 2);
    EXPECT_EQ(count("urls"), 2);  // the one stamped at the cut-off stays
    modFunctionsDB::subDBMaintenance(cutOff, true);
    EXPECT_EQ(count("journ_income"), 2);
}

// The counts of the purged session rows and the pending sales of purged
// income rows go with them; those of the rows kept stay as they were.
TEST_F(Purges, TheJournalPurgeTakesTheCountsAndSalesOfThePurgedRowsWithIt) {
    // Session 1 and income 10 fall before the cut-off; session 2 and income 11 fall after it. Each
    // session gets one count row and a sale for each income row, four sales in all.
    const double cutOff = appclock::today() - 180;
    dbMain.run(QStringLiteral("INSERT INTO journ_sessions (ID, date_start, type, card_id) VALUES (1, ?, 2, 7), (2, ?, 2, 7)"),
               cutOff - 1, cutOff + 1);
    dbMain.run(QStringLiteral("INSERT INTO journ_income (ID, date_stamp, Type, card_id) VALUES (10, ?, 2, 7), (11, ?, 2, 7)"),
               cutOff - 1, cutOff + 1);
    for (const int session : {1, 2}) {
        dbMain.run(QStringLiteral("INSERT INTO session_counts (session_id, count, counted_at) VALUES (?, 0.5, ?)"), session,
                   cutOff);
        for (const int income : {10, 11})
            dbMain.run(QStringLiteral("INSERT INTO session_sales (session_id, income_id, time_sold) VALUES (?, ?, 0.04)"),
                       session, income);
    }
    // Renders the session ids of session_counts, then a slash, then session:income pairs of
    // session_sales in order. Only one count row is left at each check, so that list needs no
    // ORDER BY.
    const auto rows = [] {
        return dbMain
            .scalar(QStringLiteral("SELECT (SELECT group_concat(session_id) FROM session_counts) || '/' || "
                                   "(SELECT group_concat(session_id || ':' || income_id) FROM "
                                   "(SELECT * FROM session_sales ORDER BY session_id, income_id))"))
            .toString();
    };
    // Session 1 is purged, so its count row and both of its sales go with it.
    modFunctionsDB::subDBMaintenance(cutOff, false);
    EXPECT_EQ(rows(), QStringLiteral("2/2:10,2:11"));
    // With income purged too, income 10 goes, and with it session 2's sale of that income.
    modFunctionsDB::subDBMaintenance(cutOff, true);
    EXPECT_EQ(rows(), QStringLiteral("2/2:11"));
}

// The trigger aborts only the deletion of the URL stamped 2, but the one stamped 1 stays as well.
// The event is still deleted, no exception escapes, rsUrls is left open, and the error is logged
// under the URL purge's own source only.
TEST_F(Purges, AFailingUrlPurgeKeepsTheUrlHistoryIsLoggedAndThePurgeFinishes) {
    dbMain.run(QStringLiteral("INSERT INTO events (date_stamp) VALUES (1)"));
    dbMain.run(QStringLiteral("INSERT INTO urls (date_stamp, workstation_name, url) VALUES (1, 'W', 'u'), (2, 'W', 'v')"));
    dbMain.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON urls WHEN old.date_stamp = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_NO_THROW(modFunctionsDB::subDBMaintenance(appclock::today(), false));
    EXPECT_EQ(count("events"), 0);
    EXPECT_EQ(count("urls"), 2);  // one transaction: nothing of it went
    EXPECT_TRUE(rsUrls.open);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctionsDB.funDBPurgeURLsError")));
    EXPECT_FALSE(env.logText().contains(QStringLiteral("modFunctionsDB.subDBMaintenanceError")));
    EXPECT_FALSE(env.logText().contains(QStringLiteral("regenatation")));
}

// URLs aged 29, 30 and 31 days. With a span of 0 the call returns an empty optional and deletes
// nothing. With a span of 1 it returns true and exactly one of the three rows goes.
TEST_F(Purges, AtShutdownOnlyUrlsOlderThanTheKeptSpanGo) {
    for (const int ago : {29, 30, 31})
        dbMain.run(QStringLiteral("INSERT INTO urls (date_stamp, workstation_name, url) VALUES (?, 'W', 'u')"), appclock::today() - ago);
    intLoggedURLTimeSpan = 0;
    EXPECT_FALSE(modFunctionsDB::funDBPurgeURLsAtShutdown().has_value());
    EXPECT_EQ(count("urls"), 3);
    intLoggedURLTimeSpan = 1;
    EXPECT_EQ(modFunctionsDB::funDBPurgeURLsAtShutdown(), std::optional<bool>(true));
    EXPECT_EQ(count("urls"), 2);
}
