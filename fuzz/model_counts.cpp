// A card's or member's count: what readings of its workstation's credit
// take, its still time, and what is booked off the account.
#include "money_model.h"
#include "money_model_parts.h"

#include "model_readers.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace fuzzlink {

using namespace modelparts;

// The count a record takes from `credit` now, with nothing handed: what
// readings may take is counted from now; still from now only when it has
// nothing to count (the state a request carries is the one before the
// session: the workstation counts from "SessionOK").
MoneyModel::Live MoneyModel::take(const Record& r, double credit) const {
    Live k;
    k.count = std::clamp(credit, 0.0, kLastDay);
    k.at = k.takenAt = now();
    k.earningFor = regularKey(r);
    if (k.nothingToCount()) {
        k.still = now();
        k.stillState = r.state;
    }
    return k;
}

// The count row as the record holds it now (the open, a resume), its
// sales rows as they are; a count begun anew has none.
void MoneyModel::storeCount(qint32 session, const Live& k, bool seen) {
    Books::CountRow& stored = books_.counts[session];
    stored.stillSeen = seen && k.still ? QVariant(now()) : QVariant();
    stored.count = k.count;
    stored.countedAt = k.at;
    stored.uncounted = k.uncounted;
    stored.stillSince = k.still ? QVariant(*k.still) : QVariant();
    stored.link = k.link;
    stored.stillTotal = k.stillTotal;
    stored.usedTotal = k.usedTotal;
    stored.ended = 0;  // a count taken is of a session not ended
}

void MoneyModel::takeSession(Record& r) {
    r.ran = false;
    r.unbooked = 0;
    r.connectedTime = r.offPeak = r.disconnected = 0;
    r.balance = 0;
    r.live.reset();
    r.toldEmpty = false;
}

// A state report of the session the record holds: one that makes its
// workstation still begins a still stretch, one that makes it count again
// ends it, added to the time it could not count.
void MoneyModel::onState(Record& r, qint16 state) {
    r.state = state;
    if (!holds(r) || !r.live) return;
    asOf_ = reportedAt(*r.live);
    settleStill(r, true);
    asOf_.reset();
}

// The workstation is still in a state other than 5 to 7 that it reported
// for the session (a state report, its resume), and whatever its state while
// its count is at 0 with nothing handed to it.
void MoneyModel::settleStill(Record& r, bool byReport) {
    Live& k = *r.live;
    if (byReport) k.stateReported = true;
    const bool isStill = (k.stateReported && still(r.state)) || k.nothingToCount();
    if (isStill == k.still.has_value()) return;
    if (isStill) {
        k.still = now();
        k.stillState = r.state;
        k.stillByReport = byReport;
    } else {
        endStill(k, now());
    }
    k.dirty = true;
}

void MoneyModel::endStill(Live& k, double at) const {
    if (!k.still) return;
    const double stretch = std::max(0.0, at - *k.still);
    k.uncounted += stretch;
    k.stillTotal += stretch;
    k.still.reset();
}

// The time passed since the count: the wall clock's, less the time the
// workstation was still; never below 0.
double MoneyModel::passed(const Live& k) const {
    double p = (now() - k.at) - k.uncounted;
    if (k.still) p -= now() - *k.still;
    return std::max(0.0, p);
}

// What readings may still take, from the moment the record took the
// session: the time since by the program's clock, each stretch between two
// counts at the fastest a count may fall at the ratios in force at any
// moment of it (a workstation may count pre-paid time off peak, or
// disconnected, at the ratios it was last sent: the largest, never below
// 1), 1 % on top for a clock ahead, and 5 s once for a report's way; less
// what they took. Never below 0.
double MoneyModel::allowance(const Live& k) const {
    const double since = k.capTime + (now() - k.at) * fastestIn(std::min(now(), k.at), std::max(now(), k.at));
    const double most = std::max(0.0, since) * kFastest + kTiming;
    return most > k.capUsed ? most - k.capUsed : 0.0;
}

void MoneyModel::countAt(Live& k, double at) const {
    k.capTime += (at - k.at) * fastestIn(std::min(at, k.at), std::max(at, k.at));
    k.at = at;
}

// A post-paid session's billed time: its connected time, its off-peak time
// weighted by "Off peak ratio" and its disconnected time by
// "Disconnected/connected" (whole percents); below 0 (times reported below
// 0) none.
double MoneyModel::billed(double connected, double offPeak, double disconnected) const {
    double t = connected;
    t += offPeak * offPeakRatio_ / 100.0;
    t += disconnected * disconnectedRatio_ / 100.0;
    return t > 0 ? t : 0.0;
}

// Use read now: booked with the next write, and held to the allowance.
void MoneyModel::use(Record& r, double used) {
    r.unbooked += used;
    r.live->usedTotal += used;
    r.live->capUsed += used;
}

