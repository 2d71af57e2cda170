#pragma once
// Changes to the layout of an open database, one object at a time, as the
// schema upgrade makes them: tables, fields, indexes. SQLite cannot drop or
// rename a column, nor add a primary key, in place: those changes rebuild the
// table (new table, rows copied in row-id order, old table dropped, new one
// renamed, indexes and the auto-number high mark restored). Added fields are
// appended; a rebuilt table keeps its field order.
//
// Failures are AppErrors with engine numbers: a missing table 3011, a missing
// field or index 3265, an existing name 3010 (table) / 3191 (field) /
// 3375 (index), a second primary index 3283, an indexed field dropped 3280.

#include "database/schema.h"

namespace sqlite {
class Database;
}

namespace dbschema {

class SchemaEditor {
public:
    explicit SchemaEditor(sqlite::Database& db) : db_(db) {}

    bool tableExists(const QString& table);
    Table readTable(const QString& table);

    void createTable(const Table& table);
    void dropTable(const QString& table);
    void addField(const QString& table, const Field& field);
    void dropField(const QString& table, const QString& field);
    void renameField(const QString& table, const QString& from, const QString& to);
    void setAllowEmpty(const QString& table, const QString& field, bool allowEmpty);
    void createIndex(const QString& table, const Index& index);
    void dropIndex(const QString& table, const QString& index);

private:
    // Rebuilds `table` with the layout `after`; sources[i] names the old field
    // that fills after.fields[i] (empty: nothing, or the auto-number).
    void rebuild(const Table& before, const Table& after, const QStringList& sources);

    sqlite::Database& db_;
};

}  // namespace dbschema
