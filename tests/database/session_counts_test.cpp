// The counts of card and member sessions kept in the database file: what an
// earlier version kept in the machine hive is taken over once, and a sale or
// a session that is gone leaves nothing pending.
#include "core/clock.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "database/db_main.h"
#include "database/row_writers.h"
#include "database/session_counts.h"
#include "database/sessions_over.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"
#include "support/day_units.h"

#include <gtest/gtest.h>

namespace {

struct SessionCounts : ::testing::Test {
    TempEnv env;
    TestDatabase db{env};
    void SetUp() override {
        appclock::setNow(QDateTime(QDate(2026, 1, 5), QTime(12, 0)));
        ASSERT_TRUE(db.open());
        dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit) VALUES (123456, 0.5)"));
        dbMain.run(QStringLiteral("INSERT INTO clients (login, passwd, time_credit) VALUES ('ann', 'pw', 0.5)"));
        dbMain.run(QStringLiteral("INSERT INTO journ_sessions (ID, type, card_id, client_login, date_start) VALUES "
                                  "(1, 2, 123456, '', 46001.25), (2, 4, 0, 'Ann', 46002.5), (3, 2, 123456, '', 46003)"));
    }
    static void keepInTheHive(const QString& text) {
        modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("Sessions"),
                                            QStringLiteral("Time sold not taken in"), text);
    }
    static QString hive() {
        return modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("Sessions"),
                                                   QStringLiteral("Time sold not taken in"), QStringLiteral("(none)"))
            .toString();
    }
    void reopen() {
        db.close();
        ASSERT_TRUE(db.open());
    }
    // The count of the session as a resume reads it, for the account its row names.
    static std::optional<sessioncounts::Read> readCount(qint32 session) {
        const auto row =
            dbMain.query(QStringLiteral("SELECT type, card_id, client_login FROM journ_sessions WHERE ID = ?"), session);
        sessioncounts::Account account;
        if (row.count() == 1)
            account = {static_cast<qint16>(row.value(0, 0).toInt()), row.value(0, 1).toInt(), row.value(0, 2).toString()};
        return sessioncounts::read(session, account, appclock::nowDay());
    }
    static std::optional<sessioncounts::Stored> stored(qint32 session) {
        const auto r = readCount(session);
        if (!r) return std::nullopt;
        return r->stored;
    }
    static qint64 addSale(qint32 session, qint32 income, double time, qint32 link) {
        clsSessionCount::Sale sale;
        sale.Income = income;
        sale.Time = time;
        sale.Link = link;
        sale.AnchorAt = 46001.3;
        return sessioncounts::addPending(session, sale);
    }
    static QString pending(qint32 session) {
        QStringList times;
        if (const auto s = stored(session))
            for (const auto& p : s->pending) times << QString::number(p.Time / kHour);
        return times.join(u' ');
    }
};
}  // namespace

// Session 1 was held when that program stopped (no credit kept: what its
// workstation counts from is the account less the hour sold), session 2
// closed with 0.2 counted and two hours sold, session 3's row is another
// session now (another start), and the text is damaged after it. The
// opening takes over the first two, and the value goes: a second opening
// finds nothing to take over.
TEST_F(SessionCounts, TheCountsAnEarlierVersionKeptInTheHiveAreTakenOverOnce) {
    const QString h = QString::number(kHour, 'g', 17);
    keepInTheHive(QStringLiteral("1#2#123456#46001.25##%1#1#%2#2#4#0#46002.5#0.2#ann#2#%2#%2#3#2#123456#46003.5#0.1##1#%2#x#y")
                      .arg(QString(), h));
    reopen();
    const auto held = stored(1);
    ASSERT_TRUE(held);
    EXPECT_NEAR(held->count, 0.5 - kHour, 1e-12);
    EXPECT_EQ(held->end, sessioncounts::End::None);
    EXPECT_EQ(pending(1), QStringLiteral("1"));
    const auto closed = stored(2);
    ASSERT_TRUE(closed);
    EXPECT_DOUBLE_EQ(closed->count, 0.2);
    EXPECT_EQ(pending(2), QStringLiteral("1 1"));
    EXPECT_FALSE(stored(3));
    EXPECT_EQ(hive(), QStringLiteral("(none)"));

    sessioncounts::start(1, 0.3, 46001.3);
    keepInTheHive(QStringLiteral("1#2#123456#46001.25#0.4##1#%1").arg(h));  // a row that has its own count keeps it
    reopen();
    EXPECT_DOUBLE_EQ(stored(1)->count, 0.3);
    EXPECT_EQ(pending(1), QString());
}

