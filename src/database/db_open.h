#pragma once
// The life of the database file: the opening at start-up (a scheduled
// restore, the first database of a new installation, the size warnings, the
// upgrade of an older schema on a copy, the cursors), and at shutdown the
// compaction and the rotation of the backups.

#include "platform/sqlite_database.h"

#include <QString>
#include <memory>

namespace modFunctionsDB {

// Opens the database of strDBPath with strDBPassword; true when the database
// and every table cursor are open. The caller stores the result in blnDBOpen.
// Failures are reported here (messages 45, 51, 50, 21) and give false.
bool subInitDB();
// Restores the backup that "DB" "Restore backup" names, once.
void subRestoreDB();
// Opens a file with a password: the database, or nullptr when only the
// password was refused. A missing file shows message 51; every failure but
// the password raises error 4646.
std::unique_ptr<sqlite::Database> funDBTestOpen(const QString& path, const QString& password);
// Opens rsUrls; rebuilds the URL table when it cannot be opened.
bool funDBOpenTabUrls();

// Copies the database file `source` (opened with sourceKey) into a new file
// `target` keyed with targetKey (an empty key gives a plain file), then
// checks that the target opens with its key and is sound. Throws AppError
// when a step fails; the target may then be left behind.
void funExportDatabase(const QString& source, const QString& sourceKey, const QString& target, const QString& targetKey);

// Shutdown, on the closed database: compaction into a new file that replaces
// the database only when it was made and checked; then the backup rotation.
void subDBCompact();
void subBackupDB();

// Creates a database at schema version 40, keyed with the password (the file
// an installer would ship). The file appears only once complete.
void funCreateDatabase(const QString& path, const QString& password);

}  // namespace modFunctionsDB

namespace dbopen {
// Value of the machine section "DB" that records that this installation has
// created or opened its database. A missing database file is created at the
// start only while this value is not set (a new installation); afterwards a
// missing file is a failure the operator is told about.
inline constexpr const char* kDatabaseCreatedValue = "Database created";
}  // namespace dbopen
