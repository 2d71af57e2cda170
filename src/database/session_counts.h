#pragma once
// The count of each card or member session, kept in the database file with
// the accounts it books (two tables of the program's own, beside the
// journals): the credit its workstation counts from as the server last took
// it, the moment it was taken, whether the session has ended, and the sales
// handed to it that no count has shown taken in yet. Every write here goes
// into the caller's transaction, the one that writes the account change it
// belongs to.

#include "core/records.h"

#include <QList>
#include <QString>
#include <optional>

namespace sessioncounts {

// How a session's count ended: its workstation ended the session while
// connected (the count is its last), or an ended resume booked what it used
// while away (the count is not known).
enum class End { None = 0, Ended = 1, Booked = 2 };

struct Stored {
    double count = 0;
    double countedAt = 0;  // day number
    End end = End::None;
    QList<clsSessionCount::Sale> pending;  // in the order sold
};

// Creates the tables where the file lacks them (the opening of the database).
void ensureTables();

std::optional<Stored> read(qint32 session);
// A count begins (the open, or the first resume of a session from before
// counts were kept): nothing pending, not ended.
void start(qint32 session, double count, double countedAt);
// The count taken since, and the pending sales it took in (by their rows).
void update(qint32 session, double count, double countedAt, const QList<qint64>& takenIn);
// A sale handed to the session; returns its row.
qint64 addPending(qint32 session, qint32 income, double time);
// The session has ended: what was pending stays with the account. A session
// without a count gets one.
void markEnded(qint32 session, End how);
// A session its workstation ended runs again (a running resume).
void reopen(qint32 session);
// The sale's income row is deleted: it is pending for no session.
void forgetSale(qint32 income);
// Counts of session rows and sales of income rows that are gone (a purge).
void dropOrphans();

// The counts an earlier version kept in the machine hive ("Sessions" "Time
// sold not taken in"), read once into the tables (a session whose row is
// gone, or is another session, and anything after damage in the text, are
// dropped); the value is then removed.
void takeOverHiveCounts();

}  // namespace sessioncounts
