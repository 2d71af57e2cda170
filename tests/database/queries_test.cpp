// The journal queries: inclusive day bounds, filters, orders and failures.
#include "core/app_error.h"
#include "core/clock.h"
#include "database/db_main.h"
#include "database/failure.h"
#include "database/printers.h"
#include "database/queries.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {
// Day number of 2024-03-d at time t, midnight by default, so day(15, QTime(18, 0)) lies inside day
// 15.
double day(int d, const QTime& t = QTime(0, 0)) { return toDayNumber(QDateTime(QDate(2024, 3, d), t)); }

// Joins one column's values across the rows in result order with commas, so a comparison checks
// both which rows came back and their order.
QString ids(const sqlite::QueryResult& r, const char* column = "ID") {
    QStringList out;
    for (int i = 0; i < r.count(); ++i) out << r.value(i, QString::fromLatin1(column)).toString();
    return out.join(u',');
}


// The income rows get IDs 1 to 4 in insertion order. Rows 1 and 3 sit in the last fraction of a
// second of days 14 and 15 to probe the day edges. The three sessions for card 100001 are inserted
// in falling start order: ID 1 on day 16, 2 at noon on day 15, and 3 at midnight on day 15.
struct Queries : ::testing::Test {
    TempEnv env;
    TestDatabase db{env};
    void SetUp() override {
        ASSERT_TRUE(db.open());
        // Binds all five columns. An absent member or operator is stored as an empty string, not
        // NULL.
        auto income = [](double stamp, int type, int card, const char* member, const char* op) {
            dbMain.run(QStringLiteral("INSERT INTO journ_income (date_stamp, Type, card_id, client_login, login) VALUES (?, ?, ?, ?, ?)"),
                       stamp, type, card, QString::fromUtf8(member), QString::fromUtf8(op));
        };
        income(day(14, QTime(23, 59, 59, 500)), 2, 100001, "", "");   // 1
        income(day(15), 2, 100002, "", "");                            // 2
        income(day(15, QTime(23, 59, 59, 999)), 4, 0, "o'neil", "op1"); // 3
        income(day(16), 3, 0, "", "op1");                              // 4
        for (const double start : {day(16), day(15, QTime(12, 0)), day(15)})
            dbMain.run(QStringLiteral("INSERT INTO journ_sessions (date_start, card_id) VALUES (?, ?)"), start, 100001);
    }
};
}  // namespace

TEST_F(Queries, DayBoundsTakeWholeCalendarDaysBothEndsIncluded) {
    // The bounds are given in reverse and with times of day, yet the whole of day 15 comes back.
    // That includes row 3 at 23:59:59.999, while row 1, half a second before the day starts, is
    // left out.
    modFunctionsDB::subQueryIncome(day(15, QTime(18, 0)), day(15, QTime(6, 0)), QString(), QString(), QString(), QString());
    EXPECT_EQ(ids(rsQueryIncome), QStringLiteral("2,3"));
    // With 0 as the end bound, everything from day 15 on comes back, including row 4 on day 16.
    modFunctionsDB::subQueryIncome(day(15), 0, QString(), QString(), QString(), QString());
    EXPECT_EQ(ids(rsQueryIncome), QStringLiteral("2,3,4"));
    // Both bounds may be 0 when filters are given. Here only row 2 passes them.
    modFunctionsDB::subQueryIncome(0, 0, QStringLiteral("2"), QStringLiteral("100002"), QStringLiteral("2"), QString());
    EXPECT_EQ(ids(rsQueryIncome), QStringLiteral("2"));
    // A list written with a space after the comma still matches types 2 and 4. Row 4, of type 3,
    // is left out.
    modFunctionsDB::subQueryIncome(day(14), day(16), QStringLiteral("2, 4"), QString(), QString(), QString());
    EXPECT_EQ(ids(rsQueryIncome), QStringLiteral("1,2,3"));
    // A member login is a value, whatever it holds.
    modFunctionsDB::subQueryIncome(0, 0, QString(), QString(), QString(), QStringLiteral("O'NEIL"));
    // O'NEIL finds o'neil, so the member match ignores case and the apostrophe is taken as plain
    // text.
    EXPECT_EQ(ids(rsQueryIncome), QStringLiteral("3"));

    // The day-16 session is left out. The midnight session 3 comes before the noon session 2.
    modFunctionsDB::subQuerySession(day(15), day(15), QStringLiteral("100001"), QString());
    EXPECT_EQ(ids(rsQuerySessions), QStringLiteral("3,2"));  // by start

    // The Journ variants fill the result passed to them rather than a global snapshot.
    sqlite::QueryResult own;
    // OP1 finds both rows entered by op1, so the operator match ignores case.
    modFunctionsDB::subQueryJournIncome1(day(1), day(31), QString(), QStringLiteral("OP1"), own);
    EXPECT_EQ(ids(own), QStringLiteral("3,4"));
    modFunctionsDB::subQueryJournIncome(day(16), day(16), QStringLiteral("3"), own);
    EXPECT_EQ(ids(own), QStringLiteral("4"));
}

