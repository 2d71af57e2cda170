#include "database/db_rekey.h"

#include "core/app_error.h"
#include "core/logger.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "core/system_settings.h"
#include "database/db_files.h"
#include "database/db_main.h"
#include "database/db_open.h"
#include "database/schema.h"

#include <QFileInfo>

namespace modFunctionsDB {

std::function<void(RekeyStep)> rekeyStepReached;

namespace {
void reached(RekeyStep step) {
    if (rekeyStepReached) rekeyStepReached(step);
}

QString appKey() { return resources::registryName(); }

// The key the settings hold.
QString storedKey() {
    return scrambler::unscramblePassword(
        modINIFileFunctions::GetRegSettings(appKey(), QStringLiteral("DB"), QStringLiteral("Password"), QString()).toString(),
        appKey());
}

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

// Never tried on a file the key cannot be right for: an empty file would be
// written into.
bool opensWith(const QString& path, const QString& key) {
    if (!dbfiles::fitsKey(path, key)) return false;
    try {
        sqlite::Database db;
        db.open(path, key);
        return true;
    } catch (...) {
        return false;
    }
}

// The copy opens with its key, is sound and holds the database's rows.
bool copyHoldsTheDatabase(const QString& copy, const QString& copyKey, const QString& path, const QString& key) {
    try {
        sqlite::Database c, d;
        c.open(copy, copyKey);
        if (c.scalar(QStringLiteral("PRAGMA quick_check")).toString() != QLatin1String("ok")) return false;
        d.open(path, key);
        return tableCounts(c) == tableCounts(d);
    } catch (...) {
        return false;
    }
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
        {
            sqlite::Database check;
            check.open(copy, newKey_);
            if (tableCounts(check) != tableCounts(dbMain))
                throw AppError(3049, QStringLiteral("The copy with the new password does not hold every row."),
                               QStringLiteral("modFunctionsDB"));
        }
        // The copy is whole on the disk before any setting names its key.
        dbfiles::flushToDisk(copy);
        settingstore::storePreviousDatabasePassword(appKey(), oldKey_);
    } catch (...) {
        dbfiles::removeDatabaseFile(copy);
        throw;
    }
    reached(RekeyStep::CopyMade);
}

RekeyedDatabase::~RekeyedDatabase() {
    if (replaced_) return;
    dbfiles::removeDatabaseFile(copyPath());
    // While the settings still hold the new key (putting the former one back
    // failed), the note is what the next start opens the file with.
    guardLog(QStringLiteral("modFunctionsDB.RekeyedDatabaseError"), [&] {
        if (storedKey() == oldKey_) settingstore::forgetPreviousDatabasePassword(appKey());
    });
}

void RekeyedDatabase::install() {
    reached(RekeyStep::SettingsWritten);
    dbMain.close();
    try {
        dbfiles::replaceWith(copyPath(), strDBPath);
    } catch (...) {
        dbMain.open(strDBPath, oldKey_);
        throw;
    }
    replaced_ = true;
    reached(RekeyStep::CopyInPlace);
    dbMain.open(strDBPath, newKey_);
    // Should this fail, the next start forgets it: the stored key opens the file.
    guardLog(QStringLiteral("modFunctionsDB.RekeyedDatabaseError"),
             [] { settingstore::forgetPreviousDatabasePassword(appKey()); });
    reached(RekeyStep::Done);
}

void subSettleRekey() {
    const QString copy = RekeyedDatabase::copyPath();
    const std::optional<QString> previous = settingstore::previousDatabasePassword(appKey());
    if (previous && !opensWith(strDBPath, strDBPassword)) {
        // Neither key: the opening reports the file; the copy and the note stay.
        if (!opensWith(strDBPath, *previous)) return;
        if (copyHoldsTheDatabase(copy, strDBPassword, strDBPath, *previous)) {
            dbfiles::replaceWith(copy, strDBPath);
            modGlobalFunctions::subWriteLog(QStringLiteral(
                "modFunctionsDB.subSettleRekey: the change of the database password that the last run left half way was finished"));
        } else {
            modINIFileFunctions::SetRegSettings(appKey(), QStringLiteral("DB"), QStringLiteral("Password"),
                                                scrambler::scramblePassword(*previous, appKey()));
            strDBPassword = *previous;
            modGlobalFunctions::subWriteLog(QStringLiteral(
                "modFunctionsDB.subSettleRekey: the change of the database password that the last run left half way was "
                "undone; the database keeps its former password"));
        }
    }
    if (previous) settingstore::forgetPreviousDatabasePassword(appKey());
    dbfiles::removeDatabaseFile(copy);
}

}  // namespace modFunctionsDB
