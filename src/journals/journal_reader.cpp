/*
 * Reads journal tables in chunks, with parameterised conditions. RowFilter collects SQL terms and
 * their bound values. JournalCursor turns them into a count, done day by day with the event loop
 * running between days, and into a walk ordered by an order column or by the identifier, capped at
 * the largest identifier present when the cursor was built. Every chunkRows rows the cursor drops
 * its statement and reopens it past the last row read. The value getters read the current row.
 */
#include "journals/journal_reader.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/event_pump.h"
#include "database/db_main.h"
#include "platform/sqlite_error.h"

namespace journals {

namespace {
// The day number of the date's start at 00:00.
double midnight(const QDate& date) { return toDayNumber(QDateTime(date, QTime(0, 0))); }

// The query paths check this first and raise an engine error when the database is closed.
void requireDatabase() {
    if (!dbMain.isOpen()) sqlite::raise(sqlite::kOtherEngineErrorBase + 21, QStringLiteral("The database is not open."));
}
}  // namespace

// One condition with one bound value.
void RowFilter::add(const QString& condition, const QVariant& value) { terms.append({condition, {value}}); }

// The terms joined with AND in the order they were added; no terms give "".
QString RowFilter::sql() const {
    QStringList conditions;
    for (const Term& t : terms) conditions << t.condition;
    return conditions.join(QStringLiteral(" AND "));
}

// The values flattened in term order, so they line up with the "?" marks of sql().
QVariantList RowFilter::values() const {
    QVariantList all;
    for (const Term& t : terms) all << t.values;
    return all;
}

// A zero day leaves that side open. The bounds cover whole days, from the start of fromDay's date
// to before the start of the day after toDay's, so an afternoon end on the 3rd still takes in all
// of the 3rd.
void RowFilter::addDays(const QString& column, double fromDay, double toDay) {
    if (fromDay != 0) add(column + QStringLiteral(" >= ?"), midnight(fromDayNumber(fromDay).date()));
    if (toDay != 0) add(column + QStringLiteral(" < ?"), midnight(fromDayNumber(toDay).date().addDays(1)));
    // Only the first column given both bounds is recorded; scan() counts that range one day at a
    // time.
    if (fromDay != 0 && toDay != 0 && dayColumn.isEmpty()) {
        dayColumn = column;
        // These are the two terms just added: the lower bound, then the upper bound.
        dayFrom = terms.at(terms.size() - 2).values.value(0);
        dayTo = terms.last().values.value(0);
    }
}

void RowFilter::addNumberList(const QString& column, const QString& list) {
    if (list.isEmpty()) return;
    Term term;
    QStringList marks;
    for (const QString& item : list.split(u',')) {
        bool ok = false;
        // Items are trimmed, so "2, 3,4" gives "Type IN (?, ?, ?)" bound to 2, 3 and 4. An empty
        // or non-numeric item, as in "2,,3", raises error 3075.
        const qint64 n = item.trimmed().toLongLong(&ok);
        if (!ok)
            throw AppError(3075, QStringLiteral("Syntax error in query expression: '%1' is not a number").arg(item), QStringLiteral("sqlite"));
        term.values << n;
        marks << QStringLiteral("?");
    }
    term.condition = QStringLiteral("%1 IN (%2)").arg(column, marks.join(QStringLiteral(", ")));
    terms.append(term);
}

JournalCursor::JournalCursor(const QString& table, const QStringList& columns, const QString& orderColumn, const QString& idColumn,
                             const RowFilter& filter, int chunkRows)
    : filter_(filter), table_(table), order_(orderColumn), id_(idColumn), chunkRows_(std::max(1, chunkRows)) {
    requireDatabase();
    // Rows added later, with larger identifiers, stay out of both the count and the walk. An empty
    // table reads as 0.
    maxId_ = dbMain.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(id_, table_)).toLongLong();
    QStringList selected = columns;
    // The last two selected columns are the walk's place, read by pause(): the order value (the
    // identifier again in identifier order) and the identifier.
    selected << (order_.isEmpty() ? id_ : order_) << id_;
    width_ = static_cast<int>(selected.size());
    select_ = selected.join(QStringLiteral(", "));
    // "+": the bound on the identifier must not draw the planner away from
    // the order column's index to a walk of the whole table.
    QStringList conditions;
    conditions << (order_.isEmpty() ? QStringLiteral("%1 <= ?") : QStringLiteral("+%1 <= ?")).arg(id_);
    // The identifier cap is always the first bound value.
    values_ << maxId_;
    // The lower bound on the order column is kept apart: from the second
    // chunk on, the last row read takes its place, so that every chunk seeks
    // straight to where the one before ended.
    const QString lower = order_ + QStringLiteral(" >= ?");
    for (const RowFilter::Term& term : filter.terms) {
        // Only the first term written exactly as "<order> >= ?" is taken out; any other lower
        // bound stays an ordinary condition.
        if (!order_.isEmpty() && term.condition == lower && !lowerBound_.isValid()) {
            lowerBound_ = term.values.value(0);
            continue;
        }
        // In identifier order the rows are walked by their identifier: the
        // other columns' indexes would make every chunk sort the whole period.
        conditions << (order_.isEmpty() ? u'+' + term.condition : term.condition);
        values_ << term.values;
    }
    where_ = conditions.join(QStringLiteral(" AND "));
    // The count is free to use every index.
    countWhere_ = filter.terms.isEmpty() ? QStringLiteral("%1 <= ?").arg(id_) : filter.sql() + QStringLiteral(" AND %1 <= ?").arg(id_);
    countValues_ = filter.values();
    countValues_ << maxId_;
}

