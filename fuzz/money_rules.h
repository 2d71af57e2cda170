#pragma once
// The rules of money the link's fuzz target holds the server to after every
// step of an input, read from the database: what each account holds, each
// session row and each income row.
//
// - No account's credit rises beyond the time the counter sold to it: each
//   rise uses up what was sold, so that a credit spent is not given back.
// - A post-paid amount the counter settled stays as it was settled: a paid row keeps
//   its amount, billed time and payment; a cancelled row (unpaid, labelled)
//   its 0, billed time and label.
// - A closed session row of one computer is changed only by a workstation
//   that carries that computer's name (its own reconnection).
// - No row's computer name is emptied.
// - An amount due written into a post-paid row is a real amount: finite,
//   from 0 to the ceiling the workstations' reports are held to.
// - A card or member session that an ended resume closes has the time the
//   resume reports used taken off its own account, unless the account is
//   played without limit.
// - No step takes more off an account than it may: what readings take in a
//   session's hold (from the record's take of the session: the open, or a
//   running resume, from the moment of the count it stored) never exceeds
//   the time since × the fastest a count may fall (the largest of the
//   café's time ratios in force, never below 100 %) × 1.01 (the fastest
//   clock a reading believes) and 5 s once, whatever the number of reports;
//   beyond that only what an ended resume reports used, a deleted timed
//   sale, and at a session's end under its kind's keep-credit constant of 0
//   its count (at most the count stored before
//   or after the step, or the last one stored sound when a stored one is
//   none a workstation could count, and the sales pending for it, each as
//   last stored sound); or the account expired.
//   The time counts by the program's clock while a record holds the
//   session, whatever its state; a resume from a stored count adds the time
//   since that count's moment (what a break played), or, that moment being
//   none (damaged), since the row's last write-back. What a hold may still
//   take goes with it: an account no record holds at the end of a step
//   keeps none.
//
// They hold whatever the model (money_model.h) predicts: a fault the model
// shares with the server still breaks them.

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>

namespace fuzzlink {

// An account as the rules name it: "card 900001", "member fuzz" (the login
// in lower case).
using Account = QString;
Account cardAccount(qint32 id);
Account memberAccount(const QString& login);

struct Books {
    struct SessionRow {
        QString computer, workstation, login;
        qint32 card = 0;
        qint16 type = 0;
        double connected = 0, offPeak = 0, disconnected = 0;
        QVariant end;  // null while open
        double start = 0;
        bool operator==(const SessionRow&) const = default;
        Account account() const;  // empty for a session of no account
    };
    struct IncomeRow {
        qint32 session = 0;
        QVariant income;
        bool paid = false;
        qint32 type = 0;  // 1 a post-paid session's, 2 a card's recharge, 4 a member's
        qint32 card = 0;
        QString login;
        double time = 0;  // billed, or sold
        QString label;    // set when the counter settled it, and on a sale
        double date = 0;
        bool unlimited = false;  // a sale of unlimited play
        bool settled() const { return paid || !label.isEmpty(); }
    };
    // What a session counts from (session_counts), by session.
    struct CountRow {
        double count = 0, countedAt = 0;
        int ended = 0;  // 1 its workstation ended it, 2 an ended resume booked it
        double uncounted = 0;
        QVariant stillSince;  // null: no still stretch goes on
        qint64 link = 1;
        // Since the session began: the still time of the stretches that
        // ended, and the use read.
        double stillTotal = 0, usedTotal = 0;
        // When the tables last said a still stretch goes on (null with none):
        // where a kill's stretch ends at the resume.
        QVariant stillSeen;
    };
    // A sale handed to a session (session_sales), by its row's ID.
    struct SaleRow {
        qint32 session = 0;
        QVariant income;  // null: taken over from an earlier version's hive
        double time = 0;
        qint64 link = 1;
        bool takenIn = false;
        // The count it was handed against: its moment (null: taken over from
        // the hive), the session's use read and still time up to it.
        QVariant anchorAt;
        double anchorUsed = 0, anchorStill = 0;
    };
    QHash<Account, double> credits;
    QSet<Account> unlimited;  // played without limit
    QHash<Account, double> expiry;
    // Time sold to each account that no rise of its credit has used yet.
    QHash<Account, double> sold;
    QHash<qint32, SessionRow> sessions;
    QHash<qint32, IncomeRow> income;  // by the income row's ID
    QHash<qint32, CountRow> counts;
    // The card, member and post-paid sessions over whose count has gone
    // (sessions_over), by session: how they ended, as a count's `ended`.
    QHash<qint32, int> over;
    QMap<qint64, SaleRow> sales;
    // How the session ended as the tables say: its count's, else its end
    // kept once the count went (0 for neither).
    int endOf(qint32 session) const { return counts.contains(session) ? counts.value(session).ended : over.value(session); }

