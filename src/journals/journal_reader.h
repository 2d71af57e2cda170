#pragma once
// Forward reads of a journal table. A cursor sees the rows present when it
// was made (identifiers up to the largest one then), in the order of one
// column and the identifier, and reads them with short statements, each
// ended before the event loop runs (CursorPump) or after a chunk of rows:
// the next one seeks to where it ended. The values are read straight from
// the statement: a million rows are never copied on their way to a grid, nor
// held in memory at once.
//
// Values are always bound; a type list is checked to hold numbers only.

#include "core/event_pump.h"
#include "platform/sqlite_database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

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
    // orderColumn empty: identifier order. A statement reads at most
    // `chunkRows` rows; the next one seeks to where it ended.
    JournalCursor(const QString& table, const QStringList& columns, const QString& orderColumn, const QString& idColumn,
                  const RowFilter& filter, int chunkRows = 4096);

    // The rows the cursor sees. Counted a day at a time where the filter
    // names whole days, letting the event loop run between days: a year of
    // a busy journal is not counted in one statement.
    qint64 count();
    // The rows the cursor is likely to see, from two seeks instead of a
    // pass over them all: the identifiers from its first row to its last, in
    // its column's order (0: no row; at least 1 when there is one). Exact for
    // a journal whose rows are written in that order and leave it only by
    // age (the URL log, stamped as each page is written); otherwise a guess.
    // In identifier order: the count.
    qint64 estimate();
    // The next row, read straight from the statement under way (or from a
    // new one that starts where the last one ended).
    bool next();
    // Ends the statement under way; the next row comes from a new one. The
    // values of the current row are gone. For the moment before the event
    // loop runs (CursorPump): no statement stays open while events run.
    void pause();
    void rewind();

    // The values of the current row, as the statement gives them: valid
    // until next() or pause().
    bool isNull(int column) const;
    double real(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    // A text as UTF-8, without a copy: for a grid that keeps its texts as
    // UTF-8.
    QByteArray utf8(int column) const;
    bool yesNo(int column) const { return integer(column) != 0; }

private:
    sqlite::Statement& row() const { return **statement_; }
    // The statement from where the last one ended (or from the start).
    void open();
    // The count and the first identifier the filter selects.
    void scan();
    RowFilter filter_;

    QString table_, order_, id_, select_, where_, countWhere_;
    QVariantList countValues_;
    QVariantList values_;
    QVariant lowerBound_;  // the filter's "order >= ?", first statement only
    qint64 maxId_ = 0;
    qint64 firstId_ = 0;  // identifier order: where the walk starts
    int chunkRows_;
    int width_;  // the columns, then the order value and the identifier
    std::optional<sqlite::CachedStatement> statement_;
    int rowsInStatement_ = 0;
    bool started_ = false, exhausted_ = false;
    QVariant lastOrder_;
    qint64 lastId_ = 0;
    qint64 count_ = -1;
};

// Lets the event loop run during a pass over a cursor (EventPump): the
// cursor's statement is ended before every turn and when the pass ends, by
// its end, a Stop or a failure.
class CursorPump : public EventPump {
public:
    explicit CursorPump(JournalCursor& cursor) : EventPump([&cursor] { cursor.pause(); }), cursor_(cursor) {}
    ~CursorPump() { cursor_.pause(); }
    CursorPump(const CursorPump&) = delete;
    CursorPump& operator=(const CursorPump&) = delete;

private:
    JournalCursor& cursor_;
};

// The date_start (or other column) of the first and the last row of a table
// in identifier order; false when the table is empty.
bool firstAndLastByIdentifier(const QString& table, const QString& column, const QString& idColumn, double& first, double& last);

}  // namespace journals
