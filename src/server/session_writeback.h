#pragma once
// The half-second write-back of every running session (what it writes:
// server/session_booking.h), and the end of the sessions that workstations
// report over.

#include <QString>
#include <optional>

class clsWorkstation;

namespace modFunctionsDB {
// One pass over colWorkstations in one transaction; the sessions it ends are
// reset and their lock-down re-applied after the commit. A database failure
// rolls the pass back and raises error 4646.
void subUpdateSessions();
}  // namespace modFunctionsDB

namespace sessionwriteback {
// The open journal row of the session a record holds, as its close needs it.
struct HeldRow {
    // The session ran: its workstation reported it running, a pass wrote it
    // running, or a resume took it (clsWorkstation::SessionRan).
    bool ran = false;
    qint16 type = 0;
    qint32 card = 0;
    QString login;
};
// Empty when no row has the record's SessionID (none held, or the row is gone).
std::optional<HeldRow> heldRow(const clsWorkstation& workstation);

// Ends the record's open session, as its workstation ended it, in the
// caller's transaction: the row is closed (sessionengine::closeSessionRow),
// a card or member session's count marked ended, then the account's credit
// is cleared when a keep-credit constant says so. A session that never ran
// stays open unless `evenIfNeverRan`. True when closed.
bool endSessionRow(clsWorkstation& workstation, bool evenIfNeverRan);
}  // namespace sessionwriteback