    static Books read();
};

// Who acted in a step and what a workstation reported in it: the names the
// workstation whose text was handled carried (before, during and after it);
// empty for a tick or the counter.
struct Actor {
    QStringList computerNames;
    struct Resume {
        qint32 row = 0;
        bool ended = false;
        double used = 0;  // ended: the credit reported used
        // The workstation record that sent it (the rig's bookkeeping of
        // resumes not decided yet; the rules do not read it).
        const void* sender = nullptr;
    };
    QList<Resume> resumes;
    // The step is the rig's own damage of a stored row (as a crash or a hand
    // in the file would leave it): what it changed in the tables is no write
    // of the program's, and no count was booked.
    bool damage = false;
    // Sessions whose workstation's reports, kept while a resume of its
    // connection was undecided, were read in the step: each is read as of
    // the moment it came, by session the moment the earliest came. Its
    // readings could take what the time up to then allowed, not what the
    // time up to the step's does.
    QHash<qint32, double> readAsOf;
    QString describe() const;
};

// The café's settings a step runs under, as the rules need them: the
// keep-credit constants (a card's or member's session that ends under 0
// takes its count off the account) and the time ratios, whole percents: a
// count may fall as fast as the largest of them, never slower than time.
// A reading is held to the ratios in force when it comes, and booked by the
// next pass (or a close) under the ratios in force then: what a step books
// was read under the fastest and the slowest rate in force since the last
// pass, which the rules take, each where it is the lenient one. A reading
// may also be held to a ratio in force before (a workstation counts by the
// ratios it was last sent, lowered since): the rule on debits takes the
// fastest of the run.
struct CafeSettings {
    bool cardKeeps = true, memberKeeps = true;
    // Whether a session of that kind (2 a card, 4 a member) keeps its
    // account's credit at its end.
    bool keeps(qint16 type) const { return type == 4 ? memberKeeps : cardKeeps; }
    // New ratios; a pass, after which what was read is booked.
    void ratios(qint16 offPeak, qint16 disconnected);
    void passed() { fastest = slowest = rate; }
    double rate = 1, fastest = 1, slowest = 1, everFastest = 1;
};

// What the rule on debits keeps from step to step: what the holds of each
// account's sessions may still take. Kept as the time the holds lasted
// (with 1 % for a clock ahead) and the report slack they were given, less
// what they took: what the time allows is counted at the fastest rate of
// the run, applied to the whole time since each hold began.
class UseBound {
public:
    // `ms` pass; `held` are the sessions the workstation records hold.
    void pass(qint64 ms, const Books& books, const QSet<qint32>& held);
    // The debits of a step from `before` to `after`; `now` the day number,
    // `cafe` the settings in force, `held` the sessions held at the end of
    // the step.
    void check(const Books& before, const Books& after, const Actor& actor, double now, const CafeSettings& cafe,
               const QSet<qint32>& held, QStringList& broken);

private:
    double available(const Account& a, double rate) const;
    QHash<Account, double> time_, slack_, taken_;
    // The last count of each session stored as a figure a workstation could
    // count: what its record holds when the stored one is damaged under it.
    QHash<qint32, double> soundCounts_;
    // The same of each handed sale's time, by its row.
    QHash<qint64, double> soundSales_;
};

// The rule on debits from below: what a workstation counted is booked.
// When a step changes the stored count of the one session a record holds on
// an account (its count fell, or a sale of it was marked taken in), and
// nothing else changes that account in the step (no sale, deletion, ended
// resume, end that clears it, expiry, nor an account at 0 that a debit
// cannot take below), the account falls by that much at least, when the
// fall is within what that session's readings could take in every step
// since its count was last written (the readings it books came then): the
// time since the record took it (the open, or a running resume on another
// connection from the count it stored) × the fastest a count may fall (at
// the ratios in force) × 1.01 and 5 s once, less what was booked for it
// since. So no slip debits too little (free play) where the
// books show what the workstation counted: only a count beyond the
// allowance goes unbooked. A hold whose share of the account's debits cannot be told (two
// sessions on one account, a resume of a count not taken) may take only
// what comes after. The rig's damage of a stored count (its moment a day
// ahead, its use in all 1e300) is no write: the readings before it are
// still held to the allowance of their steps. A report kept while its
// resume waited is a reading of the moment it came, not of the step that
// handles it: held to what the time up to then allowed (a report 10 s
// below the count it came with, kept behind a resume that waited its turn
// 10 s, is held to the 5 s of a report's way, not to the 15 s the time
// since the count allows at the resume).
class FallBound {
public:
    void pass(qint64 ms, const QSet<qint32>& held);
    // `heldBefore` and `heldAfter`: the sessions the records hold at the
    // start and at the end of the step.
    void check(const Books& before, const Books& after, const Actor& actor, double now, const CafeSettings& cafe,
               const QSet<qint32>& heldBefore, const QSet<qint32>& heldAfter, QStringList& broken);

private:
    // What each held session's readings may still take: the time held (with
    // 1 % for a clock ahead), counted at the rate in force, and the report
    // slack, less what was taken off for it.
    struct Budget {
        double time = 0, slack = 0, taken = 0;
        double at(double rate) const { return std::max(0.0, time * rate + slack - taken); }
    };
    QHash<qint32, Budget> budget_;
    // The least of it since its count was last written: the readings that
    // write books came in those steps.
    QHash<qint32, double> least_;
};

// The rules broken from `before` to `after`, one text each. `held` are the
// session rows a workstation record holds at the start of the step.
// `after` takes over what `before` had sold and not yet used, with the sales
// of the step, less the rises of the step. `now` the day number, `cafe` the
// settings in force.
QStringList brokenRules(const Books& before, Books& after, const QSet<qint32>& held, const Actor& actor, double now,
                        const CafeSettings& cafe);

// Time credits compared: within this a day number is the same (1e-9 of a
// day, a tenth of a millisecond: the tolerance the server states for every
// comparison of time credit).
inline constexpr double kCreditTolerance = 1e-9;

}  // namespace fuzzlink
