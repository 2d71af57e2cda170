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

// Its workstation may still report on the session of the journal row `row`:
// its row is open (a record holds it), or its computer has not gone on
// (goneOn): the same rule, with the latest row of each computer taken once
// for the whole query.
QString mayReport(const QString& row) {
    return QStringLiteral("(%1.date_end IS NULL OR %1.ID IN (SELECT MAX(ID) FROM journ_sessions WHERE "
                          "COALESCE(computer_name, '') <> '' GROUP BY computer_name COLLATE NOCASE))")
        .arg(row);
}

}  // namespace

void ensureTable() {
    dbMain.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sessions_over (first_id INTEGER PRIMARY KEY, "
                               "last_id INTEGER NOT NULL, ended INTEGER NOT NULL)"));
}

QString endOf(const QString& row) {
    // The count while there is one; else, for a kind the runs keep, the run
    // that holds the session.
    return QStringLiteral("COALESCE((SELECT c.ended FROM session_counts c WHERE c.session_id = %1.ID), CASE WHEN "
                          "%1.type IN %2 THEN (SELECT o.ended FROM sessions_over o WHERE o.first_id = (SELECT "
                          "MAX(first_id) FROM sessions_over WHERE first_id <= %1.ID) AND o.last_id >= %1.ID) END, 0)")
        .arg(row, kKinds);
}

QString goneOn(const QString& row) {
    return QStringLiteral("(COALESCE(%1.computer_name, '') = '' OR EXISTS (SELECT 1 FROM journ_sessions k WHERE k.ID > "
                          "%1.ID AND k.computer_name = %1.computer_name COLLATE NOCASE))")
        .arg(row);
}

QString mayBeResumed(const QString& row) {
    return QStringLiteral("%1.type IN ").arg(row) + kKinds + QStringLiteral(" AND ") + mayReport(row) +
           QStringLiteral(" AND ") + endOf(row) + QStringLiteral(" = 0");
}

std::optional<int> endOf(qint32 session) {
    const sqlite::QueryResult r = dbMain.query(
        QStringLiteral("SELECT ") + endOf(QStringLiteral("j")) +
            QStringLiteral(", EXISTS (SELECT 1 FROM session_counts WHERE session_id = j.ID) FROM journ_sessions j "
                           "WHERE j.ID = ?"),
        session);
    if (r.count() == 0) return std::nullopt;
    const int end = r.value(0, 0).toInt();
    if (end == 0 && !r.value(0, 1).toBool()) return std::nullopt;
    return end;
}

namespace {
// Its workstation no longer reports on the session (mayReport, for one row).
bool leftBehind(qint64 session) {
    return dbMain
        .scalar(QStringLiteral("SELECT 1 FROM journ_sessions j WHERE j.ID = ? AND j.date_end IS NOT NULL AND ") +
                    goneOn(QStringLiteral("j")),
                session)
        .isValid();
}
}  // namespace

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
        // A post-paid session's adapter stays while its computer has not
        // gone on to a later session (wentOn): the payment is attached, and
        // a settlement told, to its own workstation only, which resumes
        // only the session it had.
        if (over.value(r, 2).toInt() != 1 || leftBehind(session))
            dbMain.run(QStringLiteral("DELETE FROM session_adapters WHERE session_id = ?"), session);
    }
    tr.commit();
    return over.count();
}

// Both walk the adapters kept (a few hundred), not the journal: CROSS JOIN
// keeps SQLite from scanning the journal's rows before the session number.
void wentOn(qint32 session, const QString& computer) {
    if (computer.isEmpty()) return;
    dbMain.run(QStringLiteral("DELETE FROM session_adapters WHERE session_id IN (SELECT j.ID FROM session_adapters a "
                              "CROSS JOIN journ_sessions j ON j.ID = a.session_id WHERE a.session_id < ? AND "
                              "j.type = 1 AND j.date_end IS NOT NULL AND j.computer_name = ? COLLATE NOCASE AND ") +
                   endOf(QStringLiteral("j")) + QStringLiteral(" <> 0)"),
               session, computer);
}

void dropAdaptersLeftBehind() {
    dbMain.run(QStringLiteral("DELETE FROM session_adapters WHERE session_id IN (SELECT j.ID FROM session_adapters a "
                              "CROSS JOIN journ_sessions j ON j.ID = a.session_id WHERE j.type = 1 AND ") +
               endOf(QStringLiteral("j")) + QStringLiteral(" <> 0 AND NOT ") + mayReport(QStringLiteral("j")) +
               QStringLiteral(")"));
}

void dropPurged() {
    dbMain.run(QStringLiteral("DELETE FROM sessions_over WHERE NOT EXISTS (SELECT 1 FROM journ_sessions WHERE ID "
                              "BETWEEN first_id AND last_id)"));
}

}  // namespace sessionsover
