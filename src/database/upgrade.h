#pragma once
// The upgrade of an older schema to version 40, one version at a time, and
// the rebuild of the URL table.

#include <QtGlobal>

namespace sqlite {
class Database;
}

namespace modFunctionsDB {
// Upgrades dbMain (opened by the opening on the upgrade copy) to version 40
// with the progress window; true when version 40 was reached and stored.
bool funDBUpgrade();
// Performs the step from `version` (one transaction); returns version + 1,
// or 0 after a failure, which was reported (message 45 or 21).
qint16 funDBUpgradeSteps(qint16 version);
// Drops the URL table, builds it anew (empty) and opens rsUrls.
bool funDBRegenTabUrls();
}  // namespace modFunctionsDB

namespace dbupgrade {
// The schema and row changes of the step from `version` to version + 1.
// Throws for a version that has no step.
void runStep(sqlite::Database& db, qint16 version);
// The part of the step from version 8 that concerns `urls`.
void urlsPartOfStep8(sqlite::Database& db);
}  // namespace dbupgrade
