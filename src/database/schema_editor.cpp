/*
 * Carries out layout changes on an open SQLite database. Each method first reads the table's
 * present layout with readTable, checks names against it and raises an engine-numbered error
 * before changing anything. Changes SQLite can make in place (new table, appended column,
 * secondary index, dropped index or table) run as single statements. The others build the layout
 * after the change and hand it to rebuild, which copies the rows into a new table and swaps it in.
 * Field and index names compare without case.
 */
#include "database/schema_editor.h"

#include "platform/sqlite_database.h"
#include "platform/sqlite_error.h"

namespace dbschema {

namespace {
// Engine numbers for a name already taken, a second primary key and an indexed field being
// dropped, as the header lists them.
constexpr qint32 kErrTableExists = 3010;
constexpr qint32 kErrFieldExists = 3191;
constexpr qint32 kErrIndexExists = 3375;
constexpr qint32 kErrPrimaryExists = 3283;
constexpr qint32 kErrFieldIndexed = 3280;

// Raises the engine's item-not-found error and never returns, so callers need no code after it.
[[noreturn]] void missingItem(const QString& what, const QString& table) {
    sqlite::raise(sqlite::kErrItemNotFound, QStringLiteral("Item not found in this collection: %1 of table '%2'.").arg(what, table));
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QStringList fieldNames(const Table& t) {
    QStringList names;
    for (const Field& f : t.fields) names << f.name;
    return names;
}
}  // namespace

bool SchemaEditor::tableExists(const QString& table) { return db_.tableExists(table); }

// Rebuilds the layout from the file itself: parseField turns each declared type back into a kind,
// table_info's key positions give the primary index, and index_list gives the secondary ones.
Table SchemaEditor::readTable(const QString& table) {
    const QVariant sql = db_.scalar(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"), table);
    if (!sql.isValid())
        sqlite::raise(sqlite::kErrObjectMissing, QStringLiteral("The database engine cannot find the table '%1'.").arg(table));
    // AUTOINCREMENT can only sit on the integer key column, so its presence anywhere in the CREATE
    // statement marks the key field as the auto-number.
    const bool autoIncrement = sql.toString().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);

    Table t;
    t.name = table;
    QList<QPair<int, QString>> keyFields;
    {
        sqlite::Statement info(db_, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
        while (info.next()) {
            const QString name = info.text(1);
            const int pk = info.int32(5);
            t.fields << parseField(name, info.text(2), autoIncrement && pk > 0);
            if (pk > 0) keyFields << qMakePair(pk, name);
        }
    }
    if (!keyFields.isEmpty()) {
        // Column 5 of table_info is the field's 1-based place in the key, so sorting the pairs
        // restores the key's order: (2, b), (1, a) gives a, b.
        std::sort(keyFields.begin(), keyFields.end());
        Index pk{QStringLiteral("PrimaryKey"), {}, true};
        for (const auto& k : keyFields) pk.fields << k.second;
        t.indexes << pk;
    }
    const QString prefix = table + u'_';
    QStringList physical;
    {
        sqlite::Statement list(db_, QStringLiteral("PRAGMA index_list(%1)").arg(quoted(table)));
        // Only indexes made by CREATE INDEX (origin c) whose names carry the table prefix are
        // read; the automatic index of the key is skipped.
        while (list.next())
            if (list.text(3) == QLatin1String("c") && list.text(1).startsWith(prefix, Qt::CaseInsensitive))
                physical << list.text(1);
    }
    physical.sort(Qt::CaseInsensitive);
    for (const QString& name : physical) {
        // The prefix is stripped to give the name callers use, so the physical index cards_Login
        // of table cards reads back as Login.
        Index index{name.mid(prefix.size()), {}, false};
        sqlite::Statement info(db_, QStringLiteral("PRAGMA index_info(%1)").arg(quoted(name)));
        while (info.next()) index.fields << info.text(2);
        t.indexes << index;
    }
    return t;
}

// The primary index is part of the CREATE TABLE statement, so only the other indexes are made
// afterwards.
void SchemaEditor::createTable(const Table& table) {
    if (tableExists(table.name))
        sqlite::raise(kErrTableExists, QStringLiteral("Table '%1' already exists.").arg(table.name));
    db_.exec(createTableSql(table, table.name));
    for (const Index& index : table.indexes)
        if (!index.primary) db_.exec(createIndexSql(table.name, index));
}

void SchemaEditor::dropTable(const QString& table) {
    if (!tableExists(table))
        sqlite::raise(sqlite::kErrObjectMissing, QStringLiteral("The database engine cannot find the table '%1'.").arg(table));
    db_.exec(QStringLiteral("DROP TABLE %1").arg(quoted(table)));
}

void SchemaEditor::addField(const QString& table, const Field& field) {
    const Table before = readTable(table);
    if (before.field(field.name))
        sqlite::raise(kErrFieldExists, QStringLiteral("Field '%1' already exists in table '%2'.").arg(field.name, table));
    if (field.kind == Kind::Auto32) {
        // The auto-number is the row id: the table is rebuilt, and the rows
        // receive their numbers in their present order.
        Table after = before;
        after.fields << field;
        // The new auto-number becomes the table's key, so any earlier primary index is left out of
        // the new layout.
        after.indexes.removeIf([](const Index& i) { return i.primary; });
        QStringList sources = fieldNames(before);
        // The empty source for the appended field leaves it out of the copy, so SQLite numbers the
        // rows as they arrive in row-id order.
        sources << QString();
        rebuild(before, after, sources);
        return;
    }
    db_.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoted(table), columnDefinition(field, false)));
}

void SchemaEditor::dropField(const QString& table, const QString& field) {
    const Table before = readTable(table);
    const int pos = before.fieldPos(field);
    if (pos < 0) missingItem(QStringLiteral("field '%1'").arg(field), table);
    // The primary index is checked too, so a key field cannot be dropped while it is part of the
    // key.
    for (const Index& index : before.indexes)
        if (index.fields.contains(field, Qt::CaseInsensitive))
            sqlite::raise(kErrFieldIndexed, QStringLiteral("Field '%1' is part of the index '%2'.").arg(field, index.name));
    Table after = before;
    after.fields.removeAt(pos);
    rebuild(before, after, fieldNames(after));
}

void SchemaEditor::renameField(const QString& table, const QString& from, const QString& to) {
    const Table before = readTable(table);
    const int pos = before.fieldPos(from);
    if (pos < 0) missingItem(QStringLiteral("field '%1'").arg(from), table);
    if (before.field(to)) sqlite::raise(kErrFieldExists, QStringLiteral("Field '%1' already exists in table '%2'.").arg(to, table));
    Table after = before;
    // Index field lists take the new name, while sources keep the old names by position, so the
    // copy selects the old column into the renamed one.
    after.fields[pos].name = to;
    for (Index& index : after.indexes)
        for (QString& f : index.fields)
            if (sameName(f, from)) f = to;
    rebuild(before, after, fieldNames(before));
}

void SchemaEditor::setAllowEmpty(const QString& table, const QString& field, bool allowEmpty) {
    const Table before = readTable(table);
    const int pos = before.fieldPos(field);
    if (pos < 0) missingItem(QStringLiteral("field '%1'").arg(field), table);
    Table after = before;
    // With allowEmpty false the new declared type brings the CHECK refusing '', which every copied
    // row must then pass.
    after.fields[pos].allowEmpty = allowEmpty;
    rebuild(before, after, fieldNames(before));
}

void SchemaEditor::createIndex(const QString& table, const Index& index) {
    const Table before = readTable(table);
    const Field* autoF = before.autoField();
    // An auto-numbered field is the primary key already.
    if (index.primary && autoF && index.fields.size() == 1 && sameName(index.fields.first(), autoF->name)) return;
    // Checks run before any change: a taken index name, then each named field, then for a primary
    // index a key already present.
    if (before.indexPos(index.name) >= 0)
        sqlite::raise(kErrIndexExists, QStringLiteral("Table '%1' already has an index named '%2'.").arg(table, index.name));
    for (const QString& f : index.fields)
        if (!before.field(f)) missingItem(QStringLiteral("field '%1'").arg(f), table);
    if (!index.primary) {
        db_.exec(createIndexSql(table, index));
        return;
    }
    // A primary key can only be added through the CREATE TABLE of a rebuild.
    if (before.primary()) sqlite::raise(kErrPrimaryExists, QStringLiteral("Table '%1' has a primary key already.").arg(table));
    Table after = before;
    after.indexes << index;
    rebuild(before, after, fieldNames(before));
}

void SchemaEditor::dropIndex(const QString& table, const QString& index) {
    const Table before = readTable(table);
    const int pos = before.indexPos(index);
    if (pos < 0) missingItem(QStringLiteral("index '%1'").arg(index), table);
    if (!before.indexes.at(pos).primary) {
        db_.exec(QStringLiteral("DROP INDEX %1").arg(quoted(physicalIndexName(table, before.indexes.at(pos).name))));
        return;
    }
    // A table with an auto-number keeps it as its key, so dropping that key is refused.
    if (before.autoField())
        sqlite::raise(kErrPrimaryExists, QStringLiteral("The primary key of table '%1' is its auto-number.").arg(table));
    Table after = before;
    after.indexes.removeAt(pos);
    rebuild(before, after, fieldNames(before));
}

// Builds the new layout under a temporary name, copies the rows in row-id order, drops the old
// table, renames the new one, then remakes the secondary indexes the drop removed.
void SchemaEditor::rebuild(const Table& before, const Table& after, const QStringList& sources) {
    const QString name = before.name;
    const QString temp = name + QStringLiteral("__rebuild");
    db_.exec(createTableSql(after, temp));
    QStringList targets, selects;
    for (int i = 0; i < after.fields.size(); ++i) {
        // value() also gives an empty name past the end of sources, so a field without a source is
        // left for SQLite to fill.
        if (sources.value(i).isEmpty()) continue;
        targets << quoted(after.fields.at(i).name);
        selects << quoted(sources.at(i));
    }
    db_.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY rowid")
                 .arg(quoted(temp), targets.join(QStringLiteral(", ")), selects.join(QStringLiteral(", ")), quoted(name)));
    QVariant highMark;
    // The high mark is read before the drop removes the old table's sqlite_sequence row.
    if (db_.tableExists(QStringLiteral("sqlite_sequence")))
        highMark = db_.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), name);
    db_.exec(QStringLiteral("DROP TABLE %1").arg(quoted(name)));
    db_.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(temp), quoted(name)));
    for (const Index& index : after.indexes)
        if (!index.primary) db_.exec(createIndexSql(name, index));
    // The renamed table's sequence row is raised back to at least the old high mark, so numbers of
    // deleted rows are not handed out again; with no sequence row the UPDATE changes nothing.
    if (highMark.isValid() && after.autoField())
        db_.run(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"), highMark.toLongLong(), name);
}

}  // namespace dbschema