// A kept text damaged where money hangs on it takes nothing over from that
// session on.
TEST_F(SessionCounts, ADamagedCountInTheHiveIsNotTakenOver) {
    for (const char* damaged : {"1#2#123456#46001.25#-5##1#0.04", "1#2#123456#46001.25#nan##1#0.04",
                                "1#2#123456#46001.25#0.2##2147483647#0.04", "%##x#1"}) {
        SCOPED_TRACE(damaged);
        keepInTheHive(QString::fromLatin1(damaged));
        reopen();
        EXPECT_FALSE(stored(1));
        EXPECT_EQ(hive(), QStringLiteral("(none)"));
    }
}

// The hive's old value holds no figure an account cannot: a count of 1e308
// days, or sales of 1e300 days or below 0, and nothing of that session is
// taken over; the log names it.
TEST_F(SessionCounts, FiguresNoAccountCanHoldAreNotTakenOverFromTheHive) {
    keepInTheHive(QStringLiteral("1#2#123456#46001.25#1e308##1#0.04#2#4#0#46002.5#0.2#ann#3#1e300#-0.1#0.04"));
    reopen();
    EXPECT_FALSE(stored(1));
    EXPECT_FALSE(stored(2));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("the count kept for session 1 holds a credit no account can hold")));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("the count kept for session 2 holds 2 sale(s) of a time no account")));
}

// A count or a pending sale as the tables hold it is checked as it is read:
// a count that is no credit (below 0, beyond the calendar, not a number) or
// taken after now is damaged, and so is one with a pending sale that is
// none, beyond the count's link, or not a sale of the session's own account.
TEST_F(SessionCounts, AStoredCountThatIsNoCountIsNotTaken) {
    dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit) VALUES (654321, 0.5)"));
    dbMain.run(QStringLiteral("INSERT INTO journ_income (ID, Type, card_id, client_login, Time) VALUES "
                              "(7, 2, 123456, NULL, 0.04), (8, 2, 654321, NULL, 0.04), (9, 4, 0, 'ann', 0.04)"));
    const struct {
        const char* what;
        const char* column;
        QVariant value;
    } counts[] = {
        {"a count below 0", "count", -0.5},
        {"a count beyond the calendar", "count", 1e300},
        {"a count that is text", "count", QStringLiteral("abc")},
        {"taken after now", "counted_at", 99999.0},
        {"still time below 0", "uncounted", -1.0},
        {"a link of 0", "link", 0},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.what);
        sessioncounts::start(1, 0.25, 46001.3);
        dbMain.run(QStringLiteral("UPDATE session_counts SET %1 = ? WHERE session_id = 1").arg(QLatin1String(c.column)), c.value);
        EXPECT_TRUE(readCount(1)->damaged);
    }
    const struct {
        const char* what;
        qint32 income;
        QVariant time;
        qint32 link;
        bool taken;
    } sales[] = {
        {"its own card's sale", 7, 0.04, 1, true},
        {"kept from the hive, no income row", 0, 0.04, 1, true},
        {"below 0", 7, -0.1, 1, false},
        {"beyond the calendar", 7, 1e300, 1, false},
        {"another card's sale", 8, 0.04, 1, false},
        {"a member's sale", 9, 0.04, 1, false},
        {"its income row gone", 77, 0.04, 1, false},
        {"a link after the count's", 7, 0.04, 2, false},
    };
    for (const auto& c : sales) {
        SCOPED_TRACE(c.what);
        sessioncounts::start(1, 0.25, 46001.3);
        const qint64 row = addSale(1, c.income, 0.04, c.link);
        dbMain.run(QStringLiteral("UPDATE session_sales SET time_sold = ? WHERE ID = ?"), c.time, row);
        const auto r = readCount(1);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->damaged, !c.taken);
        EXPECT_EQ(r->stored.pending.size(), c.taken ? 1 : 0);
        EXPECT_EQ(r->badSales, c.taken ? QList<qint64>{} : QList<qint64>{row});
    }
}

