#pragma once
// The operator's commands to a workstation whose link broke half-open and
// that is coming back on a new connection: until its old connection falls
// silent past the liveness limit, the tile, and every command given to it,
// is that old connection's, which reaches no one. A command given to such a
// record is therefore
// - of the customer's session (end use, pause, pause and lock, follow, play,
//   go on with new credit): sent to the old connection all the same (it may
//   be a live workstation after all, and a peer that named it is waiting),
//   and carried with the session: done on the connection that takes the
//   session from it, once what that connection kept behind its resume is
//   handled, while it still plays the session (one its workstation ended
//   meanwhile needs none: nothing reaches the next customer). Of the pause
//   commands the last one given is carried; an end of use makes them moot.
//   What is carried is stored at once (carriedrows) and survives the ends a
//   kept report survives. A close stays with the session until a connection
//   of its workstation takes the session and is told: the new connection
//   gone before its resume was decided (its own close, or a kill) leaves the
//   session closed as one its workstation plays on with, never told, and
//   the connection that resumes it next is told, what it played meanwhile
//   booked as any resume books it; an orderly stop tells the new connection
//   that took the session and ends it. A pause is done only on the
//   connection that took the session: one whose new connection went first
//   goes, told in the window. Done, it is kept as given to the connection
//   that took the session, and goes, with a log line, once the connection
//   it was given or sent to reports again (it is alive and was sent it), or
//   once the session can be resumed no more. The status bar says a close
//   waits while it does, and then that the session is over;
// - of the machine (activate, block, a free or self-service session, a
//   recharge, a chat line, forced connection, shutdown): refused, in an
//   information box that says why and names the workstation; nothing is
//   sent. Carried, it would reach the next customer, or a computer the
//   customer has left.
// An information box tells the operator which of the two became of it.
// A sale of time to the account of such a session is booked, and the
// account credited, as any sale; it is handed to the session (sent
// "RechargeCard" and pending for its count) only by a connection that holds
// the session and is heard from: the old one once it reports again, else
// the one that takes the session, as a carried command is done. Sent to the
// old connection, it would be pending on a link that is gone, the customer
// playing on without it.
// A record counts as waited for only while it has not reported since any
// newer connection began to wait for it: a live workstation reports within
// its pace, and a peer naming it again and again then holds up none of its
// commands until every claim it has outlived is gone.

#include <QtGlobal>
#include <memory>
#include <optional>

class clsWorkstation;

namespace carriedcommands {

// Since when (monotonic ms) a newer connection of the record's workstation
// has waited for it, the record silent since: a resume of the session it
// holds waits (on a record of its own, connected or gone), or a connection
// is held beyond the places for its place. None when nothing waits so.
std::optional<qint64> awaitedSince(const clsWorkstation& record);

// A command of the machine: while the record is waited for, refused in an
// information box (true; nothing sent).
bool refusedWhileAwaited(const clsWorkstation& record);

// A command of the customer's session (protocol::out::SessionClose and the
// pause commands): sent to the record, a failed send raised as any send's;
// while the record is waited for, carried too (a failed send to the old
// connection then ignored), the operator told in an information box. A
// record waited for that holds no session has nothing to carry to: refused
// as a command of the machine.
void give(clsWorkstation& record, const char* tag);

// The tick: does what is carried for each session that a newer connection
// has taken and plays, and lets go what is done otherwise.
void deliverDue();
// The program stops (the waits were cut short): what is carried for a
// session a connected record has taken is done now, a close ending the
// session as well (its workstation's answer would come too late).
void atStop();
// A record whose connection went while its resume waited, the resume
// decided, before the session it took is closed (as one its workstation may
// go on with): a close carried for that session stays with it, as its
// workstation was never told; a pause carried goes, told in the window.
void connectionWent(const clsWorkstation& record);

// The record the customer of `record` sits at now, `session` being the
// session it held when the operator was asked about it: the record itself
// while it is connected; once its connection went and a newer connection of
// its workstation took that session (the resume decided while the question
// was open), that connection's record. Else the record.
std::shared_ptr<clsWorkstation> takenOver(const std::shared_ptr<clsWorkstation>& record, qint32 session);

// Whether a sale of time to the account of the session the record holds is
// to be carried (the record is waited for).
bool carriesSales(const clsWorkstation& record);
// Carries the sale (its income row, the time sold) for the record's
// session: written in the sale's transaction, the caller's.
void carrySale(const clsWorkstation& record, qint32 income, double timeSold);
// Then tells the operator so, once the sale is committed.
void tellSaleCarried(const clsWorkstation& record);

// A command given to many workstations at once (the group console, the
// shutdown of all or of the unused workstations, a sale of several units):
// while one lives, the boxes that `give`, `refusedWhileAwaited` and
// `tellSaleCarried` would show one by one are gathered and shown by
// finish() (or at its end, when finish() was not reached), one box a kind
// (carried, refused, a sale carried) naming every workstation of that kind.
// A workstation whose newer connection has a record of its own that the
// command reached (reached(); `give` notes its own) is not named: the
// command got to it. Inside another, one does nothing of its own.
class Gathered {
public:
    Gathered();
    ~Gathered();
    Gathered(const Gathered&) = delete;
    Gathered& operator=(const Gathered&) = delete;
    // The command was sent to the record itself.
    void reached(const clsWorkstation& record);
    void finish();

private:
    bool owner_ = false;
};

}  // namespace carriedcommands
