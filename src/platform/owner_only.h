#pragma once
// Folders and files that only the program's own user may read: the data
// folder holds the database, its backups, the settings hives (with the
// database key) and the log.

#include <QString>

namespace platform {
// Creates the folder and any missing parent, each readable by its owner only
// (0700); folders that exist keep their mode. True when the folder exists.
bool makeOwnerOnlyPath(const QString& folder);
}  // namespace platform
