#pragma once
// What a session books, in one place: what a workstation's reports may
// change in its record, and what the half-second pass, the close and the
// resume write into a session's journal row, its card or member account and
// its post-paid income row. Every path keeps the same rules:
// - the figures a record holds belong to its session: taking a session (the
//   open, a resume) starts them from none;
// - an account changes only by entries, each applied once to the account as
//   it stands in the transaction that writes it: a sale (recharges.h), and
//   what a session used, read from its workstation's count
//   (count_reading.h) and taken off with the count it was read against;
//   nothing writes a workstation's figure over an account;
// - a row holds the names its workstation reported from its open (or from
//   the first names report after it); a name a row holds is never replaced
//   by an empty one, and a session is resumed only by its own workstation;
// - an amount the counter settled (paid, or cancelled) is never written
//   again, and a settled session is not resumed.

#include <QString>
#include <optional>

class clsWorkstation;
class clsSessionCount;
namespace sessionwriteback {
struct HeldRow;
}

namespace booking {

// The record takes a session (opened or resumed): its times, amount due and
// count start from none; a card or member session's count from the credit
// the record holds (sent to the workstation, or just read from its row),
// now, still from now when its state is (docs/sessions.md, "Still time").
void takeSession(clsWorkstation& workstation);
// The open of a card or member session, in its transaction: that count is
// stored for the new row.
void startCount(clsWorkstation& workstation, qint32 sessionId);
// What a resume knows of the session's row: its start, its end (the close's
// stamp, or the end a crash left at its last write-back) and the moment its
// times were written back to (its start and those times).
struct RowMoments {
    double start = 0;
    std::optional<double> end;
    double writtenBack = 0;
};
// The running resume of a card or member session: the count as stored
// (checked), on the next link
// when it comes on `anotherConnection`, a still stretch that the stored count
// shows going on (the program stopped without closing the session) ended at
// the row's end, and a still stretch from now when the resumed state is
// still. A stored count that is not taken is replaced by one from the
// account as it stands, less what was sold to it while away, as of the
// stored count's moment (or the row's last write-back) when that is sound,
// so that what the workstation played while away may be read.
// `before`: on the same connection, the count the record held.
void resumeCount(clsWorkstation& workstation, bool anotherConnection, const RowMoments& row,
                 const clsSessionCount* before);
// The session has ended: its workstation ended it while connected, or an
// ended resume booked what it used while away (its count is not known), and
// nothing more is booked for it (a running resume would book that time once
// more). Of any kind: a post-paid one is marked alike.
bool ended(qint32 sessionId);

// A state report was stored: the session ran, and a still stretch begins or
// ends.
void noteState(clsWorkstation& workstation);
// A remaining credit the workstation reported for its card or member
// session ("RemainingTime", "ForceCardUpdate"): read against the count
// while the session runs.
void takeCredit(clsWorkstation& workstation, double reported);
// A sale handed to the card or member session the record holds: written,
// in the sale's transaction, as pending for it on its link; then, once
// committed, taken into the record.
qint64 storeSale(const clsWorkstation& workstation, qint32 income, double timeSold);
void takeSale(clsWorkstation& workstation, qint64 stored, qint32 income, double timeSold);

// The server closes the session while its workstation may go on counting
// (its connection closed, dropped or fell silent, the shutdown): a still
// stretch ends there, as the server sees no states from then on.
void closeStretch(clsWorkstation& workstation);
// Its workstation ends the session: when it ends it paused, what it counted
// before the pause (its paused reports are not read) is used.
void countToThePause(clsWorkstation& workstation);
// After a pass: a workstation that plays a card or member session on an
// account the books show empty is told to close, once.
void tellIfAccountEmpty(clsWorkstation& workstation);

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

// A session's figures (its times, and a post-paid session's amount due) as
// its rows hold them, or as reported.
struct PostPaidFigures {
    double connected = 0, offPeak = 0, disconnected = 0;
    std::optional<float> amount;  // none: the amount due is left as it is
};
// A session's figures as its rows hold them, and its start.
struct BookedFigures : PostPaidFigures {
    double start = 0;
};
BookedFigures bookedFigures(qint32 sessionId);
// What a workstation's report may make of a session's `booked` times, over
// the whole session however often it writes: together no more than the
// time since its start, 1 % and the report slack once (taken in the order
// connected, off-peak, disconnected; a time reported lower stays lower).
PostPaidFigures boundedTimes(const BookedFigures& booked, const PostPaidFigures& reported, double now);
// The same of a post-paid session's figures, with its amount due: never
// lower than the one booked, and no higher than the dearest post-paid tariff
// (price over time) in force at any moment of the session charges for its
// billed time (at the fastest ratios in force at any moment of it), with the
// price of one tariff (the dearest) for a step begun. At some moment without
// a post-paid tariff: no bound above but the ceiling.
PostPaidFigures boundedPostPaid(const BookedFigures& booked, const PostPaidFigures& reported, double now);
// What an ended resume of a card or member session may book as used: what
// it reports, but no more than its workstation could have counted since
// the session's last stored count (or, without one, since its row's last
// write-back), at the fastest rate in force at any moment since, with 1 %
// and the report slack.
double endedUse(qint32 sessionId, const RowMoments& row, qint16 type, qint32 card, const QString& login, double reported);
// The end an ended resume may give its session: what it reports (not a
// number: none), but no earlier than the last moment its rows show it
// running (its start and the times written back, or its stored count's
// moment) and no later than now.
double endedAt(qint32 sessionId, const RowMoments& row, qint16 type, qint32 card, const QString& login, double reported);

// The pass, for a record whose session runs: its figures into the row, what
// it used off the account with its count, the amount due into the income
// row unless settled. In the caller's transaction; `written` then goes to
// afterPass once it is committed.
struct PassWrite {
    bool row = false;  // false: the row is gone and nothing was written
    bool count = false;
    double used = 0;
    qsizetype takenIn = 0;
    qsizetype dropped = 0;
    double stamped = 0;  // when a still stretch going on was written as seen
    // A post-paid session's amount its income row holds after the write, and
    // whether the counter had settled that row (nothing was written to it).
    std::optional<float> amountHeld{};
    bool settled = false;
    // A post-paid session's times together, as reported and as written (less
    // where the report gave more than the clock since could pass).
    double timeReported = 0, timeHeld = 0;
};
PassWrite writeRunning(const clsWorkstation& workstation);
void afterPass(clsWorkstation& workstation, const PassWrite& written);

// The close, before the row's end is stamped: for a session that ran, what
// the workstation reported last, as a pass would write it (its names and
// times; what it used, off the row's own account; the amount due unless
// settled); for one that never ran, only its names, which tie the row to
// its computer for a resume.
void writeFinal(clsWorkstation& workstation, const sessionwriteback::HeldRow& row);

// The names the record knows, for the open's row.
QString computerName(const clsWorkstation& workstation);
QString workstationName(const clsWorkstation& workstation);
// A names report of a workstation that holds a session: its names go into
// the row where it has none yet (never over a name), so that the row ties
// the session to its computer for a resume before any pass has run.
void writeNames(const clsWorkstation& workstation);

// "ForceCardUpdate": what the session used, booked at once.
void writeCreditNow(clsWorkstation& workstation);

// The post-paid income row of a session, unless it is settled; without an
// amount the row keeps its own. False when the row was not written (settled,
// or gone).
bool writeAmount(qint32 sessionId, std::optional<float> amount, double billed);
// Once a write of a post-paid session's amount is committed (a pass, a
// close): the record carries the amount its income row holds (`held`), the
// one the counter shows and settles; a report it holds that the row did not
// take as it came (lower than the amount booked, or more than the time
// could cost) is logged with both figures, once a session and kind; a
// settled row (`settled`) says nothing, as no report is taken then.
void carryAmount(clsWorkstation& workstation, float held, bool settled);
// The same, the amount read from the row of the record's last session
// (StickySessionID); nothing booked yet (or no such row) shows 0, and a
// session settled already (none named) keeps the amount shown.
void carryStoredAmount(clsWorkstation& workstation);
// The log line of a reported amount due that its session's row did not take
// as it came, with both figures.
void sayAmountNotTaken(const clsWorkstation& workstation, qint32 sessionId, float reported, float held);
// The same of a post-paid session's times together, once a session (the
// pass and the close say it through the record).
void sayTimesNotTaken(const clsWorkstation& workstation, qint32 sessionId, double reported, double held);
// What an ended resume reported and what its session's rows took: its times
// together, what it used off its account, its end (a day number; not a
// number: none reported). Logged, once, where any was not taken as it came.
struct EndedReport {
    double time = 0, used = 0, end = 0;
};
void sayEndedNotTaken(const clsWorkstation& workstation, qint32 sessionId, const EndedReport& reported,
                      const EndedReport& held);
// The ended resume of a card or member session: the credit it used off the
// account (not below 0; an unlimited account keeps its credit) and the
// session marked booked, once. False, booking nothing, when it had ended
// (its workstation ended it while connected, or an ended resume came). A
// post-paid session (`type` 1) is only marked.
bool bookEnded(qint32 sessionId, qint16 type, qint32 card, const QString& login, double used);
// The session's workstation ended it while connected: its count is its last
// (an ended resume books nothing more); a post-paid one is only marked.
void endCount(qint32 sessionId);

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
// workstation resumes a session the counter has settled). A `running` one
// must name the computer's latest session (a workstation that went on to a
// later one has left it), and not a card or member session that has ended
// (its workstation reported the end, or its ended resume was booked: it
// knows the session is over; a post-paid one alike, whose amount and times
// then change only at the counter). Every refusal but `settled` names what
// is not the workstation's.
struct ResumeRefusal {
    QString why;
    bool settled = false;
};
ResumeRefusal resumeRefusal(const clsWorkstation& workstation, const ResumedRow& row, bool running);

}  // namespace booking
