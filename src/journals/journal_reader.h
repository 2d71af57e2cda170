#pragma once
// Forward reads of a journal table in bounded chunks. A cursor sees the rows
// present when it was made (identifiers up to the largest one then), in the
// order of one column and the identifier, and reads them a chunk at a time
// with short statements: no statement stays open while the caller lets the
// event loop run, and a million rows never sit in memory at once.
//
// Values are always bound; a type list is checked to hold numbers only.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <string>
#include <vector>

namespace journals {

class RowFilter {
public:
    void add(const QString& condition, const QVariant& value);
    // Whole calendar days, both ends included (0 leaves a bound out).
    void addDays(const QString& column, double fromDay, double toDay);
    // A comma-separated list of whole numbers; an empty list adds nothing.
    void addNumberList(const QString& column, const QString& list);

    // The conditions joined by AND, and their values in order.
    QString sql() const;
    QVariantList values() const;

    // The whole days of addDays with both bounds: the column and the two
    // instants (the first midnight, the midnight after the last day).
    QString dayColumn;
    QVariant dayFrom, dayTo;

    struct Term {
        QString condition;
        QVariantList values;
    };
    QList<Term> terms;
};

class JournalCursor {
public:
    // orderColumn empty: identifier order.
    JournalCursor(const QString& table, const QStringList& columns, const QString& orderColumn, const QString& idColumn,
                  const RowFilter& filter, int chunkRows = 4096);

    // The rows the cursor sees. Counted a day at a time where the filter
    // names whole days, letting the event loop run between days: a year of
    // a busy journal is not counted in one statement.
    qint64 count();
    bool next();
    void rewind();

    bool isNull(int column) const { return current(column).kind == Value::Null; }
    double real(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    // A text as UTF-8, without a copy (valid until the next row): for a grid
    // that keeps its texts as UTF-8.
    QByteArray utf8(int column) const;
    bool yesNo(int column) const { return integer(column) != 0; }

private:
    // A value of the chunk: a number as it is, a text (or blob) as its bytes
    // in the chunk's byte store; no QVariant and no QString for each value.
    struct Value {
        enum Kind : quint8 { Null, Integer, Real, Text, Blob } kind = Null;
        qint32 length = 0;  // a text's bytes
        union {
            qint64 integer = 0;
            double real;
            qint64 offset;  // a text's first byte in bytes_
        };
    };
    const Value& current(int column) const { return chunk_[static_cast<size_t>(position_) * width_ + column]; }
    QByteArrayView bytesOf(const Value& v) const { return QByteArrayView(bytes_.data() + v.offset, v.length); }
    // The value as the statement would have given it.
    QVariant variant(const Value& v) const;
    void readChunk();
    // The count and the first identifier the filter selects.
    void scan();
    RowFilter filter_;

    QString table_, order_, id_, select_, where_, countWhere_;
    QVariantList countValues_;
    QVariantList values_;
    QVariant lowerBound_;  // the filter's "order >= ?", first chunk only
    qint64 maxId_ = 0;
    qint64 firstId_ = 0;  // identifier order: where the walk starts
    int chunkRows_;
    int width_;
    std::vector<Value> chunk_;  // row after row: the columns, then the order value and the identifier
    std::string bytes_;         // the texts of the chunk
    int rowsInChunk_ = 0;
    int position_ = -1;
    bool started_ = false, exhausted_ = false;
    QVariant lastOrder_;
    qint64 lastId_ = 0;
    qint64 count_ = -1;
};

// The date_start (or other column) of the first and the last row of a table
// in identifier order; false when the table is empty.
bool firstAndLastByIdentifier(const QString& table, const QString& column, const QString& idColumn, double& first, double& last);

}  // namespace journals
