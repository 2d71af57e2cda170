#pragma once
// The open database of the run and what the rest of the program reaches it by.
//
// dbMain is the one connection, open from the start-up to the shutdown. The
// table "cursors" of the engine this replaces are prepared statements: each
// table keeps a TableCursor that says whether the opening found the table in
// order (its `open` flag) and which index orders it by default; reads and
// writes go through dbMain with bound parameters (a seek is a SELECT ... WHERE
// key = ?, an edit an UPDATE), and multi-row writes run in one
// sqlite::Transaction.

#include "platform/sqlite_database.h"
#include "platform/sqlite_transaction.h"

#include <QString>
#include <functional>

class QWidget;

extern sqlite::Database dbMain;

struct TableCursor {
    const char* table;
    const char* index;  // the index the opening sets on it
    bool open = false;

    QString name() const { return QString::fromLatin1(table); }
    // True when the table holds at least one row. Throws when it is not open.
    bool hasRows() const;
};

extern TableCursor rsConfig, rsEvents, rsCards, rsCardsPending, rsClients, rsRecharges, rsServices, rsJournSessions,
    rsJournIncome, rsUsers, rsUrls;

// What the database layer asks of the application shell, set by the shell.
// The defaults do nothing, so the layer runs without a main window.
namespace dbhooks {
// The orderly shutdown (modFunctions::funShutdownApplication); the program
// ends in it. Called when the operator answers Yes to shutting down after a
// failure of the opening, the restore or the upgrade.
extern std::function<void()> shutdownApplication;
// Closes the main window (which asks and shuts down in order).
extern std::function<void()> closeMainWindow;
}  // namespace dbhooks

namespace modFunctionsDB {
// Closes every cursor, the query results and dbMain, after writing the log
// back into the file. The shutdown calls it before compaction and backup.
void subDBClose();
}  // namespace modFunctionsDB

namespace dbdetail {
// Throws when the cursor's table was not opened (the database is closed).
void requireOpen(const TableCursor& cursor);
// Every cursor, in the order the opening opens them (rsConfig first, rsUrls last).
QList<TableCursor*> allCursors();
// Checks the table at its version-40 layout (every field, the cursor's
// index), adds the query indexes it lacks and marks the cursor open.
void openCursor(TableCursor& cursor);

// A table of the program's own kept from an earlier build: the column it
// lacks is added (with its definition's default for the rows it holds).
void addColumnIfMissing(const QString& table, const QString& column, const QString& definition);

// The error being handled; call only inside a catch block.
struct PendingError {
    qint32 number = 0;
    QString description;
};
PendingError currentError();

// Message 21 or 45 (shut down?). Yes runs the shutdown hook, records the
// choice in shutdownChosen and returns true.
bool askShutdown(qint32 message, const QString& text);
extern bool shutdownChosen;
}  // namespace dbdetail
