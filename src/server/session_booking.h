#pragma once
// What a session books, in one place: what a workstation's reports may
// change in its record, and what the half-second pass, the close and the
// resume write into a session's journal row, its card or member account and
// its post-paid income row. Every path keeps the same rules:
// - the figures a record holds belong to its session: taking a session (the
//   open, a resume) starts them from none;
// - a report may only spend: a remaining credit above the one last accepted
//   plus the time the counter sold to the session since is cut to it;
// - the account gets the last credit accepted while the session ran (states
//   5 to 8), as a pass after every report would write it, never one
//   reported while it was paused (9 to 11) or over, nor one cut to such a
//   report, however the session ends (pass, close, drop, resume); and the
//   time sold to the session that no such credit carries yet, so that a
//   sale is kept whatever the workstation reports after it;
// - a row holds the names its workstation reported from its open (or from
//   the first names report after it); a name a row holds is never replaced
//   by an empty one, and a session is resumed only by a workstation that
//   reports the computer name its row holds;
// - an amount the counter settled (paid, or cancelled) is never written
//   again, and a settled session is not resumed.

#include <QString>
#include <optional>

class clsWorkstation;
namespace sessionwriteback {
struct HeldRow;
}

namespace booking {

// The record takes a session (opened or resumed): its times, amount due,
// credit to book and time sold start from none; the credit of the session's
// account as the record holds it now (just read from its row) is the
// accepted one.
void takeSession(clsWorkstation& workstation);

// A state report was stored; `previous` is the state before it.
void noteState(clsWorkstation& workstation, qint16 previous);
// A remaining credit the workstation reported for its card or member
// session ("RemainingTime", "ForceCardUpdate").
void takeCredit(clsWorkstation& workstation, double reported);
// Time the counter sold to the card or member session the record holds,
// handed to its workstation ("RechargeCard").
void takeSale(clsWorkstation& workstation, double timeSold);
// What the account of that session holds once the time is sold, as the
// next pass would book it: written with the sale, so that a program killed
// before that pass keeps it.
double creditWithSale(const clsWorkstation& workstation, double timeSold);
// The largest amount due taken from a workstation: no real session comes
// near it, and below 2^24 the journal's single-precision amount holds it to
// the whole unit, so that the journals' totals stay readable.
inline constexpr double kAmountCeiling = 10'000'000;
// An amount due as the workstation reports it ("UserBalance", the ended
// post-paid resume): taken only when it reads as a finite number from 0 to
// kAmountCeiling, with "." or "," as its decimal separator and no group
// separators (a workstation under a locale that writes "6,50" means 6.50).
// Anything else is logged, against the workstation's log share, and gives
// nothing: the amount last taken stays.
std::optional<float> amountDue(const clsWorkstation& workstation, const QString& text);

// Billed time of a post-paid session in day fractions, with the ratios of
// "Time ratios"; never below zero.
double billedTime(double connected, double connectedOffPeak, double disconnected);

// The pass, for a record whose session runs: its figures into the row, the
// credit to book into the account, the amount due into the income row
// unless settled. In the caller's transaction; `written` then goes to
// afterPass once it is committed.
struct PassWrite {
    bool row = false;  // false: the row is gone and nothing was written
    std::optional<double> credit;
};
PassWrite writeRunning(const clsWorkstation& workstation);
void afterPass(clsWorkstation& workstation, const PassWrite& written);

// The close, before the row's end is stamped: for a session that ran, what
// the workstation reported last, as a pass would write it (its names and
// times; the credit to book, only into the row's own account; the amount due
// unless settled); for one that never ran, only its names, which tie the row
// to its computer for a resume, and the time sold to it.
void writeFinal(const clsWorkstation& workstation, const sessionwriteback::HeldRow& row);

// The names the record knows, for the open's row.
QString computerName(const clsWorkstation& workstation);
QString workstationName(const clsWorkstation& workstation);
// A names report of a workstation that holds a session: its names go into
// the row where it has none yet (never over a name), so that the row ties
// the session to its computer for a resume before any pass has run.
void writeNames(const clsWorkstation& workstation);

// "ForceCardUpdate": the credit to book into the account at once.
void writeCreditNow(clsWorkstation& workstation);

// The post-paid income row of a session, unless it is settled; without an
// amount the row keeps its own.
void writeAmount(qint32 sessionId, std::optional<float> amount, double billed);
// The ended resume: the credit used while disconnected off the account, not
// below 0; an unlimited account keeps its credit.
void debitCard(qint32 card, double used);
void debitClient(const QString& login, double used);

// The journal row a resume reports, as far as the rules below read it.
struct ResumedRow {
    qint32 id = 0;
    qint16 type = 0;
    qint32 card = 0;
    QString login;
    QString computer;
    double start = 0;
};

// Why a resume may not take the session's row (`why` empty when it may):
// the workstation must have named itself with the row's computer, and a
// post-paid session must not be settled (`settled`: the row's own
// workstation resumes a session the counter has settled).
struct ResumeRefusal {
    QString why;
    bool settled = false;
};
ResumeRefusal resumeRefusal(const clsWorkstation& workstation, const ResumedRow& row);
// The session the record holds, as its row names it (no computer).
ResumedRow sessionOf(const clsWorkstation& workstation);

// A card or member session that the server closes while its workstation
// may go on counting it (its link dropped or fell silent): what the
// workstation counts from, the credit last accepted from it and the time
// sold to it that it has not taken in, is kept for its resume (for the last
// kKeptCounts such sessions; the time sold also through a restart of the
// program, server/kept_counts.h).
inline constexpr int kKeptCounts = 1024;
void keepCounted(const clsWorkstation& workstation);
// Why a resume of a card or member session may not book its account (empty
// when it may). Another workstation holds the account now (the in-use
// test): the two would write one account, whichever reported last. An
// ended resume also while its own workstation holds a session on the
// account, which books its count over the time taken off. And a running
// resume, whose workstation counts from the credit it had, when the
// account has been charged since its close: another session on it was
// opened later, or it holds less than the credit last accepted from the
// workstation (time sold that no report carried yet left out: the counter
// may take back a sale that never reached it). Its reports, cut to what the
// account holds, would book nothing until its count fell that far: the
// charge would be played unbooked.
QString accountRefusal(const clsWorkstation& workstation, const ResumedRow& row, bool running);
// The running resume of a card or member session, its account's stored
// credit just put on the record: the workstation counts from what was kept
// at the close, and what the account holds beyond the credit last accepted
// (time sold into the dead link or while the session was away, which the
// workstation never took in; what is left of it when the counter took some
// back) stays booked on top of its reports, as a sale to the session does.
// Kept while the session was held (the program stopped before it saw the
// link die), what it counts from is the stored credit less the time sold;
// without a kept count the stored credit.
void takeResumedCredit(clsWorkstation& workstation);
// The ended resume has booked the session: its kept count goes.
void forgetCounted(qint32 sessionId);
// The server that closed them is gone.
void forgetAllCounted();

}  // namespace booking
