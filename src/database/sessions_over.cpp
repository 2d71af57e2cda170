#include "database/sessions_over.h"

#include "database/db_main.h"

namespace sessionsover {

namespace {

// The kinds whose end the runs keep: those whose count says whether a
// resume is taken. Free and self-service sessions keep their rows.
const QString kKinds = QStringLiteral("(1, 2, 4)");

struct Run {
    qint64 first = 0, last = 0;
    int ended = 0;
};

std::optional<Run> runAt(const QString& sql, qint64 session) {
    const sqlite::QueryResult r = dbMain.query(sql, session);
    if (r.count() == 0) return std::nullopt;
    return Run{r.value(0, 0).toLongLong(), r.value(0, 1).toLongLong(), r.value(0, 2).toInt()};
}

// Whether a card, member or post-paid session lies strictly between the two
// numbers: one that is not over, as none of the runs holds it.
bool sessionBetween(qint64 after, qint64 before) {
    return dbMain
        .scalar(QStringLiteral("SELECT 1 FROM journ_sessions WHERE ID > ? AND ID < ? AND type IN ") + kKinds +
                    QStringLiteral(" LIMIT 1"),
                after, before)
        .isValid();
}

// The session joins the runs: with the run before it and the one after it
// when they end alike and nothing that is not over lies between.
void add(qint64 session, int ended) {
    const auto before = runAt(QStringLiteral("SELECT first_id, last_id, ended FROM sessions_over WHERE first_id <= ? "
                                             "ORDER BY first_id DESC LIMIT 1"),
                              session);
    if (before && before->last >= session) return;
    const auto after = runAt(
        QStringLiteral("SELECT first_id, last_id, ended FROM sessions_over WHERE first_id > ? ORDER BY first_id LIMIT 1"),
        session);
    Run joined{session, session, ended};
    if (before && before->ended == ended && !sessionBetween(before->last, session)) {
        joined.first = before->first;
        dbMain.run(QStringLiteral("DELETE FROM sessions_over WHERE first_id = ?"), before->first);
    }
    if (after && after->ended == ended && !sessionBetween(session, after->first)) {
        joined.last = after->last;
        dbMain.run(QStringLiteral("DELETE FROM sessions_over WHERE first_id = ?"), after->first);
    }
    dbMain.run(QStringLiteral("INSERT INTO sessions_over (first_id, last_id, ended) VALUES (?, ?, ?)"), joined.first,
               joined.last, joined.ended);
}

}  // namespace

void ensureTable() {
    dbMain.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sessions_over (first_id INTEGER PRIMARY KEY, "
                               "last_id INTEGER NOT NULL, ended INTEGER NOT NULL)"));
}

int endOf(qint32 session) {
    return dbMain
        .scalar(QStringLiteral("SELECT o.ended FROM sessions_over o JOIN journ_sessions j ON j.ID = ? AND j.type IN ") +
                    kKinds +
                    QStringLiteral(" WHERE o.first_id = (SELECT MAX(first_id) FROM sessions_over WHERE first_id <= ?) "
                                   "AND o.last_id >= ?"),
                session, session, session)
        .toInt();
}

int dropOver() {
    const sqlite::QueryResult over = dbMain.query(
        QStringLiteral("SELECT c.session_id, c.ended, j.type FROM session_counts c JOIN journ_sessions j ON j.ID = "
                       "c.session_id WHERE c.ended <> 0 AND j.type IN ") +
        kKinds + QStringLiteral(" ORDER BY c.session_id"));
    if (over.count() == 0) return 0;
    sqlite::Transaction tr(dbMain);
    for (int r = 0; r < over.count(); ++r) {
        const qint64 session = over.value(r, 0).toLongLong();
        add(session, over.value(r, 1).toInt());
        dbMain.run(QStringLiteral("DELETE FROM session_counts WHERE session_id = ?"), session);
        dbMain.run(QStringLiteral("DELETE FROM session_sales WHERE session_id = ?"), session);
        // A post-paid session's adapter stays: a settlement is told to its
        // own workstation only, whenever it comes back.
        if (over.value(r, 2).toInt() != 1)
            dbMain.run(QStringLiteral("DELETE FROM session_adapters WHERE session_id = ?"), session);
    }
    tr.commit();
    return over.count();
}

void dropPurged() {
    dbMain.run(QStringLiteral("DELETE FROM sessions_over WHERE NOT EXISTS (SELECT 1 FROM journ_sessions WHERE ID "
                              "BETWEEN first_id AND last_id)"));
}

QString notOver(const QString& column) {
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM sessions_over o WHERE %1 BETWEEN o.first_id AND o.last_id)")
        .arg(column);
}

}  // namespace sessionsover