// First a good query fills rsQueryIncome with 2,3. Each case must then fail with 4646 and its own
// source: no bounds and no filter, a card that is not a number, a type list carrying a statement,
// the operator query without bounds, and tariffs with no target.
TEST_F(Queries, ABadRequestFailsAndKeepsThePreviousSnapshot) {
    modFunctionsDB::subQueryIncome(day(15), day(15), QString(), QString(), QString(), QString());
    const struct {
        std::function<void()> query;
        const char* source;
    } cases[] = {
        {[] { modFunctionsDB::subQueryIncome(0, 0, QString(), QString(), QString(), QString()); }, "modFunctionsDB.subQueryIncomeError"},
        {[] { modFunctionsDB::subQueryIncome(day(15), 0, QString(), QStringLiteral("12a"), QString(), QString()); },
         "modFunctionsDB.subQueryIncomeError"},
        {[] { modFunctionsDB::subQueryIncome(day(15), 0, QStringLiteral("2;DELETE"), QString(), QString(), QString()); },
         "modFunctionsDB.subQueryIncomeError"},
        {[] {
             sqlite::QueryResult r;
             modFunctionsDB::subQueryJournIncome1(0, 0, QString(), QStringLiteral("op1"), r);
         },
         "modFunctionsDB.subQueryJournIncome1Error"},
        {[] { modFunctionsDB::subQueryRecharges(false, false, false, false); }, "modFunctionsDB.subQueryRechargesError"},
    };
    for (const auto& c : cases) {
        // errorNumberOf runs the callable and returns the number of the error it raises, writing
        // that error's source through the pointer.
        QString source;
        EXPECT_EQ(errorNumberOf(c.query, &source), 4646) << c.source;
        EXPECT_EQ(source, QString::fromLatin1(c.source));
    }
    // The failed calls left the earlier snapshot as it was. The journ_income count still being 4
    // shows that 2;DELETE deleted nothing.
    EXPECT_EQ(ids(rsQueryIncome), QStringLiteral("2,3"));
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM journ_income")).toInt(), 4);

    // Once the database is closed, even a valid query fails with 4646.
    db.close();
    EXPECT_EQ(errorNumberOf([] { modFunctionsDB::subQueryEvent(day(1), day(2)); }), 4646);
}

// Inserting row 5 and deleting row 2 after the query leave rsQueryIncome untouched. The rerun
// gives 3,5, with row 3 listed before row 5 although it is stamped later in the day.
TEST_F(Queries, ASnapshotIsACopyThatLaterWritesDoNotChange) {
    modFunctionsDB::subQueryIncome(day(15), day(15), QString(), QString(), QString(), QString());
    dbMain.run(QStringLiteral("INSERT INTO journ_income (date_stamp) VALUES (?)"), day(15, QTime(9, 0)));
    dbMain.run(QStringLiteral("DELETE FROM journ_income WHERE ID = 2"));
    EXPECT_EQ(ids(rsQueryIncome), QStringLiteral("2,3"));
    modFunctionsDB::subQueryIncome(day(15), day(15), QString(), QString(), QString(), QString());
    EXPECT_EQ(ids(rsQueryIncome), QStringLiteral("3,5"));
}

