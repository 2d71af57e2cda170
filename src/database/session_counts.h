#pragma once
// The count of each card or member session, kept in the database file with
// the accounts it books (two tables of the program's own, beside the
// journals): the credit its workstation counts from as the server last took
// it, the moment it was taken, its still time since, the link it is on,
// whether the session has ended, and the sales handed to it (pending until a
// count shows them taken in). A post-paid session's ended resume leaves a
// count too, only to mark that it was booked. Every write here goes into the
// caller's transaction, the one that writes the account change it belongs
// to.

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
    double uncounted = 0;
    double stillTotal = 0;
    double usedTotal = 0;
    std::optional<double> stillSince;
    std::optional<double> stillSeen;  // when it was last seen going on
    qint32 link = 1;
    End end = End::None;
    QList<clsSessionCount::Sale> pending;  // in the order sold
};

// A count as the tables hold it, checked: figures that are no day numbers a
// workstation could count (not finite, below 0, beyond kMostCredit; moments
// after `now`), or a pending sale that is none (such a time, a link beyond
// the count's, or not a sale of the session's own account: listed in
// `badSales`), make it `damaged`, and it is not to be taken.
struct Read {
    Stored stored;
    bool damaged = false;
    QList<qint64> badSales;
    // The stored count's moment when it is one (a day number not after
    // now), damaged count or not.
    std::optional<double> countedAt;
};

// Creates the tables, or adds the columns an earlier version's lack (the
// opening of the database).
void ensureTables();

// The session's own account: its kind (2 card, 4 member) and key.
struct Account {
    qint16 type = 0;
    qint32 card = 0;
    QString login;
};
std::optional<Read> read(qint32 session, const Account& account, double now);
std::optional<End> endOf(qint32 session);
// A count begins (the open, or in place of one that is damaged, or of none):
// nothing handed, not ended.
void start(qint32 session, const clsSessionCount& count);
void start(qint32 session, double count, double countedAt);
// The count as the record holds it at `now`; the pending sales it took in
// (by their rows) are marked taken in, and those it dropped go.
void update(qint32 session, const clsSessionCount& count, double now);
// A still stretch the count holds goes on at `now`: where a program killed
// in it ends it, when the workstation resumes.
void stampStill(qint32 session, double now);
// A sale handed to the session, as the record holds it (its link and the
// count it was handed against); returns its row.
qint64 addPending(qint32 session, const clsSessionCount::Sale& sale);
// The address of the workstation a sale (its row) was handed to: what names
// that workstation when it gave no name.
void handedAt(qint64 row, const QString& address);
// Sales that are gone from what is pending (their rows).
void dropSales(const QList<qint64>& rows);
// The session has ended: what was handed stays with the account. A session
// without a count gets one (of 0, now).
void markEnded(qint32 session, End how);
// The sale's income row is deleted: handed to a session and pending, its
// time may be in that workstation's count all the same, and the row stays
// as a sale of nothing (no income row): a reading that takes it in books
// what the workstation plays of it off the account, which no longer holds
// it. A row a count showed taken in goes.
void forgetSale(qint32 income);
// The time sold to the account after `since` and handed to no session: a
// workstation away from `session` since then never had it.
double soldSince(const Account& account, qint32 session, double since);
// The session a sale was handed to, when that session has not ended (it
// runs, or is away and may resume) and its computer has started no later
// session (a workstation that did has left it): its row, else 0.
qint32 handedTo(qint32 income);
// The adapter address the session's workstation reported as it opened or
// last resumed it (`replace`), or reported after the open where none is
// kept (not `replace`): kept with the session across a restart, so that a
// resume from another adapter, or none, is refused after it as before it.
void noteAdapter(qint32 session, const QString& adapter, bool replace);
std::optional<QString> adapterOf(qint32 session);
// Counts of session rows and sales of income rows that are gone (a purge),
// and their adapters.
void dropOrphans();

// The counts an earlier version kept in the machine hive ("Sessions" "Time
// sold not taken in"), read once into the tables (a session whose row is
// gone, or is another session, damaged figures, and anything after damage
// in the text, are dropped and logged); the value is then removed.
void takeOverHiveCounts();
// Every session a workstation may still resume (the latest row of each
// computer) that is a card or member session without a count gets one, from
// its account's credit as it stands: a sale before its resume stays in the
// account. Returns how many.
int startCountsOfResumableSessions();

}  // namespace sessioncounts
