#include "database/db_open.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/system_settings.h"
#include "database/db_files.h"
#include "database/db_main.h"
#include "database/db_rekey.h"
#include "database/journal.h"
#include "database/rates_in_force.h"
#include "database/schema.h"
#include "database/schema_editor.h"
#include "database/carried_rows.h"
#include "database/kept_rows.h"
#include "database/session_counts.h"
#include "database/sessions_over.h"
#include "database/upgrade.h"
#include "database/users.h"
#include "platform/owner_only.h"
#include "platform/registry_store.h"
#include "platform/sqlite_error.h"

#include <QFile>
#include <QFileInfo>

namespace dbdetail {

bool shutdownChosen = false;

PendingError currentError() {
    try {
        throw;
    } catch (const AppError& e) {
        return {e.number, e.description};
    } catch (const std::exception& e) {
        return {5, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {5, QStringLiteral("Unknown failure")};
    }
}

bool askShutdown(qint32 message, const QString& text) {
    if (modMessageManager::funMsg(message, text) != modMessageManager::kYes) return false;
    shutdownChosen = true;
    dbhooks::shutdownApplication();
    return true;
}

void openCursor(TableCursor& cursor) {
    using namespace dbschema;
    cursor.open = false;
    const Table& layout = version40Table(cursor.name());
    QStringList columns;
    for (const Field& f : layout.fields) columns << quoted(f.name);
    // Preparing the read of every field finds a missing table or field (3011).
    sqlite::Statement probe(dbMain, QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(columns.join(u','), quoted(layout.name)));
    const QString index = QString::fromLatin1(cursor.index);
    if (!index.isEmpty() && index != QLatin1String("PrimaryKey") &&
        !dbMain.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"),
                       physicalIndexName(layout.name, index))
             .isValid())
        sqlite::raise(sqlite::kErrObjectMissing, QStringLiteral("'%1' is not an index in the table '%2'.").arg(index, layout.name));
    for (const QueryIndex& q : queryIndexes()) {
        if (layout.name != QLatin1String(q.table)) continue;
        dbMain.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                        .arg(quoted(QStringLiteral("q_%1_%2").arg(QLatin1String(q.table), QLatin1String(q.field))),
                             quoted(layout.name), quoted(QLatin1String(q.field))));
    }
    cursor.open = true;
}

}  // namespace dbdetail

