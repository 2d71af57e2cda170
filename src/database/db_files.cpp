/*
 * Works out where the database's backups, upgrade copy and compaction target live from the
 * settings, tells what a file is from its length and first bytes, and moves whole files. copyOver
 * writes the copy under a ".part" name beside the target and flushes it to disk. It then hands the
 * copy to replaceWith, which removes the target's companions and renames the copy over the target.
 * Every failure is thrown as an AppError numbered 53 (missing source) or 75 (copy or rename
 * failed).
 */
#include "database/db_files.h"

#include "core/app_error.h"
#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace dbfiles {

namespace {
constexpr qint32 kErrFileNotFound = 53;
constexpr qint32 kErrFileAccess = 75;

// Removed together with a database file; the list holds the rollback "-journal" as well as the WAL
// pair.
const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

[[noreturn]] void fileError(qint32 number, const QString& what, const QString& path) {
    throw AppError(number, QStringLiteral("%1: '%2'").arg(what, path), QStringLiteral("dbfiles"));
}

void removeCompanions(const QString& path) {
    for (const char* suffix : kCompanions) QFile::remove(path + QLatin1String(suffix));
}

void renameOver(const QString& source, const QString& target) {
    // std::rename replaces an existing target in one step, and the errno text goes into the
    // message.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        fileError(kErrFileAccess, QStringLiteral("Cannot rename '%1' (%2)").arg(source, QString::fromLocal8Bit(std::strerror(errno))),
                  target);
}
}  // namespace

QString databaseFileName() {
    QString path = strDBPath;
    path.replace(u'\\', u'/');
    // Example: "C:\data\cafe.db" becomes "C:/data/cafe.db", then "cafe.db"; a path without any
    // slash gives lastIndexOf -1, so the whole string is kept.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString backupPath(int number) {
    // Example: with the folder "/d" and the file "x.db", backupPath(2) is "/d/x.db.bak2".
    const QString folder = strDBBackupPath.isEmpty() ? strDataFolder : strDBBackupPath;
    return folder + u'/' + databaseFileName() + QStringLiteral(".bak") + QString::number(number);
}

QString upgradeCopyPath() { return strDBPath + QStringLiteral(".tmp_upgd.mdb"); }
QString compactionTargetPath() { return strDBPath + QStringLiteral(".tmp"); }

FileKind inspect(const QString& path) {
    // The smallest page SQLite writes; a database holds at least one.
    constexpr qint64 kSmallestDatabase = 512;
    QFile file(path);
    if (!file.exists()) return FileKind::Missing;
    if (file.size() < kSmallestDatabase) return FileKind::Cut;
    if (!file.open(QIODevice::ReadOnly)) return FileKind::Other;  // the opening says why
    // The literal's terminating NUL makes 16 bytes, the full SQLite header string; a shorter read
    // never matches.
    return file.read(16) == QByteArray("SQLite format 3", 16) ? FileKind::Plain : FileKind::Other;
}

bool fitsKey(const QString& path, const QString& key) {
    const FileKind kind = inspect(path);
    // Missing and Cut files fit neither kind of key.
    return kind == (key.isEmpty() ? FileKind::Plain : FileKind::Other);
}

bool anyBackup() {
    const QString first = backupPath(1);
    // chopped(1) drops the "1" of ".bak1". A name counts only if its remainder parses as a number,
    // so "x.db.bak" and "x.db.bakold" are skipped, as are files under 512 bytes.
    const QString stem = QFileInfo(first).fileName().chopped(1);  // "<file name>.bak"
    const QDir folder = QFileInfo(first).dir();
    for (const QString& name : folder.entryList({stem + u'*'}, QDir::Files)) {
        bool numbered = false;
        name.mid(stem.size()).toInt(&numbered);
        if (numbered && inspect(folder.filePath(name)) != FileKind::Cut) return true;
    }
    return false;
}

bool removeDatabaseFile(const QString& path) {
    removeCompanions(path);
    QFile::remove(path);
    // Existence is checked after the removals, so files that were already absent count as removed.
    if (QFileInfo::exists(path)) return false;
    for (const char* suffix : kCompanions)
        if (QFileInfo::exists(path + QLatin1String(suffix))) return false;
    return true;
}

void flushToDisk(const QString& path) {
    QFile f(path);
    // A file that cannot be opened is left unsynced, without any error.
    if (f.open(QIODevice::ReadOnly)) ::fsync(f.handle());
}

void copyOver(const QString& source, const QString& target) {
    if (!QFileInfo(source).isFile()) fileError(kErrFileNotFound, QStringLiteral("File not found"), source);
    const QString part = target + QStringLiteral(".part");
    // QFile::copy does not overwrite an existing file, so a ".part" left by an earlier attempt
    // must go first.
    QFile::remove(part);
    if (!QFile::copy(source, part)) {
        QFile::remove(part);
        fileError(kErrFileAccess, QStringLiteral("Cannot copy '%1'").arg(source), target);
    }
    flushToDisk(part);  // on disk before it takes the target's name
    try {
        replaceWith(part, target);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
}

void replaceWith(const QString& source, const QString& target) {
    if (!QFileInfo(source).isFile()) fileError(kErrFileNotFound, QStringLiteral("File not found"), source);
    removeCompanions(target);
    renameOver(source, target);
}

}  // namespace dbfiles
