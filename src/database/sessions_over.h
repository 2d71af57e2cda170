#pragma once
// The card, member and post-paid sessions that are over: their workstation
// ended them, or an ended resume booked them, and nothing resumes them any
// more (docs/sessions.md, "The ends of a session"). Their end is all that
// is kept of them: in runs of session numbers (a table of the program's own
// beside the counts) that hold no such session that is not over. Each one's
// count row (session_counts) goes, and a card's or member's stored adapter
// (session_adapters) with it, at the first state tick after it is over, or
// at the next opening of the database. So those two tables keep the
// sessions that may still be resumed, and the runs are about as many as
// the sessions between them that may.

#include <QString>

namespace sessionsover {

void ensureTable();
// How the session ended, when it is a card, member or post-paid session
// that is over and whose count has gone (1 its workstation ended it, 2 an
// ended resume booked it); 0 otherwise.
int endOf(qint32 session);
// The count rows marked ended of card, member and post-paid sessions go,
// with their sales and a card's or member's adapter; each one's end joins
// the runs. One transaction. Returns how many.
int dropOver();
// After a purge of the journal: runs that hold no session row any more go.
void dropPurged();
// An SQL condition on a session number (`column`): not in a run.
QString notOver(const QString& column);

}  // namespace sessionsover
