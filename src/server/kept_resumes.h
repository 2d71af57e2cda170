#pragma once
// A resume that waits for an earlier connection of the same workstation
// (a link broken half-open: session_resume.cpp) and what its connection
// reported behind it (link_dispatch.cpp keeps it) belong to the session
// until that resume is decided, whatever becomes of the connection that
// sent them:
// - its connection goes (the customer ends and switches off): the record
//   stays, away from colWorkstations, until its wait is over as it would
//   have been (the earlier connection goes or falls silent: the resume
//   takes the session, what was kept is handled, and the session is closed
//   as of the moment the connection went; or that connection still
//   reports past the liveness limit: refused). Requests kept behind it
//   (no one waits for their answer) are dropped with a log line, as is
//   everything kept behind a resume that waited for the name or its turn;
// - the program stops in order: every such wait is cut short, decided at
//   once, an earlier connection that has not reported since the resume
//   came taken for the broken link it is;
// - the program is killed: what waits is in the database (written by the
//   pass, an end and a resume as soon as they are kept), and the next run
//   decides it as the stop would have, before it takes any connection.

#include <QtGlobal>
#include <memory>
#include <vector>

class clsWorkstation;

namespace keptresumes {
// What one pass stores at most, in messages, for the café: the
// connections that changed first go first (whole), the rest at the next
// passes. A workstation keeps a few reports behind its resume; a peer
// flooding from every place keeps 256 on each, which the passes then store
// by parts.
inline constexpr qsizetype kMostStoredPerPass = 4096;
// A new run of the server: what the last one held in memory is gone.
void beginRun();
// What waits for the record changed; stored by the next pass, or at once
// (`now`: a resume that begins to wait, an end kept behind one).
void changed(clsWorkstation& workstation, bool now);
// No resume of the record waits for an earlier connection any more: what
// is stored of it goes (at once).
void settle(clsWorkstation& workstation);
// The pass: stores what changed since the last one.
void store();
// The record's connection has gone (wskServ_Close).
void connectionGone(const std::shared_ptr<clsWorkstation>& workstation);
// The tick: the resumes of the connections gone whose wait is over are
// decided, and their sessions closed.
void decideDue();
// The program stops: every wait is cut short.
void cutShort();
// The first listen of a run: what an earlier run left in the database is
// decided (its connections and their holders are gone), and removed.
void decideLeftByEarlierRun();
// Records of connections gone that wait (tests).
int waitingAway();
// Those records, in the order their connections went.
const std::vector<std::shared_ptr<clsWorkstation>>& waitingAwayRecords();
}  // namespace keptresumes
