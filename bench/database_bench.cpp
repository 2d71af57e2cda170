// Timings of the database layer, each beside a bare baseline measured in the
// same run on the same file (the same rows written or read by a plain
// prepared-statement loop on the SQLite C API) and the ratio.
//
//   build/bench/bench_database_bench [rows]      (default 1000000 journal rows)
//
// Goals: 150 session rows written back in under 5 ms; each journal query of
// one month over 1,000,000 rows in under 200 ms.
#include "core/clock.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/purges.h"
#include "database/queries.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"
#include "raw_connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& body) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        body();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char* what, double ours, double bare, double goalMs) {
    std::printf("%-44s median %9.3f ms   bare %9.3f ms   ratio %5.2f", what, ours, bare, bare > 0 ? ours / bare : 0.0);
    if (goalMs > 0) std::printf("   goal < %.0f ms: %s", goalMs, ours < goalMs ? "met" : "MISSED");
    std::printf("\n");
}

using bench::Raw;

const char* kSessionSeek = "SELECT computer_name, type, card_id, client_login FROM journ_sessions WHERE ID = ?";
const char* kSessionWrite =
    "UPDATE journ_sessions SET card_id = ?, client_login = ?, type = ?, computer_name = ?, workstation_name = ?, "
    "time_connected = ?, time_connected_offpeak = ?, time_disconnected = ? WHERE ID = ?";
const char* kCardWrite = "UPDATE cards SET time_credit = ? WHERE ID = ?";

// Inserts 150 sessions with IDs 1 to 150 and their cards 100001 to 100150 in one committed
// transaction before any timing. The timed loops therefore only seek and update rows that already
// exist, never insert them.
void benchWriteBack(TestDatabase& t) {
    const int n = 150;
    {
        sqlite::Transaction tr(dbMain);
        for (int i = 1; i <= n; ++i) {
            dbMain.run(QStringLiteral("INSERT INTO journ_sessions (ID, card_id, type, date_start) VALUES (?, ?, 2, ?)"), i, 100000 + i,
                       appclock::nowDay());
            dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit) VALUES (?, 1)"), 100000 + i);
        }
        tr.commit();
    }
    // Both sides share this tick and advance it by one second (1/86400 of a day) each run, so
    // every run writes values that differ from the previous run. After ours' 201 runs the tick is
    // about 201/86400, and the bare side carries on from there.
    double tick = 0;
    const double ours = medianMs(201, [] {}, [&] {
        tick += 1.0 / 86400;
        sqlite::Transaction tr(dbMain);
        for (int i = 1; i <= n; ++i) {
            {
                // The seek is stepped once and its row is never read. It matches the bare side's
                // step-and-reset of the same statement.
                sqlite::CachedStatement seek = dbMain.cached(QString::fromLatin1(kSessionSeek));
                seek->bindAll(i);
                seek->next();
            }
            dbMain.run(QString::fromLatin1(kSessionWrite), 100000 + i, QString(), 2, QStringLiteral("pc%1").arg(i),
                       QStringLiteral("W%1").arg(i), tick, 0.0, 0.0, i);
            dbMain.run(QString::fromLatin1(kCardWrite), 1 - tick, 100000 + i);
        }
        tr.commit();
    });
    // The bare side is built from the same fixture and runs the same three SQL texts, so both
    // sides touch the same rows of the same file.
    Raw raw(t);
    sqlite3_stmt* seek = raw.prepare(kSessionSeek);
    sqlite3_stmt* write = raw.prepare(kSessionWrite);
    sqlite3_stmt* card = raw.prepare(kCardWrite);
    const double bare = medianMs(201, [] {}, [&] {
        tick += 1.0 / 86400;
        raw.exec("BEGIN");
        for (int i = 1; i <= n; ++i) {
            sqlite3_bind_int(seek, 1, i);
            sqlite3_step(seek);
            sqlite3_reset(seek);
            // The strings are formatted inside the loop, as ours does, so that their cost is on
            // both sides. SQLITE_TRANSIENT has SQLite copy the bytes before the bind returns.
            const QByteArray pc = QStringLiteral("pc%1").arg(i).toUtf8(), ws = QStringLiteral("W%1").arg(i).toUtf8();
            sqlite3_bind_int(write, 1, 100000 + i);
            sqlite3_bind_text(write, 2, "", 0, SQLITE_STATIC);
            sqlite3_bind_int(write, 3, 2);
            sqlite3_bind_text(write, 4, pc.constData(), pc.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(write, 5, ws.constData(), ws.size(), SQLITE_TRANSIENT);
            sqlite3_bind_double(write, 6, tick);
            sqlite3_bind_double(write, 7, 0);
            sqlite3_bind_double(write, 8, 0);
            sqlite3_bind_int(write, 9, i);
            sqlite3_step(write);
            sqlite3_reset(write);
            sqlite3_bind_double(card, 1, 1 - tick);
            sqlite3_bind_int(card, 2, 100000 + i);
            sqlite3_step(card);
            sqlite3_reset(card);
        }
        raw.exec("COMMIT");
    });
    for (sqlite3_stmt* s : {seek, write, card}) sqlite3_finalize(s);
    // Ratio and goal use the medians of 201 runs, which are the 101st fastest of each side.
    report("write-back of 150 sessions, one transaction", ours, bare, 5);
}

