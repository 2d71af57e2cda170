#pragma once
// The session engine as the link and the console call it: session requests
// and balance checks, the open and close of a session's journal row, the
// resume after a reconnection and the immediate credit write-back.
//
// A record holds a session while its SessionID names an open journal row
// (SessionID > 0); the session runs while, in addition, the workstation
// reports a state of 5 or more. Only then may the workstation change the
// account of that session.

#include "core/workstation.h"

#include <QString>
#include <QStringList>

namespace sessionwriteback {
struct HeldRow;
}

namespace sessionengine {
// The refusal (SessionNOK) of a request the counter does not take: the
// operator said No to a post-paid session, or the request could not be
// stored for lack of room on the disk.
inline constexpr qint32 kRefusedAtTheCounter = 10;
// How many resumes of a connection wait for an earlier connection of the
// same workstation that holds their session.
inline constexpr int kMostResumesAwaitingHolder = 4;
}  // namespace sessionengine

namespace modFunctions {
// Judges the request just stored in the record, answers the workstation
// (SessionOK or SessionNOK), opens the session when accepted and clears
// AuthenticationInProgress, whatever the outcome.
void subSessionOpenRequest(clsWorkstation& workstation);
// Each sends its own answer and returns true when it sent SessionOK.
bool funCheckCardBalance(clsWorkstation& workstation);
bool funCheckClientBalance(clsWorkstation& workstation);
bool funCheckSelfServicePrePaidBalance(clsWorkstation& workstation);

// Writes the session's journal row (and a post-paid session's income row),
// sends the workstation "SessionID" and journals the start.
void subSessionOpen(clsWorkstation& workstation);
// The operator's free session: "SessionFree" to the workstation, state 7,
// session type 3 (free service) and no account, then the open.
void subSessionOpenFree(clsWorkstation& workstation);
// Stamps the end of the record's open session and resets its session state;
// does nothing for a record without one, or with the database closed.
// Sends nothing; books what the session used since the last pass.
void subSessionClose(clsWorkstation& workstation);

// Fields of the resume report, cut at "#". Made as a card or member
// look-up is (lookup_throttle.h): a resume that names a session that is not
// the workstation's (none, another computer's, another account or kind in an
// ended report, one its workstation cannot be resuming) is a failed look-up.
// `heldUp`: a resume that waited for an earlier connection of the same
// workstation that held its session (awaitedHolderDone), since when and how
// many sessions the record had taken then; none for one decided as it comes.
void subSessionResume(clsWorkstation& workstation, const QStringList& fields,
                      const clsWorkstation::ResumeWait& heldUp = {});

// Books at once what the session used, read from the credit reported while
// it runs, off its card or member account (session_booking.h).
void subForceCardUpdate(clsWorkstation& workstation);
void subForceClientUpdate(clsWorkstation& workstation);
}  // namespace modFunctions

namespace sessionengine {
bool holdsSession(const clsWorkstation& workstation);
bool sessionRunning(const clsWorkstation& workstation);
// The record is still the connection's record and its socket is connected.
bool isConnected(const clsWorkstation& workstation);

// The two halves of a close, for callers that close several sessions in one
// transaction (the write-back): what the workstation reported last for a
// session that ran (booking::writeFinal), the row's end and
// event 11, inside the caller's transaction (true when the row was found);
// then, after the commit, the record's reset and the steps that may show a
// box.
bool closeSessionRow(clsWorkstation& workstation);
// The same for the row the caller has read already (sessionwriteback::heldRow).
void closeSessionRow(clsWorkstation& workstation, const sessionwriteback::HeldRow& row);
void finishClose(clsWorkstation& workstation);
// Ends a session the record still holds before another one is put on it, so
// that no row is left open; false when the record is no longer connected
// afterwards (the close may have let other handlers run).
bool endHeldSession(clsWorkstation& workstation);
// The workstation has just reported a state below 5 for the card or member
// session the record holds, after it ran: the session ends at once, as the
// write-back would end it, in a transaction of its own (what it used booked,
// its count marked ended, a keep-credit constant applied, the row closed),
// so that neither a kill nor a close of the connection before the next
// pass finds it still open. Other sessions are ended by the next pass.
void endReported(clsWorkstation& workstation);
// The record has just taken the session it holds (opened it, or resumed
// it): its adapter is that session's for this run, and the resumes that
// waited for an earlier connection of the same workstation are dropped (a
// log line), as the workstation has moved on from them.
void tookSession(clsWorkstation& workstation);
// The first of the resumes that wait for an earlier connection of the same
// workstation (ResumesAwaitingHolder) may be decided: no such connection
// that still reports holds its session any more (it closed, or fell silent
// past the liveness limit), or it has waited that limit, so that the one
// still holding the session is a live workstation and the resume is
// refused. One from another address than that connection's waits a further
// liveness limit from the moment it was found gone or silent (noted on the
// resume), unless a connection took the session meanwhile: a workstation
// back from its own address comes first, and one given a new address takes
// its session after that wait.
bool awaitedHolderDone(clsWorkstation& workstation);
// The resume comes from another address than the earlier connection it
// waited for.
bool fromAnotherAddress(const clsWorkstation& workstation, const clsWorkstation::ResumeWait& wait);
// An earlier connection of the same workstation that holds the session of
// the waiting `resume` has reported since it began to wait: a live
// workstation, not a link that broke.
bool holderReportedSince(const clsWorkstation& workstation, const clsWorkstation::AwaitedResume& resume);
}  // namespace sessionengine
