#include "server/session_count.h"

#include "core/records.h"
#include "core/workstation.h"
#include "database/rates_in_force.h"
#include "server/count_reading.h"

#include <algorithm>
#include <cmath>

namespace sessioncount {

namespace {

bool hasAccount(const clsWorkstation& w) { return w.SessionType == 2 || w.SessionType == 4; }

// The workstation counts down in 5 (in use disconnected), 6 (connected) and
// 7 (free); in every other state it is still.
bool stillState(qint16 state) { return state < 5 || state > 7; }

bool nothingToCount(const clsSessionCount& c) { return c.Count <= kCreditTolerance && c.Pending.isEmpty(); }

void beginStill(clsSessionCount& c, qint16 state, double at, bool byReport) {
    c.StillSince = at;
    c.StillState = state;
    c.StillByReport = byReport;
}

void endStill(clsSessionCount& c, double at) {
    if (!c.StillSince) return;
    const double d = std::max(0.0, at - *c.StillSince);
    c.Uncounted += d;
    c.StillTotal += d;
    c.StillSince.reset();
}

// The still time up to now, of every stretch.
double stillClock(const clsSessionCount& c, double now) {
    return c.StillTotal + (c.StillSince ? std::max(0.0, now - *c.StillSince) : 0.0);
}

// The count's moment moves to `at`: the time since the last one joins what
// readings may take, at the fastest rate in force at any moment of it (a
// workstation counts by the ratios it was last sent: lowered since, it may
// have counted by the old ones all that time).
void countAt(clsSessionCount& c, double at) {
    c.CapTime += (at - c.CountedAt) * ratesinforce::fastestBetween(std::min(at, c.CountedAt), std::max(at, c.CountedAt));
    c.CountedAt = at;
}

// Use read now: booked with the next write, and held to the allowance.
void use(clsSessionCount& c, double used) {
    c.Used += used;
    c.UsedTotal += used;
    c.CapUsed += used;
}

// The sales a reading left pending are read again over the time since the
// count that was current when the oldest of them was handed: taking in its
// first j would mean the session used that much more than was booked since;
// the j whose use is nearest the time it could count since is taken in now,
// their time booked within the allowance (what the workstation counted
// beyond it is not taken off the account).
void readAgain(clsSessionCount& c, double now) {
    if (c.Pending.isEmpty()) return;
    const clsSessionCount::Sale& oldest = c.Pending.front();
    const double booked = c.UsedTotal - oldest.AnchorUsed;
    const double passedSince = std::max(0.0, now - oldest.AnchorAt - (stillClock(c, now) - oldest.AnchorStill));
    QList<double> distance{std::abs(booked - passedSince)};
    double sold = 0;
    for (const clsSessionCount::Sale& sale : c.Pending) distance << std::abs(booked + (sold += sale.Time) - passedSince);
    const double nearest = *std::min_element(distance.cbegin(), distance.cend());
    int j = 0;
    while (distance.at(j) > nearest + kCreditTolerance) ++j;  // of those as near, the fewest sales
    sold = 0;
    for (; j > 0; --j) {
        const clsSessionCount::Sale sale = c.Pending.takeFirst();
        c.TakenIn << sale.Id;
        sold += sale.Time;
    }
    use(c, std::min(sold, allowance(c, now)));
}

}  // namespace

// Its state counts once the workstation reported one for the session (a
// state report, the resume): the state its request carried is the one before
// the session (waiting), and it counts from the "SessionOK" it is sent.
bool still(const clsWorkstation& w) {
    return (w.Counted.StateReported && stillState(w.State)) || nothingToCount(w.Counted);
}

double passed(const clsSessionCount& c, double now) {
    double p = now - c.CountedAt - c.Uncounted;
    if (c.StillSince) p -= now - *c.StillSince;
    return std::max(0.0, p);
}

double allowance(const clsSessionCount& c, double now) {
    const double since =
        c.CapTime + (now - c.CountedAt) * ratesinforce::fastestBetween(std::min(now, c.CountedAt), std::max(now, c.CountedAt));
    return std::max(0.0, countreading::mostUsed(since) - c.CapUsed);
}

void take(clsWorkstation& w, double credit, double now) {
    w.Counted = clsSessionCount{};
    if (!hasAccount(w)) return;
    clsSessionCount& c = w.Counted;
    c.Count = std::clamp(credit, 0.0, kMostCredit);
    c.CountedAt = c.TakenAt = now;
    settle(w, now);
    c.Changed = false;
}

void resume(clsWorkstation& w, const sessioncounts::Stored* st, bool anotherConnection, std::optional<double> rowEnd,
            const clsSessionCount* before, double now) {
    if (!hasAccount(w)) return;
    clsSessionCount& c = w.Counted;
    c.StillSince.reset();
    c.StateReported = true;  // the resume says its state
    if (st) {
        c.Count = st->count;
        c.CountedAt = st->countedAt;
        c.Uncounted = st->uncounted;
        c.StillTotal = st->stillTotal;
        c.UsedTotal = st->usedTotal;
        c.Link = st->link + (anotherConnection ? 1 : 0);
        c.Pending = st->pending;
        if (st->stillSince) {
            if (!anotherConnection && before)  // the same connection: the stretch goes on
                beginStill(c, before->StillState, *st->stillSince, before->StillByReport);
            else if (nothingToCount(c))  // nothing to count, seen or not
                beginStill(c, w.State, *st->stillSince, false);
            else {  // the program stopped without closing the session: last seen still
                    // where it was last written so, or at the row's end
                c.StillSince = *st->stillSince;
                endStill(c, std::max({*st->stillSince, rowEnd.value_or(*st->stillSince),
                                      st->stillSeen.value_or(*st->stillSince)}));
            }
        }
        // On another connection what it played while away may be read: from
        // the stored count's moment. On the same one what readings may take
        // goes on.
        if (!anotherConnection && before) {
            c.CapUsed = before->CapUsed;
            c.TakenAt = before->TakenAt;
            c.CapTime = before->CapTime;
            const double stored = c.CountedAt;
            c.CountedAt = before->CountedAt;
            countAt(c, stored);
        }
    }
    settle(w, now);
}

void countFrom(clsWorkstation& w, double credit, double from, double now) {
    if (!hasAccount(w)) return;
    clsSessionCount& c = w.Counted;
    c.Count = std::clamp(credit, 0.0, kMostCredit);
    c.CountedAt = std::min(from, now);
    c.CapTime = c.CapUsed = 0;
    // A still stretch begun at the resume goes on; nothing of the time away
    // is known to be still.
    settle(w, now);
}

void settle(clsWorkstation& w, double now, bool byReport) {
    if (!hasAccount(w)) return;
    clsSessionCount& c = w.Counted;
    if (byReport) c.StateReported = true;
    const bool isStill = still(w);
    if (isStill == c.StillSince.has_value()) return;
    if (isStill) beginStill(c, w.State, now, byReport);
    else endStill(c, now);
    c.Changed = true;  // a kill keeps it: the next pass writes it
}

bool read(clsWorkstation& w, double reported, double now) {
    clsSessionCount& c = w.Counted;
    QList<countreading::Sale> pending;
    for (const clsSessionCount::Sale& sale : c.Pending) pending << countreading::Sale{sale.Time, sale.Link};
    const countreading::Reading r = countreading::read(c.Count, passed(c, now), allowance(c, now), pending, reported);
    // Sales handed on a link that is gone and not taken in never reached
    // the workstation: they stay in the account.
    QList<qint64> taken, dropped;
    QList<clsSessionCount::Sale> left;
    for (int i = 0; i < c.Pending.size(); ++i) {
        const clsSessionCount::Sale& sale = c.Pending.at(i);
        if (r.takenIn.contains(i)) taken << sale.Id;
        else if (sale.Link < c.Link) dropped << sale.Id;
        else left << sale;
    }
    // The same count again is no new count: the count and its moment stay.
    // The sales still pending are read again all the same: a workstation
    // that played a received sale down to the count it had may report that
    // count again and again.
    if (taken.isEmpty() && dropped.isEmpty() && r.used == 0 && r.count == c.Count) {
        const qsizetype pending = c.Pending.size();
        readAgain(c, now);
        if (c.Pending.size() == pending) return false;
        settle(w, now);
        c.Changed = true;
        return true;
    }
    c.Pending = left;
    c.TakenIn << taken;
    c.Dropped << dropped;
    use(c, r.used);
    c.Count = r.count;
    // The new count's moment: a stretch going on goes on from it.
    if (c.StillSince) {
        const auto [state, byReport] = std::pair{c.StillState, c.StillByReport};
        endStill(c, now);
        beginStill(c, state, now, byReport);
    }
    countAt(c, now);
    c.Uncounted = 0;
    readAgain(c, now);
    settle(w, now);
    c.Changed = true;
    return true;
}

clsSessionCount::Sale handing(const clsSessionCount& c, qint64 row, qint32 income, double time) {
    // The count it is handed against: its moment, and the use read and the
    // still time up to it.
    return {row, income, time, c.Link, c.CountedAt, c.UsedTotal, c.StillTotal - c.Uncounted};
}

void hand(clsWorkstation& w, qint64 row, qint32 income, double time) {
    clsSessionCount& c = w.Counted;
    c.Pending << handing(c, row, income, time);
    c.ToldEmpty = false;  // its account holds the sale: told again once it is empty
}

void closeByServer(clsWorkstation& w, double now) {
    clsSessionCount& c = w.Counted;
    if (!hasAccount(w) || !c.StillSince || nothingToCount(c)) return;
    endStill(c, now);
    c.Changed = true;
}

void countToThePause(clsWorkstation& w, double now) {
    clsSessionCount& c = w.Counted;
    if (!hasAccount(w) || !c.StillSince || !c.StillByReport || c.StillState < 9 || c.StillState > 11) return;
    if (c.CountedAt < c.TakenAt) return;  // counted before a break: what it did then is not known
    const double pause = *c.StillSince;
    const double counted = std::min({c.Count, std::max(0.0, pause - c.CountedAt - c.Uncounted), allowance(c, now)});
    if (counted <= 0) return;
    use(c, counted);
    c.Count -= counted;
    countAt(c, pause);
    c.Uncounted = 0;
    c.Changed = true;
}

}  // namespace sessioncount
