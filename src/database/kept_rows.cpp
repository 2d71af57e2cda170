/*
 * Keeps the connections of server/kept_resumes.h in two tables. kept_connections holds one row per
 * run and connection number. kept_messages holds that connection's messages, keyed by the same
 * pair plus a position that starts at 1. write replaces a connection's rows by way of remove, so
 * no message of an earlier state survives a rewrite. leftByOtherRuns reads back every other run's
 * connections, then each one's messages, and removeOtherRuns deletes them afterwards. None of
 * these functions opens a transaction of its own.
 */
#include "database/kept_rows.h"

#include "database/db_main.h"

namespace keptrows {

void ensureTables() {
    // IF NOT EXISTS lets every opening of the database run this again without harm.
    dbMain.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kept_connections (run TEXT NOT NULL, connection INTEGER NOT NULL, "
        "key TEXT, computer TEXT, adapter TEXT, workstation TEXT, address TEXT, gone_at REAL NOT NULL DEFAULT 0, "
        "PRIMARY KEY (run, connection))"));
    dbMain.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kept_messages (run TEXT NOT NULL, connection INTEGER NOT NULL, "
        "position INTEGER NOT NULL, resume INTEGER NOT NULL, tag TEXT, text TEXT, at REAL NOT NULL, "
        "holder_reported INTEGER NOT NULL DEFAULT 0, holder_address TEXT, PRIMARY KEY (run, connection, position))"));
    // CREATE TABLE IF NOT EXISTS leaves an existing kept_messages table as it is, so a file made
    // before holder_address existed gets the column through this call.
    dbdetail::addColumnIfMissing(QStringLiteral("kept_messages"), QStringLiteral("holder_address"), QStringLiteral("TEXT"));
}

void remove(const QString& run, quint64 connection) {
    // Messages go before their connection row; both deletes match only this run and connection
    // number, and a pair with no rows deletes nothing without error.
    dbMain.run(QStringLiteral("DELETE FROM kept_messages WHERE run = ? AND connection = ?"), run, connection);
    dbMain.run(QStringLiteral("DELETE FROM kept_connections WHERE run = ? AND connection = ?"), run, connection);
}

void write(const Connection& c) {
    remove(c.run, c.connection);
    dbMain.run(QStringLiteral("INSERT INTO kept_connections (run, connection, key, computer, adapter, workstation, "
                              "address, gone_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               c.run, c.connection, c.key, c.computer, c.adapter, c.workstation, c.address, c.goneAt);
    // Positions follow the order of c.messages and start at 1 (the increment comes first), so
    // three messages are stored as 1, 2, 3; leftByOtherRuns restores that order with ORDER BY
    // position.
    qint64 position = 0;
    for (const Message& m : c.messages)
        dbMain.run(QStringLiteral("INSERT INTO kept_messages (run, connection, position, resume, tag, text, at, "
                                  "holder_reported, holder_address) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   c.run, c.connection, ++position, m.resume ? 1 : 0, m.tag, m.text, m.at, m.holderReported ? 1 : 0,
                   m.holderAddress);
}

QList<Connection> leftByOtherRuns(const QString& run) {
    QList<Connection> left;
    {
        // Every connection is gathered first with an empty message list; the block ends this
        // statement's use before the per-connection message reads below.
        auto s = dbMain.cached(QStringLiteral("SELECT run, connection, key, computer, adapter, workstation, address, "
                                              "gone_at FROM kept_connections WHERE run <> ? ORDER BY run, connection"));
        s->bindAll(run);
        while (s->next())
            left.push_back({s->text(0), static_cast<quint64>(s->int64(1)), s->text(2), s->text(3), s->text(4),
                            s->text(5), s->text(6), s->real(7), {}});
    }
    for (Connection& c : left) {
        auto s = dbMain.cached(QStringLiteral("SELECT resume, tag, text, at, holder_reported, holder_address FROM "
                                              "kept_messages WHERE run = ? AND connection = ? ORDER BY position"));
        s->bindAll(c.run, c.connection);
        // The 0/1 flags stored by write turn back into bools through != 0.
        while (s->next())
            c.messages.push_back(
                {s->int64(0) != 0, s->text(1), s->text(2), s->real(3), s->int64(4) != 0, s->text(5)});
    }
    return left;
}

// Given the current run, this drops everything earlier runs left, messages first as in remove.
void removeOtherRuns(const QString& run) {
    dbMain.run(QStringLiteral("DELETE FROM kept_messages WHERE run <> ?"), run);
    dbMain.run(QStringLiteral("DELETE FROM kept_connections WHERE run <> ?"), run);
}

}  // namespace keptrows
