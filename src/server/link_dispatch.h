#pragma once
// The receive side of the link: cuts a workstation's receive buffer into
// messages and handles each one by its tag.

#include "core/workstation.h"

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace modFunctions {
// Handles every complete message in the record's CnxIncomingBuffer. On a
// failure the workstation is disabled and error 4646 is raised; the messages
// after the failing one stay in the buffer for the next arrival.
void subWorkstationProcessData(clsWorkstation& workstation);
// Decides the "SessionResume" reports that came before the workstation named
// its computer and have waited their time for the name (refused, as from a
// workstation that has not named itself): a failure is handled as a failed
// message's (logged, the workstation disabled, error 4646 raised).
void subDecideResumesAwaitingName(clsWorkstation& workstation);
// Decides, in their order, the resumes that waited for an earlier
// connection of the same workstation (sessionengine::awaitedHolderDone),
// each as a look-up of its own; a failure is handled as a failed message's.
void subDecideResumesAwaitingHolder(clsWorkstation& workstation);
// Decides at once, in their order, the record's resumes that wait for an
// earlier connection (its own connection has gone and their wait is over,
// or the wait is cut short: `cutShort`), without a look-up turn (each was
// decided as a look-up already, and nothing of it reaches a peer), then
// handles what was kept behind them. A failure of one is logged, and the
// rest go on.
void subDecideHeldUpResumesNow(clsWorkstation& workstation, bool cutShort);
}

namespace linkdispatch {
// How many "SessionResume" reports wait for their workstation's name, and
// how long (ms).
inline constexpr int kMostResumesAwaitingName = 4;
inline constexpr qint64 kResumeNameWaitMs = 10000;
// The fields of a "SessionResume" payload that its decision reads: 0 to 10,
// field 4 (read by none) kept empty, those after 10 not kept. A field longer
// than any a workstation writes there (a number: kResumeFieldChars; the
// card number, login or amount of field 9: kResumeAccountChars, the longest
// login a member can have) keeps its start and ends with "…", so that it
// reads as none: no number, no account, no branch. A resume that waits for
// its workstation's name thus holds a few hundred bytes, whatever its
// payload (up to a megabyte), and one decided at once is read the same way.
inline constexpr qsizetype kResumeFieldChars = 64;
inline constexpr qsizetype kResumeAccountChars = 255;
QStringList resumeFields(const QString& payload);
// A login or password of a session request or balance enquiry as it is kept:
// one longer than the longest login a member can have is cut as a resume's
// account field is (its start and "…"), so that it finds no account, and a
// look-up that waits its turn holds a few hundred bytes whatever was sent.
QString accountField(const QString& field);
// What a connection whose resume is undecided keeps of its session's
// reports and requests (clsWorkstation::ReportsAwaitingResume): at most
// kMostKeptReports reports (states, credits, amounts, times), each of at
// most kKeptReportChars characters, and kMostKeptRequests requests (session
// requests, balance enquiries, password changes: past them a new one is not
// kept), each of at most kKeptRequestChars; a longer one, none a
// workstation sends, is not kept (a log line).
// Past kMostKeptReports, the report that gives way is one that another of
// its kind made stale (link_dispatch.cpp): never an end, nor the last count
// before it; where none is, the new one is not kept (a log line).
inline constexpr int kMostKeptReports = 256;
inline constexpr qsizetype kKeptReportChars = 128;
inline constexpr int kMostKeptRequests = 16;
inline constexpr qsizetype kKeptRequestChars = 600;
// A kept report as the database stores it (its tag), and back (none for a
// tag that is no report kept).
QByteArray keptTag(int kind);
std::optional<int> keptKind(const QByteArray& tag);
// A kept report of a state below 5: the workstation says its session is over.
bool isKeptEnd(const clsWorkstation::KeptReport& report);
// What was kept, as a log line says it was dropped: how many, of what kind,
// and the end among them.
QString keptSummary(const QList<clsWorkstation::KeptReport>& kept);
}