namespace {

// A session row that a crash left without an end gets the time of its last
// write-back (its start plus the times written back, never later than now),
// as the close of its connection would have stamped it. A workstation that
// still runs the session resumes it as after any break. Returns the number of
// rows ended.
int endSessionRowsLeftOpen() {
    return dbMain.run(QStringLiteral(
        "UPDATE journ_sessions SET date_end = MIN(?1, COALESCE(date_start + MAX(0, COALESCE(time_connected, 0) + "
        "COALESCE(time_connected_offpeak, 0) + COALESCE(time_disconnected, 0)), ?1)) WHERE date_end IS NULL"),
        appclock::nowDay());
}
using dbdetail::askShutdown;

QString appKey() { return resources::registryName(); }
QString programTitle() { return modFunctions::funLoadResString(10000); }

bool markedCreated() {
    return modINIFileFunctions::GetRegSettings(appKey(), QStringLiteral("DB"), QString::fromLatin1(dbopen::kDatabaseCreatedValue), 0,
                                               modINIFileFunctions::REG_DWORD)
               .toInt() == 1;
}

void markCreated() {
    if (markedCreated()) return;
    modINIFileFunctions::SetRegSettings(appKey(), QStringLiteral("DB"), QString::fromLatin1(dbopen::kDatabaseCreatedValue),
                                        QStringLiteral("1"), modINIFileFunctions::REG_DWORD);
}

QString hivePath() {
    return platform::RegistryStore::forApp(appKey()).hivePath(platform::RegRoot::LocalMachine);
}

// A new installation has no database file and has never made one. When the
// backup folder holds backups, the settings have lost their mark (machine.reg
// damaged or replaced) rather than this being a new installation: a new
// database, whose backups would push those out, is made only when the
// operator says so. False when he does not.
bool createIfNew() {
    if (strDBPath.isEmpty()) return true;
    if (QFileInfo::exists(strDBPath)) {
        markCreated();
        return true;
    }
    if (markedCreated()) return true;
    if (dbfiles::anyBackup() &&
        modMessageManager::funMsg(92, strDBPath, QString(), QFileInfo(dbfiles::backupPath(1)).absolutePath()) !=
            modMessageManager::kYes)
        return false;
    // The installation's own key, made once, with its first database.
    if (strDBPassword.isEmpty()) strDBPassword = settingstore::storeNewDatabasePassword(appKey());
    modFunctionsDB::funCreateDatabase(strDBPath, strDBPassword);
    markCreated();
    return true;
}

// A file that the stored key cannot be right for is named, with what to put
// back, and not opened: opening an empty file would write a new database
// into it. False when the opening must stop.
bool fileFitsKey() {
    qint32 text = 0;
    QString second = hivePath();
    switch (dbfiles::inspect(strDBPath)) {
    case dbfiles::FileKind::Cut:
        text = 11036;
        second = dbfiles::backupPath(1);
        break;
    case dbfiles::FileKind::Plain:
        if (!strDBPassword.isEmpty()) text = 11034;
        break;
    case dbfiles::FileKind::Other:
        if (strDBPassword.isEmpty()) text = 11035;
        break;
    case dbfiles::FileKind::Missing: break;  // the opening reports it
    }
    if (text == 0) return true;
    // A box that blames machine.reg says where a damaged one is kept.
    const QString note = text == 11036 ? QString() : settingstore::damagedMachineHiveNote(appKey());
    modMessageManager::funMsg(1, modFunctions::funLoadResString(text, strDBPath, second) + note);
    return false;
}

// Only the highest threshold passed raises a notice; the insert is the threshold.
void checkSize() {
    const QFileInfo file(strDBPath);
    if (!file.isFile()) throw AppError(53, QStringLiteral("File not found: '%1'").arg(strDBPath), QStringLiteral("modFunctionsDB"));
    const double megabytes = static_cast<double>(file.size()) / (1024.0 * 1024.0);
    const struct {
        qint16 threshold;
        qint16 image;
        qint32 text;
    } levels[] = {{conConstRecord.srvMaxSizeDbCrit, 4, 10748},
                  {conConstRecord.srvMaxSizeDbWarn, 3, 10749},
                  {conConstRecord.srvMaxSizeDbInfo, 2, 10750}};
    for (const auto& level : levels) {
        if (megabytes > level.threshold) {
            modFunctions::funStatusBarMessageAdd(modFunctions::funLoadResString(level.text, QString::number(level.threshold)),
                                                 level.image, QStringLiteral("DB_SIZE_WARNING"));
            return;
        }
    }
}

qint16 readVersion() {
    dbdetail::openCursor(rsConfig);
    sqlite::CachedStatement first = dbMain.cached(QStringLiteral("SELECT Version FROM config ORDER BY rowid LIMIT 1"));
    if (!first->next()) throw AppError(3021, QStringLiteral("No current record."), QStringLiteral("sqlite"));
    if (first->isNull(0)) throw AppError(94, QStringLiteral("Invalid use of Null"), QStringLiteral("sqlite"));
    return static_cast<qint16>(first->int64(0));
}

void openMain(const QString& path) {
    dbMain.open(path, strDBPassword);
    dbdetail::openCursor(rsConfig);
}

// The upgrade works on a copy that replaces the file only when every step
// succeeded; a failed attempt leaves the copy beside the file until the next.
void upgradeOnCopy() {
    modFunctionsDB::subDBClose();
    const QString copy = dbfiles::upgradeCopyPath();
    if (!dbfiles::removeDatabaseFile(copy))
        throw AppError(75, QStringLiteral("Cannot remove the old upgrade copy '%1'").arg(copy), QStringLiteral("modFunctionsDB"));
    dbfiles::copyOver(strDBPath, copy);
    openMain(copy);
    const bool done = modFunctionsDB::funDBUpgrade();
    modFunctionsDB::subDBClose();
    if (done) dbfiles::replaceWith(copy, strDBPath);
    openMain(strDBPath);
}

// Reports a failure of the opening by the engine's number.
void openingFailed(const QString& label) {
    const dbdetail::PendingError e = dbdetail::currentError();
    switch (e.number) {
    case sqlite::kErrObjectMissing:
        askShutdown(45, QString());
        break;
    case sqlite::kErrFileMissing:
        modMessageManager::funMsg(51, e.description);
        break;
    case sqlite::kErrBadPassword:
        modMessageManager::funMsg(50);
        break;
    default:
        modGlobalFunctions::funLogError(QStringLiteral("modFunctionsDB.subInitDBError(") + label + u')', false, true);
        askShutdown(21, e.description);
        break;
    }
}

// False when the operator chose to shut down after a failure.
bool restoreScheduledBackup() {
    using namespace modINIFileFunctions;
    const QString raw = GetRegSettings(appKey(), QStringLiteral("DB"), QStringLiteral("Restore backup"), QStringLiteral("0")).toString();
    // Reset first, so that a scheduled restore is tried at one start only.
    SetRegSettings(appKey(), QStringLiteral("DB"), QStringLiteral("Restore backup"), QStringLiteral("0"));
    bool numeric = false;
    const int number = raw.trimmed().toInt(&numeric);
    if (!numeric || number <= 0 || number > 32767) return true;
    try {
        const QString backup = dbfiles::backupPath(number);
        if (auto tested = modFunctionsDB::funDBTestOpen(backup, strDBPassword)) tested->close();
        // The backup is copied beside the database and takes its name in one
        // step: the database is never deleted before its replacement is there.
        dbfiles::copyOver(backup, strDBPath);
        modMessageManager::funMsg(0, programTitle() + modFunctions::funLoadResString(10731));
    } catch (...) {
        modGlobalFunctions::funLogError(QStringLiteral("modFunctionsDB.subRestoreDBError"), false, true);
        return !askShutdown(21, programTitle() + modFunctions::funLoadResString(10726));
    }
    return true;
}

// A closed database whose log was not written back (after a crash) gets it
// written back before the file is copied.
void settleDatabaseFile() {
    if (dbMain.isOpen()) modFunctionsDB::subDBClose();
    if (!QFileInfo::exists(strDBPath + QStringLiteral("-wal"))) return;
    sqlite::Database db;
    db.open(strDBPath, strDBPassword);
}
}  // namespace