// A bare read keeps every column of every row, as a snapshot must.
double bareRead(Raw& raw, const char* sql, double from, double to) {
    sqlite3_stmt* s = raw.prepare(sql);
    // Each of the 9 runs binds the range again, copies every cell of every row into a fresh vector
    // and resets the statement, so the next run starts from the first row. NULL and blob columns
    // both become an empty QVariant.
    const double ms = medianMs(9, [] {}, [&] {
        sqlite3_bind_double(s, 1, from);
        sqlite3_bind_double(s, 2, to);
        std::vector<QVariant> cells;
        const int w = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < w; ++c) {
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER: cells.emplace_back(static_cast<qlonglong>(sqlite3_column_int64(s, c))); break;
                case SQLITE_FLOAT: cells.emplace_back(sqlite3_column_double(s, c)); break;
                case SQLITE_TEXT:
                    cells.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c)));
                    break;
                default: cells.emplace_back(); break;
                }
            }
        sqlite3_reset(s);
    });
    sqlite3_finalize(s);
    return ms;
}

void benchJournalQueries(TestDatabase& t, int rows) {
    // The rows are spread evenly over 365 days from 2023-01-01: stamp = first + 365*i/rows. With
    // 1,000,000 rows that is about 2,740 a day, so June's 30 days hold about 82,000 rows of each
    // journal.
    const double first = toDayNumber(QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
    const double span = 365;  // the rows cover one year
    {
        // The income type is drawn from 1 to 5 and the card from 100000 to 104999. Each income
        // row's session_id is its loop index.
        auto* rng = QRandomGenerator::global();
        sqlite::Transaction tr(dbMain);
        for (int i = 0; i < rows; ++i) {
            const double stamp = first + span * i / rows;
            dbMain.run(QStringLiteral("INSERT INTO journ_income (date_stamp, Type, income, Label, paid, Time, card_id, session_id, login, "
                                      "client_login, unlimited_play) VALUES (?, ?, ?, 'One hour', -1, 0.04, ?, ?, 'op1', '', 0)"),
                       stamp, 1 + int(rng->bounded(5)), 20.0, 100000 + int(rng->bounded(5000)), i);
            dbMain.run(QStringLiteral("INSERT INTO journ_sessions (card_id, workstation_name, type, computer_name, time_connected, "
                                      "time_connected_offpeak, time_disconnected, date_start, date_end, login, client_login) "
                                      "VALUES (?, 'W12', 2, 'pc12', 0.04, 0, 0, ?, ?, 'op1', '')"),
                       100000 + int(rng->bounded(5000)), stamp, stamp + 0.04);
        }
        tr.commit();
    }
    // ANALYZE runs once after loading, so the planner has statistics on the new rows before any
    // query is timed.
    dbMain.exec(QStringLiteral("ANALYZE"));
    const double from = toDayNumber(QDateTime(QDate(2023, 6, 1), QTime(0, 0)));
    const double to = toDayNumber(QDateTime(QDate(2023, 6, 30), QTime(0, 0)));
    const double ours = medianMs(9, [] {}, [&] { modFunctionsDB::subQueryIncome(from, to, QString(), QString(), QString(), QString()); });
    // The count is read once, after the last of the nine income runs, and is printed as the number
    // selected for June.
    const int selected = rsQueryIncome.count();
    const double ours2 = medianMs(9, [] {}, [&] { modFunctionsDB::subQuerySession(from, to, QString(), QString()); });
    Raw raw(t);
    // The bare queries use to + 1 as an exclusive upper bound, so rows stamped during June 30 are
    // included.
    const double bare = bareRead(raw, "SELECT * FROM journ_income WHERE date_stamp >= ? AND date_stamp < ? ORDER BY ID", from, to + 1);
    const double bare2 =
        bareRead(raw, "SELECT * FROM journ_sessions WHERE date_start >= ? AND date_start < ? ORDER BY date_start", from, to + 1);
    std::printf("(%d rows per journal, %d selected for June)\n", rows, selected);
    report("income journal, one month", ours, bare, 200);
    report("session journal, one month", ours2, bare2, 200);
}

// Empties cards first, so cards_copy is created with the table's columns but no rows, then fills
// the copy with 100,000 cards. Of these, i%10==0 expired 100 days ago, i%10==1 expired 5 days ago
// and the rest expire in 100 days. Unlimited play is -1 for odd i.
void benchStartUpMaintenance(TestDatabase& t) {
    const int cards = 100000;
    const double now = appclock::nowDay();
    dbMain.exec(QStringLiteral("DELETE FROM cards"));
    dbMain.exec(QStringLiteral("CREATE TABLE cards_copy AS SELECT * FROM cards"));
    {
        sqlite::Transaction tr(dbMain);
        for (int i = 0; i < cards; ++i)  // a tenth expired long ago, a tenth recently, the rest valid
            dbMain.run(QStringLiteral("INSERT INTO cards_copy (ID, date_expiry, time_credit, active, unlimited_play) VALUES (?, ?, 0.5, -1, ?)"),
                       100000 + i, i % 10 == 0 ? now - 100 : i % 10 == 1 ? now - 5 : now + 100, i % 2 ? -1 : 0);
        tr.commit();
    }
    // Runs untimed before every measured run, on both sides, so each run starts from the same
    // 100,000 cards.
    auto refill = [] {
        dbMain.exec(QStringLiteral("DELETE FROM cards; INSERT INTO cards SELECT * FROM cards_copy"));
    };
    const double ours = medianMs(7, refill, [] { modFunctionsDB::subCardsMaintenance(); });
    Raw raw(t);
    // The bare side uses two transactions. The first deletes cards expired more than 30 days ago,
    // which is the 10,000 with i%10==0. The second zeroes the credit and clears unlimited play of
    // those still expired, which is the 10,000 with i%10==1.
    sqlite3_stmt* purge = raw.prepare("DELETE FROM cards WHERE date_expiry < ?");
    sqlite3_stmt* expire = raw.prepare(
        "UPDATE cards SET unlimited_play = CASE WHEN unlimited_play <> 0 THEN 0 ELSE unlimited_play END, time_credit = 0 "
        "WHERE date_expiry < ?");
    const double bare = medianMs(7, refill, [&] {
        raw.exec("BEGIN");
        sqlite3_bind_double(purge, 1, now - 30);
        sqlite3_step(purge);
        sqlite3_reset(purge);
        raw.exec("COMMIT");
        raw.exec("BEGIN");
        sqlite3_bind_double(expire, 1, now);
        sqlite3_step(expire);
        sqlite3_reset(expire);
        raw.exec("COMMIT");
    });
    sqlite3_finalize(purge);
    sqlite3_finalize(expire);
    // A goal of 0 prints the timing without a goal verdict.
    report("start-up maintenance of 100,000 cards", ours, bare, 0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The row count comes from the first argument, with a floor of 1000. A non-numeric argument
    // parses to 0 and so becomes 1000.
    const int rows = argc > 1 ? std::max(1000, atoi(argv[1])) : 1000000;
    TempEnv env;
    TestDatabase db(env);
    if (!db.open()) {
        std::fprintf(stderr, "cannot open the benchmark database\n");
        return 1;
    }
    // Write-back runs first, while the tables hold little else. Maintenance then empties cards,
    // deleting the write-back cards too. The journal load runs last, so its million rows per
    // journal do not enlarge the earlier tests' tables.
    benchWriteBack(db);
    benchStartUpMaintenance(db);
    benchJournalQueries(db, rows);
    return 0;
}
