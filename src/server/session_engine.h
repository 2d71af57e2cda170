#pragma once
// The session engine as the link calls it: session requests and balance
// checks, credit write-backs, the resume after a reconnection, the close of a
// workstation's session and the half-second write-back of running sessions.

#include <QString>
#include <QStringList>

class clsWorkstation;

namespace modFunctions {
// Judges the request just stored in the record, answers the workstation and
// clears AuthenticationInProgress.
void subSessionOpenRequest(clsWorkstation& workstation);
bool funCheckCardBalance(clsWorkstation& workstation);
bool funCheckClientBalance(clsWorkstation& workstation);
bool funCheckSelfServicePrePaidBalance(clsWorkstation& workstation);
// Writes the credit just reported into the card's or member's row at once.
void subForceCardUpdate(clsWorkstation& workstation);
void subForceClientUpdate(clsWorkstation& workstation);
// Fields of the resume report, cut at "#".
void subSessionResume(clsWorkstation& workstation, const QStringList& fields);
// Closes the workstation's running session, when it has one.
void subSessionClose(clsWorkstation& workstation);
}  // namespace modFunctions

namespace modFunctionsDB {
// Writes every running session to the journal and ends those reported ended.
void subUpdateSessions();
}

namespace sessionengine {
// The stand-in engine records the calls it receives ("subSessionClose Key: 1",
// …) so that the hand-over from the link can be checked until the engine
// itself is in place.
QStringList& pendingCalls();
}