void JournalCursor::scan() {
    // The count is computed once and kept; rewind() does not clear it.
    if (count_ >= 0) return;
    requireDatabase();
    // Free to use every index. The walk in identifier order starts at the
    // first identifier selected; in a column's order the walk seeks by that
    // column, and the smallest identifier, an aggregate over every row
    // counted, would cost twice the count itself.
    const bool firstNeeded = order_.isEmpty();
    const QString select = QStringLiteral("SELECT COUNT(*)%1 FROM %2 WHERE ")
                               .arg(firstNeeded ? QStringLiteral(", MIN(%1)").arg(id_) : QString(), table_);
    // first starts past the cap, so with no matching row open() seeks beyond every identifier and
    // reads nothing.
    qint64 count = 0, first = maxId_ + 1;
    const auto add = [&](sqlite::CachedStatement& s, const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i) s->bindVariant(i + 1, values.at(i));
        // A result without a row adds nothing.
        if (!s->next()) return;
        count += s->int64(0);
        if (firstNeeded && !s->isNull(1)) first = std::min(first, s->int64(1));
    };
    const QDateTime from = filter_.dayFrom.isValid() ? fromDayNumber(filter_.dayFrom.toDouble()) : QDateTime();
    const QDateTime to = filter_.dayTo.isValid() ? fromDayNumber(filter_.dayTo.toDouble()) : QDateTime();
    // Without a recorded day range, one statement counts everything.
    if (filter_.dayColumn.isEmpty() || !from.isValid() || !to.isValid()) {
        sqlite::CachedStatement s = dbMain.cached(select + countWhere_);
        add(s, countValues_);
    } else {
        QStringList conditions;
        QVariantList values;
        for (const RowFilter::Term& term : filter_.terms) {
            // Both stored day bounds start with the day column and a space, so they drop out and
            // each day's own bounds replace them.
            if (term.condition.startsWith(filter_.dayColumn + u' ')) continue;
            conditions << term.condition;
            values << term.values;
        }
        conditions << filter_.dayColumn + QStringLiteral(" >= ?") << filter_.dayColumn + QStringLiteral(" < ?")
                   << id_ + QStringLiteral(" <= ?");
        const QString sql = select + conditions.join(QStringLiteral(" AND "));
        EventPump pump;
        // One statement per day. A range from the 1st to the 3rd has its upper bound at the start
        // of the 4th, so the 1st, 2nd and 3rd are counted.
        for (QDate day = from.date(); day < to.date(); day = day.addDays(1)) {
            {
                // The inner scope ends the statement before the pump runs, so none is held while
                // events are handled.
                sqlite::CachedStatement s = dbMain.cached(sql);
                add(s, QVariantList(values) << midnight(day) << midnight(day.addDays(1)) << maxId_);
            }
            // After events have run, the database is checked again before the next day.
            if (pump.stepNow()) requireDatabase();
        }
    }
    count_ = count;
    firstId_ = first;
}

// After the first call this returns the kept count.
qint64 JournalCursor::count() {
    // The count lets the event loop run.
    if (count_ < 0) pause();
    scan();
    return count_;
}

