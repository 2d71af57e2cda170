#pragma once
// What the workstation of a card or member session counts from, kept for its
// resume when the server can no longer see its count: the credit last
// accepted from it (known when the server closed the session while the
// workstation may go on counting) and the time sold to it that no report
// has shown taken in. Kept in memory for the last kKeptCounts closed
// sessions; what money hangs on (time sold not taken in, of those and of
// the sessions held now) is also kept in the machine hive, so that a
// program killed or restarted before the workstation resumes keeps it.

#include "server/session_booking.h"

#include <QList>
#include <optional>

namespace keptcounts {

struct Counted {
    // The session it was kept for: a restored database may give its number
    // to another one.
    booking::ResumedRow session;
    // Not kept while the session is held: when the program stopped then, the
    // account's stored credit less the time sold, as the last pass booked
    // them, read when the hive is (none when the account is gone).
    std::optional<double> credit;
    QList<double> notTakenIn;
};

// The count kept for the row's session, if any.
const Counted* find(const booking::ResumedRow& row);
void keep(Counted counted);
void forget(qint32 sessionId);
// What the hive keeps, read once the database is open (the start-up, as it
// opens: before the counter can change an account; any use of the counts
// reads it first where the start-up could not): a count whose session row
// is gone or is another session is dropped.
void load();
// The server that closed them is gone; the hive keeps what it held.
void forgetAll();
// The time sold that no report took in has changed (a sale, a report
// taking it in, a close, a resume): the hive is brought up to date, held
// back as the known-workstation list is (regsettings::setSoon).
void save();

}  // namespace keptcounts
