/*
 * Keeps two SQLite tables, carried session commands and carried sales, with one row per session or
 * per income row, and functions to create, write, read and delete their rows. Writes use INSERT OR
 * REPLACE on the primary key, so writing again for the same session or income replaces the earlier
 * row. Reads turn NULL columns into empty text or zero with COALESCE, so a returned Carried or
 * CarriedSale carries no null. ensureTable must have run before any other call.
 */
#include "database/carried_rows.h"

#include "database/db_main.h"

namespace carriedrows {

// IF NOT EXISTS lets this run at every start without touching existing rows.
void ensureTable() {
    dbMain.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS carried_commands (session_id INTEGER PRIMARY KEY, close INTEGER NOT NULL DEFAULT 0, "
        "state_tag TEXT, given_at REAL NOT NULL, run TEXT, connection INTEGER, given_ms INTEGER, workstation TEXT)"));
    dbMain.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS carried_sales (income_id INTEGER PRIMARY KEY, "
                               "session_id INTEGER NOT NULL, time_sold REAL NOT NULL, run TEXT, connection INTEGER, given_ms INTEGER, "
                               "workstation TEXT)"));
}

void write(const Carried& c) {
    sqlite::Transaction tr(dbMain);
    dbMain.run(QStringLiteral("INSERT OR REPLACE INTO carried_commands (session_id, close, state_tag, given_at, run, "
                              "connection, given_ms, workstation) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               c.session, c.close ? 1 : 0, c.stateTag, c.givenAt, c.run, c.connection, c.givenMs, c.workstation);
    tr.commit();
}

// Removing a session that has no row deletes nothing.
void remove(qint32 session) { dbMain.run(QStringLiteral("DELETE FROM carried_commands WHERE session_id = ?"), session); }

namespace {
const QString kColumns = QStringLiteral(
    "SELECT session_id, close, COALESCE(state_tag, ''), given_at, COALESCE(run, ''), COALESCE(connection, 0), "
    "COALESCE(given_ms, 0), COALESCE(workstation, '') FROM carried_commands");

// where is appended straight after the FROM clause, so it must begin with a space; the key is
// bound only when valid, which lets all() pass none.
QList<Carried> read(const QString& where, const QVariant& key) {
    QList<Carried> rows;
    auto s = dbMain.cached(kColumns + where);
    if (key.isValid()) s->bindAll(key);
    while (s->next())
        rows.push_back({s->int32(0), s->int64(1) != 0, s->text(2), s->real(3), s->text(4),
                        static_cast<quint64>(s->int64(5)), s->int64(6), s->text(7)});
    return rows;
}
}  // namespace

// session_id is the primary key, so at most one row matches; none gives nullopt.
std::optional<Carried> of(qint32 session) {
    const QList<Carried> rows = read(QStringLiteral(" WHERE session_id = ?"), session);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

// A default QVariant is invalid, so no key is bound to the ORDER BY query.
QList<Carried> all() { return read(QStringLiteral(" ORDER BY session_id"), {}); }

void writeSale(const CarriedSale& s) {
    dbMain.run(QStringLiteral("INSERT OR REPLACE INTO carried_sales (income_id, session_id, time_sold, run, connection, "
                              "given_ms, workstation) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               s.income, s.session, s.timeSold, s.run, s.connection, s.givenMs, s.workstation);
}

void removeSale(qint32 income) { dbMain.run(QStringLiteral("DELETE FROM carried_sales WHERE income_id = ?"), income); }

QList<CarriedSale> sales() {
    QList<CarriedSale> rows;
    auto s = dbMain.cached(QStringLiteral(
        "SELECT income_id, session_id, time_sold, COALESCE(run, ''), COALESCE(connection, 0), COALESCE(given_ms, 0), "
        "COALESCE(workstation, '') FROM carried_sales ORDER BY income_id"));
    // Rows come in income_id order, with the same COALESCE defaults as read.
    while (s->next())
        rows.push_back({s->int32(0), s->int32(1), s->real(2), s->text(3), static_cast<quint64>(s->int64(4)), s->int64(5),
                        s->text(6)});
    return rows;
}

}  // namespace carriedrows