namespace modFunctionsDB {

bool subInitDB() {
    dbdetail::shutdownChosen = false;
    QString label;
    try {
        label = QStringLiteral("DB: rekey");
        subSettleRekey();
        if (!restoreScheduledBackup()) return false;
        label = QStringLiteral("DB: create");
        if (!createIfNew()) return false;
        label = QStringLiteral("MaxSizeDb");
        checkSize();
        label = QStringLiteral("DB: init");
        if (!fileFitsKey()) return false;
        dbMain.open(strDBPath, strDBPassword);
        label = QStringLiteral("DB: updrade");
        if (readVersion() < dbschema::kCurrentVersion) {
            upgradeOnCopy();
            if (dbdetail::shutdownChosen) return false;
        }
        for (TableCursor* cursor : dbdetail::allCursors()) {
            if (cursor == &rsConfig || cursor == &rsUrls) continue;
            label = QStringLiteral("table: ") + cursor->name();
            dbdetail::openCursor(*cursor);
        }
        label = QStringLiteral("table: urls");
        if (!funDBOpenTabUrls()) return false;
        label = QStringLiteral("table: session_counts");
        sessioncounts::ensureTables();
        ratesinforce::ensureTable();
        label = QStringLiteral("table: kept_messages");
        keptrows::ensureTables();
        label = QStringLiteral("table: carried_commands");
        carriedrows::ensureTable();
    } catch (...) {
        openingFailed(label);
        return false;
    }
    // Passwords a former version stored reversibly become hashes; a failure
    // leaves them as they are (the log-on still reads them) and opens anyway.
    guardLog(QStringLiteral("modFunctionsDB.subInitDBError(users)"), [] { subDBHashLegacyPasswords(); });
    // No session runs before the listener opens: a row without an end was
    // left by a program that did not end in order.
    guardLog(QStringLiteral("modFunctionsDB.subInitDBError(journ_sessions)"), [] {
        if (const int ended = endSessionRowsLeftOpen())
            modGlobalFunctions::subWriteLog(
                QStringLiteral("modFunctionsDB.subInitDB: %1 session row(s) left open by the last run ended at their "
                               "last write-back")
                    .arg(ended));
    });
    // Before the operator can sell or take back time, and before any
    // workstation resumes.
    guardLog(QStringLiteral("modFunctionsDB.subInitDBError(session_counts)"), [] {
        sessioncounts::takeOverHiveCounts();
        if (const int started = sessioncounts::startCountsOfResumableSessions())
            modGlobalFunctions::subWriteLog(QStringLiteral("modFunctionsDB.subInitDB: %1 session(s) from before the counts "
                                                           "counted from their accounts, for their resume")
                                                .arg(started));
        // What the sessions over keep is their end.
        sessionsover::dropOver();
    });
    // And a post-paid one's adapter while its workstation may still come
    // back to it.
    guardLog(QStringLiteral("modFunctionsDB.subInitDBError(session_adapters)"),
             [] { sessionsover::dropAdaptersLeftBehind(); });
    // The rates the bounds read: as noted before, and as they are now (a
    // change made while the program was not running counts from now).
    guardLog(QStringLiteral("modFunctionsDB.subInitDBError(rates_in_force)"),
             [] { ratesinforce::open(appclock::nowDay()); });
    return true;
}

void subRestoreDB() { restoreScheduledBackup(); }

std::unique_ptr<sqlite::Database> funDBTestOpen(const QString& path, const QString& password) {
    auto db = std::make_unique<sqlite::Database>();
    try {
        // An empty file would open as a new database, and be written into.
        if (dbfiles::inspect(path) == dbfiles::FileKind::Cut)
            throw AppError(3049, QStringLiteral("The file '%1' is empty or cut short: it is no database.").arg(path),
                           QStringLiteral("sqlite"));
        db->open(path, password);
        return db;
    } catch (...) {
        const dbdetail::PendingError e = dbdetail::currentError();
        if (e.number == sqlite::kErrBadPassword) return nullptr;
        if (e.number == sqlite::kErrFileMissing) modMessageManager::funMsg(51, e.description);
        else modGlobalFunctions::funLogError(QStringLiteral("modFunctionsDB.funDBTestOpenError"), false, true);
        throw AppError(kRaisedErrorNumber, e.description, QStringLiteral("modFunctions.funDBTestOpenError"));
    }
}

bool funDBOpenTabUrls() {
    // A missing or damaged URL table costs its rows, not the start: no log
    // line here, the rebuild logs.
    try {
        dbdetail::openCursor(rsUrls);
        return true;
    } catch (...) {
    }
    return funDBRegenTabUrls();
}

void funExportDatabase(const QString& source, const QString& sourceKey, const QString& target, const QString& targetKey) {
    if (!QFileInfo(source).isFile())
        throw AppError(sqlite::kErrFileMissing, QStringLiteral("Could not find file '%1'.").arg(source), QStringLiteral("sqlite"));
    {
        // An attached file is opened with the flags of the main one: the
        // target is created, so the source is opened in creating mode (it
        // exists, see above). Its log is read with it, written back or not.
        sqlite::Database db;
        db.open(source, sourceKey, sqlite::Database::Mode::Create);
        db.run(QStringLiteral("ATTACH DATABASE ? AS exported KEY ?"), target, targetKey);
        db.exec(QStringLiteral("SELECT sqlcipher_export('exported')"));
        db.exec(QStringLiteral("DETACH DATABASE exported"));
    }
    sqlite::Database check;
    check.open(target, targetKey);
    if (check.scalar(QStringLiteral("PRAGMA quick_check")).toString() != QLatin1String("ok"))
        throw AppError(3049, QStringLiteral("The exported file is damaged."), QStringLiteral("sqlite"));
    // The engine makes the new file with the default permissions; it takes
    // those of the database it copies (readable by the owner only).
    if (!QFile::setPermissions(target, QFileInfo(source).permissions()))
        throw AppError(75, QStringLiteral("Cannot set the permissions of '%1'").arg(target), QStringLiteral("modFunctionsDB"));
}

void subDBCompact() {
    if (!blnDBOpen) return;
    // A shutdown step: failures are ignored. The database file is replaced
    // only by a target compacted and checked in this very call, never by a
    // leftover of an earlier run.
    try {
        settleDatabaseFile();
        const QString target = dbfiles::compactionTargetPath();
        if (!dbfiles::removeDatabaseFile(target)) return;
        try {
            funExportDatabase(strDBPath, strDBPassword, target, strDBPassword);
            dbfiles::replaceWith(target, strDBPath);
        } catch (...) {
        }
        dbfiles::removeDatabaseFile(target);
    } catch (...) {
    }
}

void subBackupDB() {
    guardLog(QStringLiteral("modFunctionsDB.subBackupDBError"), [] {
        settleDatabaseFile();
        platform::makeOwnerOnlyPath(QFileInfo(dbfiles::backupPath(1)).absolutePath());
        for (int n = intDBMaxBackups - 1; n >= 1; --n)
            if (QFileInfo::exists(dbfiles::backupPath(n))) dbfiles::replaceWith(dbfiles::backupPath(n), dbfiles::backupPath(n + 1));
        dbfiles::copyOver(strDBPath, dbfiles::backupPath(1));
    });
}

void funCreateDatabase(const QString& path, const QString& password) {
    platform::makeOwnerOnlyPath(QFileInfo(path).absolutePath());
    const QString part = path + QStringLiteral(".new");
    if (!dbfiles::removeDatabaseFile(part))
        throw AppError(75, QStringLiteral("Cannot remove '%1'").arg(part), QStringLiteral("modFunctionsDB"));
    {
        sqlite::Database db;
        db.open(part, password, sqlite::Database::Mode::Create);
        sqlite::Transaction transaction(db);
        dbschema::SchemaEditor editor(db);
        for (const dbschema::Table& table : dbschema::version40()) editor.createTable(table);
        db.run(QStringLiteral("INSERT INTO config (Version) VALUES (?)"), dbschema::kCurrentVersion);
        transaction.commit();
    }
    QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    dbfiles::replaceWith(part, path);
}

}  // namespace modFunctionsDB
