/*
 * Builds and runs the journal queries. Each public call first checks that the database is open,
 * then collects its conditions in a Conditions object. Those conditions name only fixed columns,
 * and every value is bound as a parameter. run issues SELECT * with the conditions joined by AND
 * and a fixed ORDER BY, and copies the rows into a QueryResult. A malformed number or an empty
 * condition list throws error 3075 through invalid, and the guardRaise around each call reports
 * it. The snapshot is assigned only after run returns, so a failed call leaves the previous one in
 * place.
 */
#include "database/queries.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "database/db_main.h"
#include "database/recharges_table.h"
#include "platform/sqlite_error.h"

#include <QVariantList>

// Each snapshot keeps its rows until the next successful query of its kind, or until
// clearQueryResults.
sqlite::QueryResult rsQueryIncome, rsQuerySessions, rsQueryRecharges, rsQueryUrls, rsQueryEvents;

namespace {

constexpr qint32 kErrSyntax = 3075;

[[noreturn]] void invalid(const QString& what) {
    throw AppError(kErrSyntax, QStringLiteral("Syntax error in query expression: %1").arg(what), QStringLiteral("sqlite"));
}

qint64 number(const QString& text) {
    bool ok = false;
    // Surrounding spaces are allowed, so " 12" reads as 12; empty text, or text such as "1.5" or
    // "12a", throws.
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok) invalid(QStringLiteral("'%1' is not a number").arg(text));
    return n;
}

// The day number of 00:00 on the given calendar date.
double midnight(const QDate& date) { return toDayNumber(QDateTime(date, QTime(0, 0))); }

// The conditions of one statement, joined by AND, with their values.
class Conditions {
public:
    void add(const QString& condition, const QVariant& value) {
        conditions_ << condition;
        values_ << value;
    }
    void addNumbers(const QString& column, const QString& list) {
        QStringList marks;
        // Every comma-separated item becomes one bound mark: "1, 3" gives "Type IN (?, ?)" with 1
        // and 3, while an empty item, as in "1,,3" or a trailing comma, throws.
        for (const QString& item : list.split(u',')) {
            values_ << number(item);
            marks << QStringLiteral("?");
        }
        conditions_ << QStringLiteral("%1 IN (%2)").arg(column, marks.join(QStringLiteral(", ")));
    }
    // Whole calendar days: from 00:00:00 of the first, up to the start of the
    // day after the last (the time of day of the arguments does not count).
    void addDays(const QString& column, double fromDate, double toDate) {
        // A bound of exactly 0 is left out. The upper bound is the midnight after the last day,
        // compared with <, so a stamp at 23:59 on the last day is selected and one at 00:00 the
        // next day is not.
        if (fromDate != 0) add(column + QStringLiteral(" >= ?"), midnight(fromDayNumber(fromDate).date()));
        if (toDate != 0) add(column + QStringLiteral(" < ?"), midnight(fromDayNumber(toDate).date().addDays(1)));
    }
    bool isEmpty() const { return conditions_.isEmpty(); }

    sqlite::QueryResult run(const QString& table, const QString& order) const {
        // Refusing an empty list stops a call with no arguments from reading the whole table.
        if (conditions_.isEmpty()) invalid(QStringLiteral("no condition"));
        sqlite::CachedStatement s = dbMain.cached(QStringLiteral("SELECT * FROM %1 WHERE %2%3")
                                                      .arg(table, conditions_.join(QStringLiteral(" AND ")), order));
        // SQLite numbers parameters from 1. add and addNumbers append values in the same order as
        // their marks, so index i + 1 matches the i-th value.
        for (int i = 0; i < values_.size(); ++i) s->bindVariant(i + 1, values_.at(i));
        return sqlite::QueryResult::read(*s);
    }

private:
    QStringList conditions_;
    QVariantList values_;
};

// The read fails like any other while the database is closed.
void requireDatabase() {
    // This check runs before any condition is built, so a closed database is reported as such and
    // not as a parse error.
    if (!dbMain.isOpen())
        sqlite::raise(sqlite::kOtherEngineErrorBase + 21, QStringLiteral("The database is not open."));
}

Conditions incomeConditions(double fromDate, double toDate, const QString& incomeTypes) {
    Conditions c;
    c.addDays(QStringLiteral("date_stamp"), fromDate, toDate);
    if (!incomeTypes.isEmpty()) c.addNumbers(QStringLiteral("Type"), incomeTypes);
    return c;
}

const QString kByIncomeId = QStringLiteral(" ORDER BY ID");

// The rows of a period, a card and a member, in the order of their date.
sqlite::QueryResult accountRows(const QString& table, const QString& dateColumn, double fromDate, double toDate, const QString& cardId,
                                const QString& clientLogin) {
    requireDatabase();
    Conditions c;
    c.addDays(dateColumn, fromDate, toDate);
    // The card is matched as a decimal number and the login as text.
    if (!cardId.isEmpty()) c.add(QStringLiteral("card_id = ?"), number(cardId));
    if (!clientLogin.isEmpty()) c.add(QStringLiteral("client_login = ?"), clientLogin);
    return c.run(table, QStringLiteral(" ORDER BY ") + dateColumn);
}

}  // namespace

