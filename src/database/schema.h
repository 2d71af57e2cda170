#pragma once
// The layout of the database: tables, fields of the engine's kinds, indexes,
// at schema version 40 and as the installed file of version 6 had them.
//
// How the kinds live in SQLite (the declared type keeps the kind, so a layout
// read back from a file is the layout that was written):
//   text(n)             TEXT(n), or TEXT_NOTEMPTY(n) with a CHECK refusing ''
//                       (text(0), without explicit length: TEXT / TEXT_NOTEMPTY)
//   16-bit, 32-bit      SMALLINT, INTEGER
//   auto 32-bit         INTEGER PRIMARY KEY AUTOINCREMENT: the row id, never reused
//   yes/no              YESNO, holding -1 (yes) and 0 (no)
//   date-time           DATETIME_REAL, a day number (days since 1899-12-30)
//   single, double      FLOAT, DOUBLE
//   currency            CURRENCY_REAL, amounts rounded to 4 decimals by the writers
// Logins ("login", "client_login" and their copies) compare without case
// (COLLATE NOCASE). Index names are unique per file in SQLite, so the index I
// of table T is stored as "T_I"; the primary index is the table's PRIMARY KEY
// (NOT NULL fields). An auto-numbered field is always the table's primary key.

#include <QList>
#include <QString>
#include <QStringList>

namespace dbschema {

enum class Kind { Text, Int16, Int32, Auto32, YesNo, DateTime, Single, Double, Currency };

struct Field {
    QString name;
    Kind kind = Kind::Int32;
    int size = 0;             // text only; 0 = no explicit length
    bool allowEmpty = true;   // text only
};

struct Index {
    QString name;
    QStringList fields;
    bool primary = false;
};

struct Table {
    QString name;
    QList<Field> fields;
    QList<Index> indexes;

    int fieldPos(const QString& field) const;  // -1 when absent
    const Field* field(const QString& field) const;
    int indexPos(const QString& index) const;
    const Index* primary() const;
    const Field* autoField() const;
};

Field text(const QString& name, int size, bool allowEmpty = true);
Field field(const QString& name, Kind kind);

// Shortcuts for the names of the file.
QString quoted(const QString& identifier);
QString physicalIndexName(const QString& table, const QString& index);
bool comparesWithoutCase(const QString& fieldName);

QString declaredType(const Field& f);
// Inverse of declaredType; autoIncrement: the table was made with AUTOINCREMENT on it.
Field parseField(const QString& name, const QString& declared, bool autoIncrement);
QString columnDefinition(const Field& f, bool inPrimaryKey);
QString createTableSql(const Table& t, const QString& physicalName);
QString createIndexSql(const QString& table, const Index& index);

// The eleven tables at schema version 40.
const QList<Table>& version40();
const Table& version40Table(const QString& name);
// The seven base tables and `config` of the installed file (schema version 6).
const QList<Table>& baseVersion6();

// The length the version-40 layout declares for a text field; 0 when it
// declares none. Texts a workstation reports are stored no longer than that.
int declaredWidth(const QString& table, const QString& field);
// The text cut to that length (whole when none is declared).
QString fitted(const QString& table, const QString& field, const QString& text);

inline constexpr qint16 kCurrentVersion = 40;
inline constexpr qint16 kOldestUpgradable = 6;

// Indexes of the journal queries and purges (by date) and of the history of
// one card, made at the opening when missing. They are not part of the
// version-40 layout, which older installations also carry.
struct QueryIndex {
    const char* table;
    const char* field;
};
const QList<QueryIndex>& queryIndexes();

// Default orders of the tariff and goods lists (the cursors' first indexes).
inline constexpr const char* kRechargesDefaultOrder = "caption COLLATE NOCASE, id";
inline constexpr const char* kServicesDefaultOrder = "Label COLLATE NOCASE, ID";

}  // namespace dbschema
