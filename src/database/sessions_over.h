#pragma once
// The card, member and post-paid sessions that are over: their workstation
// ended them, or an ended resume booked them, and nothing resumes them any
// more (docs/sessions.md, "The ends of a session"). Their end is all that
// is kept of them: in runs of session numbers (a table of the program's own
// beside the counts) that hold no such session that is not over. Each one's
// count row (session_counts) goes, and a card's or member's stored adapter
// (session_adapters) with it, at the first state tick after it is over, or
// at the next opening of the database; a post-paid session's adapter goes
// once its computer has gone on to a later session. So those two tables
// keep the sessions that may still be resumed, and the runs are about as
// many as the sessions between them that may.
//
// Whether a session is over, and whether it may still be resumed, is
// decided here for every reader (the resume, the counts begun at the
// opening, the rates the bounds read, the sales handed, the adapters).

#include <QString>
#include <optional>

namespace sessionsover {

void ensureTable();
// How the session of the journal row `row` (an alias of journ_sessions in
// the caller's query) ended, as an SQL expression: 1 its workstation ended
// it, 2 an ended resume booked it, 0 it has not ended. Its count says so
// while it has one, the runs once it has gone.
QString endOf(const QString& row);
// As an SQL condition on the journal row `row`: its computer has gone on to
// a later session (a later row names it), or it names no computer. Its
// workstation resumes only the session it had: a running resume of it is
// not its workstation's any more.
QString goneOn(const QString& row);
// As an SQL condition on the journal row `row`: a card, member or post-paid
// session that may still be resumed. It has not ended, and its workstation
// may still report on it: its row is open, or is its computer's latest (a
// workstation resumes only the session it had).
QString mayBeResumed(const QString& row);
// How the session ended (its count, else its run), when it has a count or
// is over: 0 not ended, 1 by its workstation, 2 booked by an ended resume.
// None when neither.
std::optional<int> endOf(qint32 session);
// The count rows marked ended of card, member and post-paid sessions go,
// with their sales and a card's or member's adapter; each one's end joins
// the runs. One transaction. Returns how many.
int dropOver();
// A session numbered `session` names `computer` (opened there, or its row
// named it first): the post-paid sessions over that the computer ran before
// it keep their adapter no more. Its workstation has gone on, and resumes
// only the session it had: no payment is attached to them, no settlement
// told, from a resume any more.
void wentOn(qint32 session, const QString& computer);
// The same for every computer, as the database opens: the adapter of a
// post-paid session over whose workstation may no longer report on it goes.
void dropAdaptersLeftBehind();
// After a purge of the journal: runs that hold no session row any more go.
void dropPurged();

}  // namespace sessionsover
