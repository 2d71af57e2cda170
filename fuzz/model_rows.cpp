// A session's rows: its figures and post-paid amount as they may be written,
// its names, and its end, by the server or by its workstation.
#include "money_model.h"
#include "money_model_parts.h"

#include "model_readers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace fuzzlink {

using namespace modelparts;

// What the workstation reported last, into the row: its names (never an
// empty one), and for a session that ran its times and a post-paid amount.
void MoneyModel::writeFigures(const Record& r, bool ran) {
    Books::SessionRow& row = books_.sessions[r.session];
    if (const QString c = readers::name(r.computer); !c.isEmpty()) row.computer = c;
    if (const QString w = readers::name(r.workstation); !w.isEmpty()) row.workstation = w;
    if (!ran) return;
    Figures f{r.connectedTime, r.offPeak, r.disconnected, r.balance};
    if (row.type == 1) f = bounded(r.session, f);
    row.connected = f.connected;
    row.offPeak = f.offPeak;
    row.disconnected = f.disconnected;
    if (row.type == 1) writeAmount(r.session, f.amount, billed(f.connected, f.offPeak, f.disconnected));
}

MoneyModel::Figures MoneyModel::boundedTimes(qint32 session, const Figures& reported) const {
    const Books::SessionRow& row = books_.sessions.value(session);
    double room = std::max(0.0, now() - row.start) * kFastest + kTiming;
    for (const double t : {row.connected, row.offPeak, row.disconnected}) room -= std::max(0.0, t);
    room = std::max(0.0, room);
    const auto take = [&room](double booked, double got) {
        const double added = std::min(std::max(0.0, got - booked), room);
        room -= added;
        return std::min(got, booked + added);
    };
    Figures out = reported;
    out.connected = take(row.connected, reported.connected);
    out.offPeak = take(row.offPeak, reported.offPeak);
    out.disconnected = take(row.disconnected, reported.disconnected);
    return out;
}

MoneyModel::Figures MoneyModel::bounded(qint32 session, const Figures& reported) const {
    Figures out = boundedTimes(session, reported);
    if (!out.amount) return out;
    std::optional<float> booked;
    for (const Books::IncomeRow& i : books_.income)
        if (i.session == session && i.type == 1 && !i.income.isNull()) booked = static_cast<float>(i.income.toDouble());
    const double floor = booked.value_or(0);
    double amount = std::max<double>(*out.amount, floor);
    const Rates r = ratesSince(books_.sessions.value(session).start);
    if (r.perDay) {
        const double billed = std::max(0.0, out.connected + out.offPeak * (r.offPeak / 100.0) +
                                                out.disconnected * (r.disconnected / 100.0));
        amount = std::max(floor, std::min(amount, *r.perDay * billed + r.price));
    }
    out.amount = static_cast<float>(amount);
    return out;
}

double MoneyModel::endedUse(qint32 session, double reported) const {
    const Books::SessionRow& row = books_.sessions.value(session);
    const double written = row.start + row.connected + row.offPeak + row.disconnected;
    double from = written > row.start && written <= now() ? written : row.start;
    if (const auto c = books_.counts.constFind(session);
        c != books_.counts.cend() && std::isfinite(c->countedAt) && c->countedAt >= kFirstDay && c->countedAt <= now() + kNoise)
        from = c->countedAt;
    const double since = now() > from ? now() - from : 0.0;
    return std::clamp(reported, 0.0, since * fastestIn(from, now()) * kFastest + kTiming);
}

double MoneyModel::endedAt(qint32 session, double reported) const {
    const Books::SessionRow& row = books_.sessions.value(session);
    double last = row.start;
    if (const double written = row.start + row.connected + row.offPeak + row.disconnected; std::isfinite(written))
        last = std::max(last, written);
    if (const auto c = books_.counts.constFind(session);
        (row.type == 2 || row.type == 4) && c != books_.counts.cend() && std::isfinite(c->countedAt) &&
        c->countedAt >= kFirstDay && c->countedAt <= now() + kNoise)
        last = std::max(last, c->countedAt);
    last = std::min(last, now());
    return std::clamp(reported, last, now());
}