// A deleted sale still pending for a session stays pending as a sale of
// nothing (its workstation may hold its time: what it plays of it is read
// and booked), naming no income row; one a count showed taken in goes. The
// counts of purged sessions, and sales whose income rows are purged, go
// with them.
TEST_F(SessionCounts, ADeletedSaleStaysPendingAsNoSaleAndAPurgedSessionLeavesNothing) {
    dbMain.run(QStringLiteral("INSERT INTO journ_income (ID, Type, card_id, Time) VALUES (7, 2, 123456, ?), (8, 2, 123456, ?), "
                              "(9, 2, 123456, ?)"),
               kHour, kHour, kHour);
    sessioncounts::start(1, 0.25, 46001.3);
    addSale(1, 7, kHour, 1);
    addSale(1, 8, 2 * kHour, 1);
    const qint64 takenIn = addSale(1, 9, 3 * kHour, 1);
    dbMain.run(QStringLiteral("UPDATE session_sales SET taken_in = 1 WHERE ID = ?"), takenIn);
    sessioncounts::start(3, 0.25, 46003.1);
    modFunctionsDB::subDBDeleteIncome(7);
    modFunctionsDB::subDBDeleteIncome(9);
    EXPECT_EQ(pending(1), QStringLiteral("1 2"));
    ASSERT_TRUE(stored(1));
    EXPECT_EQ(stored(1)->pending.first().Income, 0);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM session_sales WHERE income_id IS NULL")).toInt(), 1);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM session_sales WHERE taken_in = 1")).toInt(), 0);

    dbMain.run(QStringLiteral("DELETE FROM journ_sessions WHERE ID = 3"));
    dbMain.run(QStringLiteral("DELETE FROM journ_income WHERE ID = 8"));
    sessioncounts::dropOrphans();
    EXPECT_FALSE(stored(3));
    EXPECT_EQ(pending(1), QStringLiteral("1"));
    EXPECT_TRUE(stored(1));
}

// What the tables keep of sessions that are over. Card, member and
// post-paid sessions marked ended (by their workstation, or an ended resume)
// keep only their end once the counts are tidied: in runs, as few as the
// sessions between them that are not over allow (free and self-service
// sessions, which keep their own rows, do not part them), the adapter gone
// but a post-paid session's while it is its computer's latest. A session
// that may still be resumed keeps its count and adapter. The ends are predicted from a plain list of what was
// marked, whatever the order of marks and tidying, also after a purge.
TEST_F(SessionCounts, SessionsOverKeepTheirEndInRunsAndNothingElse) {
    using sessioncounts::End;
    dbMain.run(QStringLiteral("DELETE FROM journ_sessions"));
    quint32 seed = 11;
    const auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    constexpr int kSessions = 160;
    QHash<int, int> kind;  // by session
    QHash<int, End> marked;
    QHash<QString, int> latest;  // each computer's latest session
    QHash<int, QString> computer;
    for (int id = 1; id <= kSessions; ++id) {
        kind[id] = 1 + next(5);
        computer[id] = QStringLiteral("pc%1").arg(next(7));
        latest[computer[id]] = id;
        dbMain.run(QStringLiteral("INSERT INTO journ_sessions (ID, type, card_id, client_login, computer_name, date_start, "
                                  "date_end) VALUES (?, ?, 123456, '', ?, 46001, 46001.01)"),
                   id, kind[id], computer[id]);
        sessioncounts::start(id, 0.25, 46001.3);
        sessioncounts::noteAdapter(id, QStringLiteral("020000000001"), true);
    }
    const auto rows = [](const char* table) {
        return dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    };
    const auto check = [&](const QList<int>& sessions) -> int {
        // The runs a plain walk over the card, member and post-paid
        // sessions in order finds: each stretch over alike, unbroken.
        int runs = 0, counts = 0, adapters = 0;
        std::optional<End> last;
        for (const int id : sessions) {
            SCOPED_TRACE(id);
            const bool kept = kind[id] == 3 || kind[id] == 5;
            EXPECT_EQ(sessioncounts::endOf(id).value_or(End(-1)), marked.value(id, End::None));
            if (kept) {
                ++counts;
                ++adapters;
                continue;
            }
            const bool over = marked.contains(id);
            counts += !over;
            // A post-paid session's while its workstation may come back to
            // it for the payment or the settlement: its computer's latest.
            adapters += !over || (kind[id] == 1 && latest[computer[id]] == id);
            if (over && last != marked[id]) ++runs;
            last = over ? std::optional<End>(marked[id]) : std::nullopt;
        }
        EXPECT_EQ(rows("session_counts"), counts);
        EXPECT_EQ(rows("session_adapters"), adapters);
        return runs;
    };
    QList<int> all;
    for (int id = 1; id <= kSessions; ++id) all << id;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 20; ++i) {
            const int id = 1 + next(kSessions);
            if (marked.contains(id)) continue;
            marked[id] = next(2) ? End::Ended : End::Booked;
            sessioncounts::markEnded(id, marked[id]);
        }
        sessionsover::dropOver();
        EXPECT_EQ(rows("sessions_over"), check(all));
    }
    // Nothing is taken for a session over: no count begun at the opening.
    reopen();
    EXPECT_EQ(rows("sessions_over"), check(all));

    // A purge: the runs that hold no session any more go, the others keep
    // what they say of the sessions left.
    dbMain.run(QStringLiteral("DELETE FROM journ_sessions WHERE ID <= 60"));
    sessioncounts::dropOrphans();
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM sessions_over WHERE last_id <= 60")).toInt(), 0);
    check(all.mid(60));
}