// A credit reported while the session runs, read against its count.
void MoneyModel::onCredit(Record& r, double reported) {
    if (!holds(r) || r.state < 5 || r.state > 8 || !r.live) return;
    asOf_ = reportedAt(*r.live);
    const auto wall = qScopeGuard([this] { asOf_.reset(); });
    Live& k = *r.live;
    QList<PendingSale> pending;
    QList<int> at;
    for (int i = 0; i < k.sales.size(); ++i) {
        const LiveSale& sale = k.sales.at(i);
        if (!sale.pending()) continue;
        pending << PendingSale{sale.time, sale.link};
        at << i;
    }
    const CountReading reading = countReading(k.count, passed(k), allowance(k), pending, k.link, reported);
    // The count already taken, taking nothing in and dropping nothing: no
    // new count, its moment and still time included; the sales still
    // pending are read again all the same.
    if (reading.same) {
        const auto pendingNow = [&k] {
            return std::count_if(k.sales.cbegin(), k.sales.cend(), [](const LiveSale& s) { return s.pending(); });
        };
        const auto before = pendingNow();
        readAgain(r);
        if (pendingNow() != before) {
            settleStill(r, false);
            k.dirty = true;
        }
        return;
    }
    use(r, reading.used);
    for (int i = 0; i < at.size(); ++i) {
        if (reading.taken.at(i)) k.sales[at.at(i)].takenIn = true;
        if (reading.dropped.at(i)) k.sales[at.at(i)].dropped = true;
    }
    // The count from now: a still stretch going on goes on from now, begun
    // as it was.
    k.count = reading.count;
    if (k.still) {
        const qint16 state = k.stillState;
        const bool byReport = k.stillByReport;
        endStill(k, now());
        k.still = now();
        k.stillState = state;
        k.stillByReport = byReport;
    }
    countAt(k, now());
    k.countedHere = true;
    k.uncounted = 0;
    readAgain(r);
    settleStill(r, false);
    k.dirty = true;
}

// Step 7 of a reading: the sales still pending (of the report's link: the
// others were dropped) read again over the time since the count the oldest
// of them was handed against. B is the use read since that count, PA the
// time passed since it (its wall time less the still time since); those it
// takes in are taken in now, their time booked as used within the
// allowance (what the workstation counted beyond it does not come off the
// account); the count stays the report.
void MoneyModel::readAgain(Record& r) {
    Live& k = *r.live;
    QList<LiveSale*> pending;
    for (LiveSale& sale : k.sales)
        if (sale.pending()) pending << &sale;
    if (pending.isEmpty()) return;
    const LiveSale& oldest = *pending.first();
    const double stillNow = k.stillTotal + (k.still ? now() - *k.still : 0.0);
    const double b = k.usedTotal - oldest.anchorUsed;
    const double pa = std::max(0.0, now() - oldest.anchorAt - (stillNow - oldest.anchorStill));
    QList<double> times;
    for (const LiveSale* sale : pending) times << sale->time;
    double taken = 0;
    for (int j = fuzzlink::readAgain(b, pa, times); j > 0; --j) {
        pending[j - 1]->takenIn = true;
        taken += pending.at(j - 1)->time;
    }
    use(r, std::min(taken, allowance(k)));
}

// What the session used, off its account, with its count written (when it
// changed since the last write): the count, its moment, still time and
// link, the sales shown taken in marked, the dropped ones gone.
void MoneyModel::book(Record& r, bool stamp) {
    if (r.unbooked > 0 && (r.sessionType == 2 || r.sessionType == 4)) debit(accountOf(r), r.unbooked, false);
    r.unbooked = 0;
    if (stamp && holds(r) && r.live && !r.live->dirty && r.live->still && now() - r.live->seenAt >= kStillSeenEvery) {
        books_.counts[r.session].stillSeen = QVariant(now());
        r.live->seenAt = now();
    }
    // A count written books what the session used: it may make a regular.
    const bool written = holds(r) && r.live && r.live->dirty;
    writeCount(r);
    if (written) noteRegular(r);
}

void MoneyModel::writeCount(Record& r) {
    if (!holds(r) || !r.live || !r.live->dirty) return;
    Live& k = *r.live;
    storeCount(r.session, k);
    books_.counts[r.session].ended = endWritten(r.session);
    for (const LiveSale& sale : k.sales) {
        if (sale.dropped) books_.sales.remove(sale.row);
        else if (sale.takenIn && books_.sales.contains(sale.row)) books_.sales[sale.row].takenIn = true;
    }
    k.sales.removeIf([](const LiveSale& sale) { return sale.dropped; });
    k.dirty = false;
    k.seenAt = now();  // what it wrote says a stretch going on is seen now
}

// A report's use comes off any account; an ended resume's leaves an account
// played without limit as it is.
void MoneyModel::debit(const Account& a, double used, bool unlimitedKeeps) {
    const auto credit = books_.credits.find(a);
    if (credit == books_.credits.end() || (unlimitedKeeps && books_.unlimited.contains(a))) return;
    *credit = std::max(0.0, *credit - std::max(0.0, used));
}

// "SessionClose" goes to the record's connection: a record whose connection
// went (its resume decided as it would have been) tells no one.
void MoneyModel::tellToClose(Record& r) {
    if (r.connected) ++r.closesSent;
}

// A workstation that plays (5 to 7) a card or member session counting from
// more than 0 on an account that holds 0 and is not played without limit is
// told to close, once for the session as it holds it.
void MoneyModel::tellEmpty() {
    for (Record& r : records_) {
        if (!r.connected || !holds(r) || !r.live || r.toldEmpty || r.state < 5 || r.state > 7) continue;
        if (!(r.live->count > kNoise)) continue;
        const Account a = accountOf(r);
        if (!books_.credits.contains(a) || books_.unlimited.contains(a) || books_.credits.value(a) > kNoise) continue;
        r.toldEmpty = true;
        tellToClose(r);
    }
}

}  // namespace fuzzlink
