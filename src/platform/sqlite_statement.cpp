/*
 * Wraps one prepared SQLite statement: binding parameters, stepping rows and reading columns as Qt
 * types; QueryResult copies every row of one into memory. A statement is prepared against an open
 * Database when built and finalized when destroyed. Between uses, reset() rewinds it and drops its
 * bindings, which CachedStatement relies on. Failing calls throw through raise() with the
 * connection's message.
 */
#include "platform/sqlite_statement.h"

#include "platform/sqlite_database.h"
#include "platform/sqlite_error.h"
#include "platform/sqlite_query_result.h"

#include <sqlite3.h>

namespace sqlite {

Statement::Statement(Database& db, const QString& sql) : db_(&db) {
    // A closed database is reported as a misuse, numbered above kOtherEngineErrorBase.
    if (!db.isOpen()) raise(kOtherEngineErrorBase + SQLITE_MISUSE, QStringLiteral("The database is not open."));
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), static_cast<int>(text.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // The handle is finalized here because the destructor does not run when a constructor
        // throws.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        raise(db.handle(), rc);
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::check(int rc, const char* what) {
    // what, such as bind, is appended to the message as context.
    if (rc != SQLITE_OK) raise(db_->handle(), rc, QString::fromLatin1(what));
}

void Statement::bindNull(int index) { check(sqlite3_bind_null(stmt_, index), "bind"); }
void Statement::bindInt(int index, qint64 value) { check(sqlite3_bind_int64(stmt_, index, value), "bind"); }
void Statement::bindReal(int index, double value) { check(sqlite3_bind_double(stmt_, index, value), "bind"); }

void Statement::bindText(int index, const QString& value) {
    if (value.isNull()) {
        // A QString() is still a text: the empty text, not a missing value.
        check(sqlite3_bind_text(stmt_, index, "", 0, SQLITE_STATIC), "bind");
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed when this method
    // returns.
    check(sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT), "bind");
}

void Statement::bindVariant(int index, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return bindNull(index);
    switch (value.typeId()) {
    // true binds -1 and false 0; integer types widen to 64 bits, and unlisted types, dates among
    // them, bind as text from toString().
    case QMetaType::Bool: return bindInt(index, value.toBool() ? -1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        return bindInt(index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return bindReal(index, value.toDouble());
    default:
        return bindText(index, value.toString());
    }
}

bool Statement::next() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any other step result, such as SQLITE_BUSY after the busy timeout, throws.
    raise(db_->handle(), rc);
}

int Statement::exec() {
    while (next()) {
    }
    // The count comes from the connection's last INSERT, UPDATE or DELETE, not from this
    // statement's own run.
    return sqlite3_changes(db_->handle());
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    // Clearing sets every parameter back to NULL, so no value leaks into the next use.
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }
QString Statement::columnName(int column) const { return QString::fromUtf8(sqlite3_column_name(stmt_, column)); }

int Statement::columnIndex(const QString& name) const {
    // The first case-insensitive match wins when two columns share a name.
    for (int i = 0, n = columnCount(); i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
qint64 Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

QString Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The length is read after the pointer so that it measures the UTF-8 form; a NULL column gives
    // a null QString.
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column)) : QString();
}

// The wrapped value belongs to the current row and lasts only until the statement steps, is reset
// or is finalized.
Statement::Column Statement::column(int column) const { return Column(sqlite3_column_value(stmt_, column)); }

namespace {
sqlite3_value* raw(void* value) { return static_cast<sqlite3_value*>(value); }
}  // namespace

Statement::Type Statement::Column::type() const {
    switch (sqlite3_value_type(raw(value_))) {
    case SQLITE_INTEGER: return Type::Integer;
    case SQLITE_FLOAT: return Type::Real;
    case SQLITE_TEXT: return Type::Text;
    case SQLITE_BLOB: return Type::Blob;
    default: return Type::Null;
    }
}

qint64 Statement::Column::int64() const { return sqlite3_value_int64(raw(value_)); }
double Statement::Column::real() const { return sqlite3_value_double(raw(value_)); }

QByteArrayView Statement::Column::utf8() const {
    // The pointer first, then the length, as SQLite asks.
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(raw(value_)));
    return data ? QByteArrayView(data, sqlite3_value_bytes(raw(value_))) : QByteArrayView();
}

QVariant Statement::value(int column) const {
    // NULL gives an invalid QVariant; integers come back as qlonglong.
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_TEXT: return QVariant(text(column));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        // The blob is copied because SQLite's buffer is valid only until the next step.
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt_, column)));
    }
    default: return QVariant();
    }
}

QueryResult QueryResult::read(Statement& statement) {
    QueryResult result;
    // Example: 3 columns and 2 rows give 6 cells, and count() returns 6 / 3 = 2.
    result.width_ = statement.columnCount();
    for (int i = 0; i < result.width_; ++i) result.columns_ << statement.columnName(i);
    while (statement.next())
        for (int i = 0; i < result.width_; ++i) result.cells_.append(statement.value(i));
    return result;
}

int QueryResult::column(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant QueryResult::value(int row, const QString& name) const {
    const int c = column(name);
    // An unknown name gives an invalid QVariant rather than indexing out of range.
    return c < 0 ? QVariant() : value(row, c);
}

}  // namespace sqlite
