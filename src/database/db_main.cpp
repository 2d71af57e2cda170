/*
 * Holds the one connection, the open flag and one TableCursor per table with its default index:
 * none for config, "PrimaryKey" or a named index for the rest. A cursor is only a flag. openCursor
 * sets it, subDBClose clears every flag before closing dbMain, and requireOpen throws on a cleared
 * flag, so reads fail between a close and the next opening.
 */
#include "database/db_main.h"

#include "core/app_error.h"
#include "database/journal.h"
#include "database/queries.h"
#include "database/schema.h"
#include "platform/sqlite_error.h"

sqlite::Database dbMain;
// subDBCompact does nothing while this is false.
bool blnDBOpen = false;

TableCursor rsConfig{"config", ""};
TableCursor rsEvents{"events", "PrimaryKey"};
TableCursor rsCards{"cards", "PrimaryKey"};
TableCursor rsCardsPending{"cards_pending", "PrimaryKey"};
TableCursor rsClients{"clients", "PrimaryKey"};
TableCursor rsRecharges{"recharges", "RechargesIndex"};
TableCursor rsServices{"services", "ServicesIndex"};
TableCursor rsJournSessions{"journ_sessions", "PrimaryKey"};
TableCursor rsJournIncome{"journ_income", "PrimaryKey"};
TableCursor rsUsers{"users", "PrimaryKey"};
TableCursor rsUrls{"urls", "PrimaryKey"};

bool TableCursor::hasRows() const {
    dbdetail::requireOpen(*this);
    // EXISTS yields 0 or 1, which becomes the bool.
    return dbMain.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(dbschema::quoted(name()))).toBool();
}

namespace dbhooks {
std::function<void()> shutdownApplication = [] {};
std::function<void()> closeMainWindow = [] {};
}  // namespace dbhooks

namespace dbdetail {
void addColumnIfMissing(const QString& table, const QString& column, const QString& definition) {
    const sqlite::QueryResult info = dbMain.query(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    for (int r = 0; r < info.count(); ++r)
        if (info.value(r, QStringLiteral("name")).toString().compare(column, Qt::CaseInsensitive) == 0) return;
    dbMain.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, definition));
}

void requireOpen(const TableCursor& cursor) {
    // Throws when either the cursor's flag is cleared or the connection is closed.
    if (!cursor.open || !dbMain.isOpen())
        sqlite::raise(sqlite::kOtherEngineErrorBase + 21, QStringLiteral("The table '%1' is not open.").arg(cursor.name()));
}

QList<TableCursor*> allCursors() {
    // subInitDB walks this list but skips rsConfig and rsUrls, which it opens on their own paths.
    return {&rsConfig,  &rsEvents,        &rsCards,       &rsCardsPending, &rsClients, &rsRecharges,
            &rsServices, &rsJournSessions, &rsJournIncome, &rsUsers,        &rsUrls};
}
}  // namespace dbdetail

namespace modFunctionsDB {
void subDBClose() {
    for (TableCursor* c : dbdetail::allCursors()) c->open = false;
    clearQueryResults();
    dbMain.close();
}
}  // namespace modFunctionsDB