void MoneyModel::writeAmount(qint32 session, std::optional<float> amount, double billedTime) {
    for (auto it = books_.income.begin(); it != books_.income.end(); ++it) {
        if (it->session != session || it->type != 1 || it->settled()) continue;
        if (amount) it->income = QVariant(static_cast<double>(*amount));
        it->time = billedTime;
    }
}

void MoneyModel::writeNamesIfNone(const Record& r) {
    if (!holds(r)) return;
    const auto row = books_.sessions.find(r.session);
    if (row == books_.sessions.end()) return;
    if (row->computer.isEmpty()) row->computer = readers::name(r.computer);
    if (row->workstation.isEmpty()) row->workstation = readers::name(r.workstation);
}

void MoneyModel::closeRow(Record& r) {
    writeFigures(r, r.ran);
    book(r);
    noteRegular(r);
    // As of the kept report being handled, or of the moment the connection
    // went for a record standing for it since; never before the session
    // began, never after now.
    const double at = keptAt_ ? *keptAt_ : r.goneAt > 0 ? r.goneAt : now();
    books_.sessions[r.session].end = std::clamp(at, std::min(r.startTime, now()), now());
}

// The server closes it while the workstation may go on: a still stretch
// ends here (from now on the server sees nothing), the count stays. One
// whose workstation reported its end is ended as the pass ends it.
void MoneyModel::closeByServer(Record& r) {
    if (!holds(r)) return;
    if (r.ran && r.state < 5) return endByWorkstation(r);
    // A stretch of a count at 0 with nothing handed goes on: that
    // workstation has nothing to count, seen or not.
    if (r.live && r.live->still && !r.live->nothingToCount()) {
        endStill(*r.live, now());
        r.live->dirty = true;
    }
    closeRow(r);
    r.session = -1;
    r.live.reset();
}

// Its workstation ends it: a session ended while paused also books what it
// counted before the pause (the time passed at the pause's start, never
// more than the count nor the allowance: the count as read at that moment)
// when a state report on this connection began the pause and the count was
// taken on it (at the open, or by a reading on it: a count it reported
// while its resume waited is its own; the count a resume took from before a
// break is not); the count is marked ended; under a keep-credit constant of
// 0 what it left, its count, is then taken off the account.
void MoneyModel::endByWorkstation(Record& r) {
    if (!holds(r)) return;
    const qint32 id = r.session;
    const bool account = r.sessionType == 2 || r.sessionType == 4;
    if (r.live && r.live->still && r.live->stillByReport && pause(r.live->stillState) &&
        (r.live->countedHere || r.live->at >= r.live->takenAt)) {
        Live& k = *r.live;
        const double before = std::min({k.count, std::max(0.0, (*k.still - k.at) - k.uncounted), allowance(k)});
        // Read as a count at the pause's start: what it counted before it
        // (nothing counted, nothing changes).
        if (before > 0) {
            use(r, before);
            k.count -= before;
            countAt(k, *k.still);
            k.uncounted = 0;
            k.dirty = true;
        }
    }
    const double left = r.live ? r.live->count : 0;
    closeRow(r);
    // A post-paid session its workstation ended changes no more but at the
    // counter.
    if (books_.sessions.value(id).type == 1) ended(id, EndedBy::ItsWorkstation);
    if (account) {
        ended(id, EndedBy::ItsWorkstation);
        // The row's own kind says which constant applies.
        const qint16 kind = books_.sessions.value(id).type;
        if (!(kind == 4 ? memberKeeps_ : cardKeeps_) && r.ran) {
            const Account a = books_.sessions.value(id).account();
            if (books_.credits.contains(a)) books_.credits[a] = std::max(0.0, books_.credits[a] - left);
        }
    }
    r.session = -1;
    r.live.reset();
}

}  // namespace fuzzlink
