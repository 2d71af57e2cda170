#pragma once
// A snapshot of the rows a query selected: column names and values, copied
// out of the database when the query ran and unaffected by later writes.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace sqlite {

class Statement;

class QueryResult {
public:
    QueryResult() = default;
    // Runs the statement to its end and keeps every row.
    static QueryResult read(Statement& statement);

    int count() const { return width_ ? static_cast<int>(cells_.size()) / width_ : 0; }
    bool isEmpty() const { return cells_.isEmpty(); }
    const QStringList& columns() const { return columns_; }
    int column(const QString& name) const;  // -1 when absent; names compare without case

    const QVariant& value(int row, int column) const { return cells_.at(row * width_ + column); }
    // Null QVariant when the column does not exist.
    QVariant value(int row, const QString& name) const;

private:
    QStringList columns_;
    QVector<QVariant> cells_;  // row after row
    int width_ = 0;
};

}  // namespace sqlite
