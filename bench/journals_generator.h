/*
 * Fills the main database's sessions, events, visited-pages and income tables with generated rows
 * for benchmarks through dbMain's SQLite handle. Each table gets one prepared statement inside its
 * own BEGIN and COMMIT, and the statement is rebound and reset for every row. Sessions are written
 * first, numbered from 1, so that the visited pages can point at their IDs.
 */
#pragma once
// The journals' benchmark database: a year of a busy café written straight
// into the open database (dbMain) in one transaction per table. 365 days
// before `lastDay`; sessions of 5 to 85 minutes between 08:00 and 22:00 on
// 150 workstations, each with its opening and closing events; a start-up
// and a shutdown, an Internet up and down every day; visited pages and
// income rows spread over the same days. Deterministic (fixed seed).

#include "database/db_main.h"

#include <QDate>
#include <QRandomGenerator>
#include <cstdio>
#include <sqlite3.h>

namespace benchdata {

// Days must be above zero, because the sessions per day and the spacing of pages and income rows
// are divided by it.
struct Sizes {
    qint64 sessions = 1000000, urls = 1000000, income = 1000000;
    int days = 365;
};

// firstDay is a day number whose fraction is the time of day, the same form as every stamp written
// here; the tables must already exist.
inline void generate(const Sizes& n, double firstDay) {
    sqlite3* db = dbMain.handle();
    // The fixed seed and the order of draws decide every row, so adding or moving a draw changes
    // all the rows after it.
    QRandomGenerator random(4646);
    const auto exec = [&](const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
    const auto prepare = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    };
    const auto step = [](sqlite3_stmt* s) {
        sqlite3_step(s);
        sqlite3_reset(s);
    };
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the QByteArray passed
    // in is usually a temporary that is gone after the call.
    const auto text = [](sqlite3_stmt* s, int i, const QByteArray& t) { sqlite3_bind_text(s, i, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT); };
    const double minute = 1.0 / 1440.0;

    exec("BEGIN");
    sqlite3_stmt* session = prepare(
        "INSERT INTO journ_sessions (ID, card_id, workstation_name, type, computer_name, time_connected, time_connected_offpeak, "
        "time_disconnected, date_start, date_end, login, client_login) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 'op1', ?)");
    sqlite3_stmt* event = prepare("INSERT INTO events (Type, session_id, card_id, income_id, date_stamp, Label) VALUES (?, ?, ?, 0, ?, '')");
    // With the defaults, 1000000 / 365 gives 2739 a day, and the last day takes the rest: 1000000
    // - 364 × 2739 = 3004, so the IDs end exactly at n.sessions.
    const qint64 perDay = n.sessions / n.days;
    qint64 id = 0;
    for (int d = 0; d < n.days; ++d) {
        const double day = firstDay + d;
        // Four rows a day with no session or card, at 07:30, 07:36, 22:12 and 22:30.
        for (const auto& [type, at] : {std::pair{0, 7.5}, std::pair{40, 7.6}, std::pair{41, 22.2}, std::pair{1, 22.5}}) {
            sqlite3_bind_int(event, 1, type);
            sqlite3_bind_int(event, 2, 0);
            sqlite3_bind_int(event, 3, 0);
            sqlite3_bind_double(event, 4, day + at / 24.0);
            step(event);
        }
        const qint64 count = d == n.days - 1 ? n.sessions - id : perDay;
        for (qint64 i = 0; i < count; ++i) {
            ++id;
            // 08:00 plus up to 749 minutes and 59 seconds gives a latest start of 20:29:59; with
            // the longest length of 84 minutes, the latest end is 21:53:59.
            const double start = day + 8.0 / 24 + random.bounded(14 * 60 - 90) * minute + random.bounded(60) / 86400.0;
            const double length = (5 + random.bounded(80)) * minute;
            // One session in four has 5 of its minutes bound as time_disconnected and taken off
            // time_connected, so the two add up to the length.
            const double off = random.bounded(4) == 0 ? 5 * minute : 0;
            // One session in five is a member: no card and type 4 on the session row, and a login
            // made from the card, though its two events still carry the drawn card.
            const bool member = random.bounded(5) == 0;
            const int card = 100000 + static_cast<int>(random.bounded(900000));
            sqlite3_bind_int64(session, 1, id);
            sqlite3_bind_int(session, 2, member ? 0 : card);
            text(session, 3, QByteArray("PC-") + QByteArray::number(1 + random.bounded(150)));
            sqlite3_bind_int(session, 4, member ? 4 : 2);
            text(session, 5, "pc");
            sqlite3_bind_double(session, 6, length - off);
            sqlite3_bind_double(session, 7, off);
            sqlite3_bind_double(session, 8, start);
            sqlite3_bind_double(session, 9, start + length);
            text(session, 10, member ? QByteArray("member") + QByteArray::number(card % 5000) : QByteArray());
            step(session);
            for (const auto& [type, at] : {std::pair{10, start}, std::pair{11, start + length}}) {
                sqlite3_bind_int(event, 1, type);
                sqlite3_bind_int64(event, 2, id);
                sqlite3_bind_int(event, 3, card);
                sqlite3_bind_double(event, 4, at);
                step(event);
            }
        }
    }
    sqlite3_finalize(session);
    sqlite3_finalize(event);
    exec("COMMIT");
    std::printf("generated %lld sessions and %lld events\n", static_cast<long long>(id), static_cast<long long>(2 * id + 4 * n.days));

    exec("BEGIN");
    sqlite3_stmt* url = prepare(
        "INSERT INTO urls (session_id, card_id, workstation_name, hWnd, date_stamp, title, url, client_login) VALUES (?, ?, ?, 0, ?, ?, ?, ?)");
    for (qint64 i = 0; i < n.urls; ++i) {
        // Stamps are spread evenly over whole days and are not held to opening hours: with the
        // defaults, i = 500000 falls at day 182.5 plus 8 h, which is 20:00.
        const double stamp = firstDay + static_cast<double>(i) * n.days / n.urls + 8.0 / 24;
        const bool member = random.bounded(5) == 0;
        // A session ID between 1 and n.sessions; the card and workstation are drawn on their own
        // and are not taken from that session.
        sqlite3_bind_int64(url, 1, 1 + random.bounded(static_cast<quint32>(n.sessions)));
        sqlite3_bind_int(url, 2, member ? 0 : 100000 + static_cast<int>(random.bounded(900000)));
        text(url, 3, QByteArray("PC-") + QByteArray::number(1 + random.bounded(150)));
        sqlite3_bind_double(url, 4, stamp);
        text(url, 5, QByteArray("Page ") + QByteArray::number(i) + ", news and weather of the day");
        text(url, 6, QByteArray("http://site") + QByteArray::number(random.bounded(2000)) + ".example.invalid/path/" + QByteArray::number(i));
        text(url, 7, member ? QByteArray("member") + QByteArray::number(random.bounded(5000)) : QByteArray());
        step(url);
    }
    sqlite3_finalize(url);
    exec("COMMIT");

    exec("BEGIN");
    sqlite3_stmt* income = prepare(
        "INSERT INTO journ_income (date_stamp, Type, income, Label, paid, Time, card_id, session_id, login, client_login, unlimited_play) "
        "VALUES (?, ?, ?, ?, -1, ?, ?, 0, ?, ?, ?)");
    static const char* const labels[] = {"1 hour", "3 hours", "Soft drink", "Member 10 hours"};
    for (qint64 i = 0; i < n.income; ++i) {
        // Types 2 to 4 come in equal parts, and the label is drawn without regard to the type.
        const int type = 2 + static_cast<int>(random.bounded(3));
        sqlite3_bind_double(income, 1, firstDay + static_cast<double>(i) * n.days / n.income + 8.0 / 24);
        sqlite3_bind_int(income, 2, type);
        sqlite3_bind_double(income, 3, type == 3 ? 15.0 : 19.99);
        text(income, 4, labels[random.bounded(4)]);
        sqlite3_bind_double(income, 5, type == 3 ? 0.0 : 1.0 / 24);
        sqlite3_bind_int(income, 6, type == 2 ? 100000 + static_cast<int>(random.bounded(900000)) : 0);
        text(income, 7, QByteArray("op") + QByteArray::number(1 + random.bounded(4)));
        text(income, 8, type == 4 ? QByteArray("member") + QByteArray::number(random.bounded(5000)) : QByteArray());
        sqlite3_bind_int(income, 9, random.bounded(50) == 0 ? -1 : 0);
        step(income);
    }
    sqlite3_finalize(income);
    exec("COMMIT");
    std::printf("generated %lld visited pages and %lld income rows\n", static_cast<long long>(n.urls), static_cast<long long>(n.income));
}

}  // namespace benchdata
