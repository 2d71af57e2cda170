#pragma once
// One prepared SQL statement with bound parameters (RAII over sqlite3_stmt).
//
// Values are always bound, never pasted into the SQL text. Booleans are bound
// as the yes/no values of the database: -1 for true, 0 for false.

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <optional>
#include <type_traits>

struct sqlite3_stmt;

namespace sqlite {

class Database;

class Statement {
public:
    Statement(Database& db, const QString& sql);  // throws AppError when the SQL does not prepare
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the arguments to the parameters 1, 2, ... in order.
    template <class... A>
    Statement& bindAll(const A&... args) {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    template <class T>
    Statement& bind(int index, const T& value) {
        if constexpr (std::is_same_v<T, bool>) bindInt(index, value ? -1 : 0);
        else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) bindInt(index, static_cast<qint64>(value));
        else if constexpr (std::is_floating_point_v<T>) bindReal(index, static_cast<double>(value));
        else if constexpr (std::is_same_v<T, std::nullptr_t>) bindNull(index);
        else if constexpr (std::is_same_v<T, QVariant>) bindVariant(index, value);
        else if constexpr (requires { value.has_value(); *value; }) {
            if (value) bind(index, *value);
            else bindNull(index);
        } else bindText(index, QString(value));
        return *this;
    }
    void bindNull(int index);
    void bindInt(int index, qint64 value);
    void bindReal(int index, double value);
    void bindText(int index, const QString& value);
    void bindVariant(int index, const QVariant& value);

    // Steps once: true while a row is current, false at the end.
    bool next();
    // Steps to the end; returns the number of rows changed.
    int exec();
    // Back to the start with every binding cleared.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    int columnIndex(const QString& name) const;  // -1 when absent; names compare without case
    bool isNull(int column) const;
    qint64 int64(int column) const;
    qint32 int32(int column) const { return static_cast<qint32>(int64(column)); }
    double real(int column) const;
    QString text(int column) const;
    bool yesNo(int column) const { return int64(column) != 0; }
    QVariant value(int column) const;  // null QVariant for NULL

    // A column's value in the current row, read in place: its storage class,
    // its number, or its text as UTF-8 without a copy (valid until the next
    // step or reset). For readers of many rows that want no QVariant and no
    // QString for each value, and one look-up of the column for each.
    enum class Type { Integer, Real, Text, Blob, Null };
    class Column {
    public:
        Type type() const;
        qint64 int64() const;
        double real() const;
        QByteArrayView utf8() const;

    private:
        friend class Statement;
        explicit Column(void* value) : value_(value) {}
        void* value_;  // the sqlite3_value, valid while the row is
    };
    Column column(int column) const;

private:
    void check(int rc, const char* what);

    Database* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace sqlite
