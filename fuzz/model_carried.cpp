// The operator's commands to a workstation whose resume waits for its old,
// half-open connection, and the sales to its account meanwhile, written
// from docs/sessions.md ("The operator's commands while a resume waits"):
// the tile is the old connection's, and what the operator gives it is
// carried to the connection that takes the session.
#include "money_model.h"
#include "money_model_parts.h"

#include "model_readers.h"

#include <algorithm>

namespace fuzzlink {

using namespace modelparts;

namespace {

// The session a resume names (0: none it could name).
qint32 resumed(const QStringList& fields) {
    try {
        return readers::int32(at(fields, 2));
    } catch (const readers::Malformed&) {
        return 0;
    }
}

// The pause a pause command puts a workstation in.
constexpr qint16 kPausedByPauseWksn = 9;

}  // namespace

bool MoneyModel::waitedFor(const Record& r) const {
    if (!holds(r)) return false;
    bool waits = false;
    for (const Record& other : records_) {
        if (&other == &r) continue;
        for (const Waiting& w : other.heldUp) {
            if (resumed(w.fields) != r.session) continue;
            // It reported after this claim began to wait: a live workstation,
            // for as long as the claim waits.
            if (w.arrivedMs < r.lastStateMs) return false;
            waits = true;
        }
    }
    return waits;
}

void MoneyModel::endUse(int connection) { give(records_.at(connection), "SessionClose"); }

void MoneyModel::pauseSession(int connection) { give(records_.at(connection), "PauseWksn"); }

// Sent to the record all the same (it may be alive after all); while it is
// waited for, carried for its session too: an end of use makes a pause
// moot, and of the pauses the last given stands.
void MoneyModel::give(Record& r, const char* command) {
    if (!r.connected) return;
    const bool close = qstrcmp(command, "SessionClose") == 0;
    if (close) tellToClose(r);
    else ++r.sent[QLatin1String(command)];
    if (!waitedFor(r)) return;
    Carried& c = carried_[r.session];
    if (close) c.close = true;
    else if (!c.close) c.pause = QLatin1String(command);
    c.givenTo = indexOf(r);
    c.givenMs = ms_;
}

MoneyModel::Record* MoneyModel::holderOf(qint32 session) {
    Record* found = nullptr;
    for (Record& r : records_)
        if (r.connected && r.session == session) found = &r;
    return found;
}

bool MoneyModel::takenAndPlaying(const Record& r) const {
    return r.connected && !resumeUndecided(r) && r.kept.isEmpty() && !waitedFor(r) && r.state >= 5;
}

bool MoneyModel::resumableAway(qint32 session) const {
    return books_.sessions.contains(session) && !hasEnded(session) && !goneOn(session);
}

void MoneyModel::handSale(Record& h, qint32 income, double time) {
    ++h.sent[QStringLiteral("RechargeCard")];
    h.toldEmpty = false;
    if (!h.live) return;
    Live& k = *h.live;
    const qint64 row = nextSaleRow_++;
    const LiveSale handed{row, income, time, k.link, false, false, k.at, k.usedTotal, k.stillTotal - k.uncounted};
    books_.sales.insert(row, Books::SaleRow{h.session, QVariant(income), time, k.link, false, QVariant(handed.anchorAt),
                                            handed.anchorUsed, handed.anchorStill});
    k.sales << handed;
    settleStill(h, false);
}

void MoneyModel::sendCarried(Record& h, const Carried& c) {
    if (c.close) return tellToClose(h);
    // As the group console gives a pause: a workstation paused another way
    // is let go on first, one paused so already is sent nothing.
    if (h.state == kPausedByPauseWksn) return;
    if (pause(h.state)) ++h.sent[QStringLiteral("UnPauseWksn")];
    ++h.sent[c.pause];
}

void MoneyModel::deliverCarried(bool stopping) {
    // The sales: to the first connection that holds the session and is
    // heard from, the old one once it reports again, else the one that took
    // the session, handled what it kept and plays it; once.
    for (auto it = carriedSales_.begin(); it != carriedSales_.end();) {
        if (Record* h = holderOf(it->session)) {
            const bool soldWhile = indexOf(*h) == it->soldWhile;
            const bool heard = soldWhile ? h->lastStateMs > it->givenMs && h->state >= 5 : takenAndPlaying(*h);
            if (!heard) {
                ++it;
                continue;
            }
            handSale(*h, it->income, it->time);
            it = carriedSales_.erase(it);
            continue;
        }
        // Away: stays in the account, not handed, once its workstation can
        // come back to the session no more.
        if (!stopping && !resumableAway(it->session)) it = carriedSales_.erase(it);
        else ++it;
    }
    for (auto it = carried_.begin(); it != carried_.end();) {
        const qint32 session = it.key();
        Carried& c = *it;
        Record* givenTo = c.givenTo >= 0 && records_.at(c.givenTo).connected ? &records_.at(c.givenTo) : nullptr;
        // The connection it was given or sent to has reported since: alive,
        // it was sent it.
        if (givenTo && givenTo->lastStateMs > c.givenMs) {
            it = carried_.erase(it);
            continue;
        }
        Record* h = holderOf(session);
        if (h && h != givenTo) {
            if (takenAndPlaying(*h)) {
                // Kept as given to that connection until it reports.
                c.givenTo = indexOf(*h);
                c.givenMs = ms_;
                sendCarried(*h, c);
                if (stopping && c.close && closeCarriedUndelivered(*h)) {
                    it = carried_.erase(it);
                    continue;
                }
            }
        } else if (!h && !stopping && !resumableAway(session)) {
            it = carried_.erase(it);
            continue;
        }
        ++it;
    }
}

void MoneyModel::carriedAway(Record& r) {
    if (!holds(r)) return;
    const auto c = carried_.constFind(r.session);
    if (c != carried_.cend() && !c->close) carried_.erase(c);
}

// A carried close that no workstation has answered. A record whose
// connection went while its resume waited (its resume decided in a tick, at
// an orderly stop or at the next start after a kill) was never told: the
// close stays with the session, which that record closes as the server
// closes one (its count kept), and it is done on the next connection of the
// workstation that takes the session and plays it. The connection that took
// the session and is still there when the program stops in order is sent
// the close, and the session ends at once, as its workstation's end would
// end it (its answer would find the program gone).
bool MoneyModel::closeCarriedUndelivered(Record& r) {
    if (!r.connected) return false;
    endByWorkstation(r);
    return true;
}

}  // namespace fuzzlink
