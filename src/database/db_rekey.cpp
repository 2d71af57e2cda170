#include "database/db_rekey.h"

#include "core/app_error.h"
#include "core/settings.h"
#include "database/db_files.h"
#include "database/db_main.h"
#include "database/db_open.h"
#include "database/schema.h"

namespace modFunctionsDB {

namespace {
// Every table and its rows, as the connection sees them.
QList<QPair<QString, qint64>> tableCounts(sqlite::Database& db) {
    QList<QPair<QString, qint64>> counts;
    const sqlite::QueryResult tables =
        db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    for (int i = 0; i < tables.count(); ++i) {
        const QString name = tables.value(i, QStringLiteral("name")).toString();
        counts << qMakePair(name, db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(dbschema::quoted(name))).toLongLong());
    }
    return counts;
}
}  // namespace

QString RekeyedDatabase::copyPath() { return strDBPath + QStringLiteral(".tmp_rekey"); }

RekeyedDatabase::RekeyedDatabase(const QString& newKey) : oldKey_(strDBPassword), newKey_(newKey) {
    if (!dbMain.isOpen()) throw AppError(3420, QStringLiteral("The database is not open."), QStringLiteral("modFunctionsDB"));
    const QString copy = copyPath();
    if (!dbfiles::removeDatabaseFile(copy))
        throw AppError(75, QStringLiteral("Cannot remove '%1'").arg(copy), QStringLiteral("modFunctionsDB"));
    try {
        dbMain.checkpoint();
        funExportDatabase(strDBPath, oldKey_, copy, newKey_);
        sqlite::Database check;
        check.open(copy, newKey_);
        if (tableCounts(check) != tableCounts(dbMain))
            throw AppError(3049, QStringLiteral("The copy with the new password does not hold every row."),
                           QStringLiteral("modFunctionsDB"));
    } catch (...) {
        dbfiles::removeDatabaseFile(copy);
        throw;
    }
}

RekeyedDatabase::~RekeyedDatabase() {
    if (!replaced_) dbfiles::removeDatabaseFile(copyPath());
}

void RekeyedDatabase::install() {
    dbMain.close();
    try {
        dbfiles::replaceWith(copyPath(), strDBPath);
    } catch (...) {
        dbMain.open(strDBPath, oldKey_);
        throw;
    }
    replaced_ = true;
    dbMain.open(strDBPath, newKey_);
}

}  // namespace modFunctionsDB
