#pragma once
// The files of the database: its path, the numbered backups, the upgrade
// copy and the compaction target, and the whole-file operations on them.
//
// Paths are joined with "/" on this system where the settings' documentation
// writes "\". A database file in WAL mode has up to two companions beside it
// ("-wal", "-shm"); a file that is replaced loses them first, so that no log
// is ever replayed into the wrong file.

#include <QString>

namespace dbfiles {

QString databaseFileName();            // the file name of strDBPath
QString backupPath(int number);        // strDBBackupPath (else the data folder)/<file name>.bak<number>
QString upgradeCopyPath();             // strDBPath + ".tmp_upgd.mdb"
QString compactionTargetPath();        // strDBPath + ".tmp"

// What a file at a database path is, from its length and its first bytes:
// too short for a database (empty, or cut short), a plain SQLite file, or
// anything else (an encrypted file, whose first bytes look random, or a
// damaged one). Reads only.
enum class FileKind { Missing, Cut, Plain, Other };
FileKind inspect(const QString& path);
// The file is of the kind the key asks for (plain for the empty key, not
// plain for any other), so opening it with the key writes nothing into a
// file that is no such database.
bool fitsKey(const QString& path, const QString& key);
// The backup folder holds at least one numbered backup of the database (an
// empty file holds none).
bool anyBackup();

// Removes the file and its -wal/-shm companions. True when none is left.
bool removeDatabaseFile(const QString& path);
// Puts what was written to the file on the disk (fsync); a power cut after
// this finds it whole.
void flushToDisk(const QString& path);
// Copies source to a temporary name beside target, then renames it over
// target in one step: target is never missing nor half written. Throws
// AppError when the copy fails (target then is unchanged).
void copyOver(const QString& source, const QString& target);
// Renames source over target in one step, after removing target's
// -wal/-shm companions. Throws AppError on failure.
void replaceWith(const QString& source, const QString& target);

}  // namespace dbfiles
