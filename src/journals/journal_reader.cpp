#include "journals/journal_reader.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/event_pump.h"
#include "database/db_main.h"
#include "platform/sqlite_error.h"


namespace journals {

namespace {
double midnight(const QDate& date) { return toDayNumber(QDateTime(date, QTime(0, 0))); }

void requireDatabase() {
    if (!dbMain.isOpen()) sqlite::raise(sqlite::kOtherEngineErrorBase + 21, QStringLiteral("The database is not open."));
}
}  // namespace

void RowFilter::add(const QString& condition, const QVariant& value) { terms.append({condition, {value}}); }

QString RowFilter::sql() const {
    QStringList conditions;
    for (const Term& t : terms) conditions << t.condition;
    return conditions.join(QStringLiteral(" AND "));
}

QVariantList RowFilter::values() const {
    QVariantList all;
    for (const Term& t : terms) all << t.values;
    return all;
}

void RowFilter::addDays(const QString& column, double fromDay, double toDay) {
    if (fromDay != 0) add(column + QStringLiteral(" >= ?"), midnight(fromDayNumber(fromDay).date()));
    if (toDay != 0) add(column + QStringLiteral(" < ?"), midnight(fromDayNumber(toDay).date().addDays(1)));
    if (fromDay != 0 && toDay != 0 && dayColumn.isEmpty()) {
        dayColumn = column;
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
    maxId_ = dbMain.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(id_, table_)).toLongLong();
    QStringList selected = columns;
    selected << (order_.isEmpty() ? id_ : order_) << id_;
    width_ = static_cast<int>(selected.size());
    select_ = selected.join(QStringLiteral(", "));
    // "+": the bound on the identifier must not draw the planner away from
    // the order column's index to a walk of the whole table.
    QStringList conditions;
    conditions << (order_.isEmpty() ? QStringLiteral("%1 <= ?") : QStringLiteral("+%1 <= ?")).arg(id_);
    values_ << maxId_;
    // The lower bound on the order column is kept apart: from the second
    // chunk on, the last row read takes its place, so that every chunk seeks
    // straight to where the one before ended.
    const QString lower = order_ + QStringLiteral(" >= ?");
    for (const RowFilter::Term& term : filter.terms) {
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
    if (count_ >= 0) return;
    requireDatabase();
    // Both free to use every index; the walk in identifier order starts at the first identifier selected.
    const QString select = QStringLiteral("SELECT COUNT(*), MIN(%1) FROM %2 WHERE ").arg(id_, table_);
    qint64 count = 0, first = maxId_ + 1;
    const auto add = [&](sqlite::CachedStatement& s, const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i) s->bindVariant(i + 1, values.at(i));
        if (!s->next()) return;
        count += s->int64(0);
        if (!s->isNull(1)) first = std::min(first, s->int64(1));
    };
    const QDateTime from = filter_.dayFrom.isValid() ? fromDayNumber(filter_.dayFrom.toDouble()) : QDateTime();
    const QDateTime to = filter_.dayTo.isValid() ? fromDayNumber(filter_.dayTo.toDouble()) : QDateTime();
    if (filter_.dayColumn.isEmpty() || !from.isValid() || !to.isValid()) {
        sqlite::CachedStatement s = dbMain.cached(select + countWhere_);
        add(s, countValues_);
    } else {
        QStringList conditions;
        QVariantList values;
        for (const RowFilter::Term& term : filter_.terms) {
            if (term.condition.startsWith(filter_.dayColumn + u' ')) continue;
            conditions << term.condition;
            values << term.values;
        }
        conditions << filter_.dayColumn + QStringLiteral(" >= ?") << filter_.dayColumn + QStringLiteral(" < ?")
                   << id_ + QStringLiteral(" <= ?");
        const QString sql = select + conditions.join(QStringLiteral(" AND "));
        EventPump pump;
        for (QDate day = from.date(); day < to.date(); day = day.addDays(1)) {
            {
                sqlite::CachedStatement s = dbMain.cached(sql);
                add(s, QVariantList(values) << midnight(day) << midnight(day.addDays(1)) << maxId_);
            }
            if (pump.stepNow()) requireDatabase();
        }
    }
    count_ = count;
    firstId_ = first;
}

qint64 JournalCursor::count() {
    scan();
    return count_;
}

void JournalCursor::rewind() {
    chunk_.clear();
    bytes_.clear();
    rowsInChunk_ = 0;
    position_ = -1;
    started_ = exhausted_ = false;
    lastOrder_ = QVariant();
    lastId_ = 0;
}

void JournalCursor::readChunk() {
    requireDatabase();
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(select_, table_, where_);
    QVariantList values = values_;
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
    sql += order_.isEmpty() ? QStringLiteral(" ORDER BY %1").arg(id_) : QStringLiteral(" ORDER BY %1, %2").arg(order_, id_);
    sql += QStringLiteral(" LIMIT %1").arg(chunkRows_);
    sqlite::CachedStatement s = dbMain.cached(sql);
    for (int i = 0; i < values.size(); ++i) s->bindVariant(i + 1, values.at(i));
    chunk_.clear();
    bytes_.clear();
    rowsInChunk_ = 0;
    while (s->next()) {
        for (int c = 0; c < width_; ++c) {
            Value v;
            switch (s->type(c)) {
            case sqlite::Statement::Type::Integer:
                v.kind = Value::Integer;
                v.integer = s->int64(c);
                break;
            case sqlite::Statement::Type::Real:
                v.kind = Value::Real;
                v.real = s->real(c);
                break;
            case sqlite::Statement::Type::Text:
            case sqlite::Statement::Type::Blob: {
                v.kind = s->type(c) == sqlite::Statement::Type::Text ? Value::Text : Value::Blob;
                const QByteArrayView b = s->bytes(c);
                v.offset = static_cast<qint64>(bytes_.size());
                v.length = static_cast<qint32>(b.size());
                bytes_.append(b.data(), static_cast<size_t>(b.size()));
                break;
            }
            case sqlite::Statement::Type::Null: break;
            }
            chunk_.push_back(v);
        }
        ++rowsInChunk_;
    }
    started_ = true;
    if (rowsInChunk_ > 0) {
        const size_t last = static_cast<size_t>(rowsInChunk_ - 1) * width_;
        lastOrder_ = variant(chunk_[last + width_ - 2]);
        lastId_ = variant(chunk_[last + width_ - 1]).toLongLong();
    }
    if (rowsInChunk_ < chunkRows_) exhausted_ = true;
    position_ = -1;
}

QVariant JournalCursor::variant(const Value& v) const {
    switch (v.kind) {
    case Value::Integer: return QVariant(static_cast<qlonglong>(v.integer));
    case Value::Real: return QVariant(v.real);
    case Value::Text: return QVariant(QString::fromUtf8(bytesOf(v)));
    case Value::Blob: return QVariant(bytesOf(v).toByteArray());
    case Value::Null: break;
    }
    return QVariant();
}

double JournalCursor::real(int column) const {
    const Value& v = current(column);
    switch (v.kind) {
    case Value::Real: return v.real;
    case Value::Integer: return static_cast<double>(v.integer);
    case Value::Null: return 0;
    default: return variant(v).toDouble();
    }
}

qint64 JournalCursor::integer(int column) const {
    const Value& v = current(column);
    switch (v.kind) {
    case Value::Integer: return v.integer;
    case Value::Null: return 0;
    default: return variant(v).toLongLong();
    }
}

QString JournalCursor::text(int column) const {
    const Value& v = current(column);
    return v.kind == Value::Text ? QString::fromUtf8(bytesOf(v)) : variant(v).toString();
}

QByteArray JournalCursor::utf8(int column) const {
    const Value& v = current(column);
    if (v.kind == Value::Text) return QByteArray::fromRawData(bytes_.data() + v.offset, v.length);
    return text(column).toUtf8();
}

bool JournalCursor::next() {
    if (position_ + 1 < rowsInChunk_) {
        ++position_;
        return true;
    }
    if (exhausted_) return false;
    readChunk();
    if (rowsInChunk_ == 0) return false;
    position_ = 0;
    return true;
}

bool firstAndLastByIdentifier(const QString& table, const QString& column, const QString& idColumn, double& first, double& last) {
    requireDatabase();
    const QVariant a = dbMain.scalar(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT 1").arg(column, table, idColumn));
    if (!a.isValid()) return false;
    const QVariant b = dbMain.scalar(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 DESC LIMIT 1").arg(column, table, idColumn));
    first = a.toDouble();
    last = b.toDouble();
    return true;
}

}  // namespace journals