TEST_F(Queries, TariffsAreSelectedForEveryTargetAskedAndSortedAsAsked) {
    // Each tariff has validity 1 of unit 1 and neither session type, so only the card, member and
    // unlimited flags vary.
    auto tariff = [](const char* caption, double time, double price, bool card, bool member, bool unlimited) {
        dbMain.run(QStringLiteral("INSERT INTO recharges (caption, time, price, type_card, type_client, type_prepaid_ss, type_postpaid_ss, "
                                  "unlimited_play, validity, validity_type) VALUES (?, ?, ?, ?, ?, 0, 0, ?, 1, 1)"),
                   QString::fromLatin1(caption), time, price, card, member, unlimited);
    };
    tariff("Banana", 0.1, 10, true, false, false);   // id 1
    tariff("apple", 0.2, 5, true, true, true);       // id 2
    tariff("cherry", 0.05, 1, false, true, false);   // id 3

    // Both card tariffs come back, with apple before Banana, so the caption order ignores case.
    modFunctionsDB::subQueryRecharges(true, false, false, false);
    EXPECT_EQ(ids(rsQueryRecharges, "id"), QStringLiteral("2,1"));  // by caption, without regard to case
    // Asking for cards and members keeps only tariff 2, the one that serves both.
    modFunctionsDB::subQueryRecharges(true, true, false, false);
    EXPECT_EQ(ids(rsQueryRecharges, "id"), QStringLiteral("2"));
    // A false sixth argument drops the unlimited tariff 2. std::nullopt leaves the default order.
    modFunctionsDB::subQueryRecharges(true, false, false, false, std::nullopt, false);
    EXPECT_EQ(ids(rsQueryRecharges, "id"), QStringLiteral("1"));
    // Tariffs 1 (Banana, 0.1, 10, card) and 3 (cherry, 0.05, 1, member): no unlimited play.
    const struct {
        qint16 order;
        const char* expected;
    } orders[] = {{0, "1,3"}, {1, "1,3"}, {2, "3,1"}, {3, "3,1"}, {4, "1,3"}, {5, "1,3"}};
    // Orders 0, 1, 4 and 5 give Banana before cherry; 2 and 3 give cherry first, which is lower in
    // both time and price.
    for (const auto& o : orders) {
        modFunctionsDB::subQueryRecharges(false, false, false, false, o.order, false);
        EXPECT_EQ(ids(rsQueryRecharges, "id"), QString::fromLatin1(o.expected)) << o.order;
    }
    // Order 6 with the member target gives two rows, tariffs 2 and 3.
    modFunctionsDB::subQueryRecharges(false, true, false, false, 6);
    EXPECT_EQ(rsQueryRecharges.count(), 2);
}

TEST_F(Queries, UrlsAndEventsAreSelectedByDayAndSortedByTime) {
    // Rows get IDs 1 to 4 in this order: day 16, day 15 at 10:00, day 15 at 9:00, then day 14, so
    // IDs run against time.
    for (const double stamp : {day(16), day(15, QTime(10, 0)), day(15, QTime(9, 0)), day(14)}) {
        dbMain.run(QStringLiteral("INSERT INTO urls (date_stamp, workstation_name, url, card_id) VALUES (?, 'W', 'u', 7)"), stamp);
        dbMain.run(QStringLiteral("INSERT INTO events (date_stamp, Label) VALUES (?, ?)"), stamp, QString::number(stamp));
    }
    modFunctionsDB::subQueryURLs(day(15), day(15), QStringLiteral("7"), QString(), QString());
    // Only the two day-15 URLs of card 7 come back, the 9:00 one first.
    EXPECT_EQ(ids(rsQueryUrls), QStringLiteral("3,2"));
    modFunctionsDB::subQueryEvent(day(15), day(16));
    // Days 15 and 16 give three events, and the 9:00 one comes first.
    EXPECT_EQ(rsQueryEvents.count(), 3);
    EXPECT_EQ(rsQueryEvents.value(0, QStringLiteral("date_stamp")).toDouble(), day(15, QTime(9, 0)));
}