// In identifier order this is the exact count. In column order it is the identifier span from the
// first to the last matching row, at least 1, and 0 when nothing matches; identifiers 100 and 160
// give 61 however many rows lie between them.
qint64 JournalCursor::estimate() {
    if (order_.isEmpty()) return count();
    requireDatabase();
    QString where = where_;
    QVariantList values = values_;
    // Takes in the lower bound set apart in the constructor, as the walk's first chunk does.
    if (lowerBound_.isValid()) {
        where += QStringLiteral(" AND %1 >= ?").arg(order_);
        values << lowerBound_;
    }
    // The identifier of the first (or last) row in the walk's order: one seek in the column's index.
    const auto edge = [&](const QString& direction, qint64& id) {
        sqlite::CachedStatement s =
            dbMain.cached(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 %5, %1 %5 LIMIT 1").arg(id_, table_, where, order_, direction));
        for (int i = 0; i < values.size(); ++i) s->bindVariant(i + 1, values.at(i));
        if (!s->next()) return false;
        id = s->int64(0);
        return true;
    };
    qint64 first = 0, last = 0;
    // Both edges must exist; if either is missing the result is 0.
    if (!edge(QStringLiteral("ASC"), first) || !edge(QStringLiteral("DESC"), last)) return 0;
    return std::max<qint64>(1, last - first + 1);
}

// Back to the first row; the count and first identifier from scan() stay.
void JournalCursor::rewind() {
    statement_.reset();
    rowsInStatement_ = 0;
    started_ = exhausted_ = false;
    lastOrder_ = QVariant();
    lastId_ = 0;
}

void JournalCursor::pause() {
    if (!statement_) return;
    // Without a row read from this statement the earlier place stays, so a pause right after open
    // loses nothing.
    if (rowsInStatement_ > 0) {
        // The place: the current row's order value and identifier.
        lastOrder_ = row().value(width_ - 2);
        lastId_ = row().int64(width_ - 1);
        started_ = true;
    }
    statement_.reset();
    rowsInStatement_ = 0;
}

void JournalCursor::open() {
    requireDatabase();
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(select_, table_, where_);
    QVariantList values = values_;
    // Resuming: the walk restarts just past the place that pause() saved.
    if (started_) {
        if (order_.isEmpty()) {
            sql += QStringLiteral(" AND %1 > ?").arg(id_);
            values << lastId_;
        } else {
            // A row value: the order column's index (which holds the row id) seeks straight to it.
            sql += QStringLiteral(" AND (%1, %2) > (?, ?)").arg(order_, id_);
            values << lastOrder_ << lastId_;
        }
    } else if (lowerBound_.isValid()) {
        sql += QStringLiteral(" AND %1 >= ?").arg(order_);
        values << lowerBound_;
    } else if (order_.isEmpty()) {
        scan();
        sql += QStringLiteral(" AND %1 >= ?").arg(id_);
        values << firstId_;
    }
    // The ORDER BY matches the place comparison above, with the identifier breaking ties in column
    // order.
    sql += order_.isEmpty() ? QStringLiteral(" ORDER BY %1").arg(id_) : QStringLiteral(" ORDER BY %1, %2").arg(order_, id_);
    statement_.emplace(dbMain.cached(sql));
    // The constructor's values come first, then the seek values, in the order of the "?" marks.
    for (int i = 0; i < values.size(); ++i) row().bindVariant(i + 1, values.at(i));
    rowsInStatement_ = 0;
}

bool JournalCursor::next() {
    // After chunkRows rows the statement is released, and it is reopened past the last row for the
    // next chunk.
    if (statement_ && rowsInStatement_ >= chunkRows_) pause();
    if (!statement_) {
        if (exhausted_) return false;
        open();
    }
    if (row().next()) {
        ++rowsInStatement_;
        return true;
    }
    statement_.reset();
    rowsInStatement_ = 0;
    // Once the rows run out, next() keeps returning false until rewind().
    exhausted_ = true;
    return false;
}

using Type = sqlite::Statement::Type;

bool JournalCursor::isNull(int column) const { return row().column(column).type() == Type::Null; }

// Numbers as they are; a text or a blob as its QVariant converts it.
double JournalCursor::real(int column) const {
    const sqlite::Statement::Column value = row().column(column);
    switch (value.type()) {
    case Type::Real: return value.real();
    case Type::Integer: return static_cast<double>(value.int64());
    // A NULL reads as 0, so a missing income adds 0 to a sum.
    case Type::Null: return 0;
    default: return row().value(column).toDouble();
    }
}

qint64 JournalCursor::integer(int column) const {
    const sqlite::Statement::Column value = row().column(column);
    switch (value.type()) {
    case Type::Integer: return value.int64();
    // A NULL gives 0; a real or a text goes through QVariant's conversion.
    case Type::Null: return 0;
    default: return row().value(column).toLongLong();
    }
}

QString JournalCursor::text(int column) const {
    const sqlite::Statement::Column value = row().column(column);
    // Text is decoded from UTF-8; other types go through QVariant.
    if (value.type() == Type::Text) return QString::fromUtf8(value.utf8());
    return row().value(column).toString();
}

QByteArray JournalCursor::utf8(int column) const {
    const sqlite::Statement::Column value = row().column(column);
    if (value.type() == Type::Text) {
        const QByteArrayView bytes = value.utf8();
        // The array shares the statement's bytes without copying, so it has to be used or copied
        // before the cursor moves on.
        return QByteArray::fromRawData(bytes.data(), bytes.size());
    }
    // Other types go through text(), so this array owns its bytes.
    return text(column).toUtf8();
}

// Reads the column's values in the table's first and last rows by identifier.
bool firstAndLastByIdentifier(const QString& table, const QString& column, const QString& idColumn, double& first, double& last) {
    requireDatabase();
    const QVariant a = dbMain.scalar(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT 1").arg(column, table, idColumn));
    // With no row the result is false, and first and last are left as they were.
    if (!a.isValid()) return false;
    const QVariant b = dbMain.scalar(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 DESC LIMIT 1").arg(column, table, idColumn));
    first = a.toDouble();
    last = b.toDouble();
    return true;
}

}  // namespace journals