namespace modFunctionsDB {

void subQueryIncome(double fromDate, double toDate, const QString& incomeTypes, const QString& cardId, const QString& incomeId,
                    const QString& clientLogin) {
    guardRaise(QStringLiteral("modFunctionsDB.subQueryIncomeError"), [&] {
        requireDatabase();
        Conditions c;
        c.addDays(QStringLiteral("date_stamp"), fromDate, toDate);
        if (!incomeId.isEmpty()) c.add(QStringLiteral("ID = ?"), number(incomeId));
        if (!incomeTypes.isEmpty()) c.addNumbers(QStringLiteral("Type"), incomeTypes);
        if (!cardId.isEmpty()) c.add(QStringLiteral("card_id = ?"), number(cardId));
        if (!clientLogin.isEmpty()) c.add(QStringLiteral("client_login = ?"), clientLogin);
        // rsQueryIncome is replaced only when run returns, so a thrown error leaves the earlier
        // rows.
        rsQueryIncome = c.run(QStringLiteral("journ_income"), kByIncomeId);
    });
}

void subQueryJournIncome(double fromDate, double toDate, const QString& incomeTypes, sqlite::QueryResult& result) {
    guardRaise(QStringLiteral("modFunctionsDB.subQueryJournIncomeError"), [&] {
        requireDatabase();
        result = incomeConditions(fromDate, toDate, incomeTypes).run(QStringLiteral("journ_income"), kByIncomeId);
    });
}

void subQueryJournIncome1(double fromDate, double toDate, const QString& incomeTypes, const QString& operatorLogin,
                          sqlite::QueryResult& result) {
    guardRaise(QStringLiteral("modFunctionsDB.subQueryJournIncome1Error"), [&] {
        requireDatabase();
        Conditions c = incomeConditions(fromDate, toDate, incomeTypes);
        // The operator condition only narrows a period or a type; alone it is refused.
        if (c.isEmpty()) invalid(QStringLiteral("an operator without a period or an income type"));
        // The login is added even when it is empty; an empty operatorLogin then matches only rows
        // whose login is empty text.
        c.add(QStringLiteral("login = ?"), operatorLogin);
        result = c.run(QStringLiteral("journ_income"), kByIncomeId);
    });
}

void subQuerySession(double fromDate, double toDate, const QString& cardId, const QString& clientLogin) {
    guardRaise(QStringLiteral("modFunctionsDB.subQuerySessionError"), [&] {
        rsQuerySessions = accountRows(QStringLiteral("journ_sessions"), QStringLiteral("date_start"), fromDate, toDate, cardId, clientLogin);
    });
}

void subQueryRecharges(bool forCards, bool forMembers, bool forPrePaid, bool forPostPaid, std::optional<qint16> order,
                       std::optional<bool> unlimitedPlay) {
    guardRaise(QStringLiteral("modFunctionsDB.subQueryRechargesError"), [&] {
        requireDatabase();
        Conditions c;
        // Flags are stored as -1 for set, so a requested target must hold -1; a flag the caller
        // leaves false adds no condition at all, rather than requiring 0.
        const QVariant yes(-1);
        if (forCards) c.add(QStringLiteral("type_card = ?"), yes);
        if (forMembers) c.add(QStringLiteral("type_client = ?"), yes);
        if (forPrePaid) c.add(QStringLiteral("type_prepaid_ss = ?"), yes);
        if (forPostPaid) c.add(QStringLiteral("type_postpaid_ss = ?"), yes);
        // When given, unlimitedPlay filters both ways: true matches -1, false matches 0. With no
        // target flag and no unlimitedPlay, the list stays empty and run refuses the query.
        if (unlimitedPlay) c.add(QStringLiteral("unlimited_play = ?"), QVariant(*unlimitedPlay ? -1 : 0));
        QString orderBy;
        // A missing order counts as 1, by caption; order 3, for example, takes its columns from
        // rechargesIndexOrder(3).
        switch (order.value_or(1)) {
        case 0: orderBy = QStringLiteral(" ORDER BY id"); break;
        case 1: orderBy = QStringLiteral(" ORDER BY caption COLLATE NOCASE, time, price"); break;
        case 2:
        case 3:
        case 4:
        // order holds a value in these cases, since a missing one became 1 above.
        case 5: orderBy = QStringLiteral(" ORDER BY ") + dbschema::rechargesIndexOrder(*order); break;
        // Any other number adds no ORDER BY, leaving the rows in the engine's order.
        default: break;
        }
        rsQueryRecharges = c.run(QStringLiteral("recharges"), orderBy);
    });
}

// The fourth argument is never read.
void subQueryURLs(double fromDate, double toDate, const QString& cardId, const QString&, const QString& clientLogin) {
    guardRaise(QStringLiteral("modFunctionsDB.subQueryURLsError"), [&] {
        rsQueryUrls = accountRows(QStringLiteral("urls"), QStringLiteral("date_stamp"), fromDate, toDate, cardId, clientLogin);
    });
}

void subQueryEvent(double fromDate, double toDate) {
    guardRaise(QStringLiteral("modFunctionsDB.subQueryEventError"), [&] {
        requireDatabase();
        Conditions c;
        // Unlike addDays, both bounds are always added, so a 0 here means a real day and not an
        // open end; equal from and to dates select that one whole day.
        c.add(QStringLiteral("date_stamp >= ?"), midnight(fromDayNumber(fromDate).date()));
        c.add(QStringLiteral("date_stamp < ?"), midnight(fromDayNumber(toDate).date().addDays(1)));
        rsQueryEvents = c.run(QStringLiteral("events"), QStringLiteral(" ORDER BY date_stamp"));
    });
}

void clearQueryResults() {
    // Each of the five snapshots is replaced with an empty result.
    for (sqlite::QueryResult* r : {&rsQueryIncome, &rsQuerySessions, &rsQueryRecharges, &rsQueryUrls, &rsQueryEvents})
        *r = sqlite::QueryResult();
}

}  // namespace modFunctionsDB
