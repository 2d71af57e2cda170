// The resume: who may take a session again, what waits, and what a running
// or an ended resume books.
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

// The resumes that waited for the name, in the order they came.
void MoneyModel::decideWaiting(Record& r) {
    const QList<Waiting> waiting = std::exchange(r.waiting, {});
    for (const Waiting& w : waiting) askResume(r, w.fields);
}

void MoneyModel::askResume(Record& r, const QStringList& f, qint64 heldUpSince, quint64 takenBefore,
                           const QString& holderAddress) {
    Lookup asked;
    asked.kind = Lookup::Resume;
    asked.fields = f;
    asked.heldUpSince = heldUpSince;
    asked.takenBefore = takenBefore;
    asked.holderAddress = holderAddress;
    const auto atOnce = pace_.ask(indexOf(r), r.address, asked, ms_, regularOf(r));
    if (!atOnce) {
        ++r.resumesInTurn;  // it waits its turn
        return;
    }
    const Outcome said = onResume(r, f, heldUpSince, takenBefore, false, holderAddress);
    // What was kept is handled inside the resume's decision, before the
    // throttle counts its outcome, as the server's decision runs it.
    handleKept(r);
    pace_.answered(indexOf(r), r.address, ms_, atOnce->regular, said.noted, said.failed);
}

bool MoneyModel::sameWorkstation(const Record& earlier, const Record& newcomer) {
    if (!earlier.mac.isEmpty()) return sameText(earlier.mac, newcomer.mac);
    return !earlier.computer.isEmpty() && sameText(earlier.computer, newcomer.computer);
}

const MoneyModel::Record* MoneyModel::liveHolder(const Record& r, qint32 session) const {
    for (const Record& other : records_)
        if (&other != &r && other.connected && (other.session == session || other.sticky == session) &&
            sameWorkstation(other, r) && other.lastStateMs + livenessMs_ >= ms_)
            return &other;
    return nullptr;
}

bool MoneyModel::heldUpDone(Record& r) {
    if (r.heldUp.isEmpty()) return false;
    Waiting& first = r.heldUp.first();
    qint32 id = 0;
    try {
        id = readers::int32(at(first.fields, 2));
    } catch (const readers::Malformed&) {
        return true;
    }
    if (liveHolder(r, id)) return ms_ - first.arrivedMs > livenessMs_;
    // The earlier connection has gone or fallen silent: the workstation back
    // from its address goes on at once; one from another address waits one
    // liveness limit more, from the first tick that finds it so, or until a
    // connection that reports has taken the session (then refused).
    if (!fromAnotherAddress(r, first.holderAddress)) return true;
    if (first.holderDoneMs < 0) first.holderDoneMs = ms_;
    if (ms_ - first.holderDoneMs > livenessMs_) return true;
    for (const Record& other : records_)
        if (&other != &r && other.connected && other.session == id && other.lastStateMs + livenessMs_ >= ms_)
            return true;
    return false;
}

bool MoneyModel::fromAnotherAddress(const Record& r, const QString& holderAddress) {
    return !holderAddress.isEmpty() && r.address != holderAddress;
}

bool MoneyModel::homeResumeWaits(const Record& r, qint32 session) const {
    for (const Record& other : records_) {
        if (&other == &r) continue;
        for (const Waiting& w : other.heldUp) {
            qint32 id = 0;
            try {
                id = readers::int32(at(w.fields, 2));
            } catch (const readers::Malformed&) {
                continue;
            }
            if (id == session && !w.holderAddress.isEmpty() && !fromAnotherAddress(other, w.holderAddress)) return true;
        }
    }
    return false;
}

MoneyModel::Outcome MoneyModel::onResume(Record& r, const QStringList& f, qint64 heldUpSince, quint64 takenBefore,
                                         bool cutShort, const QString& holderAddress) {
    // Behind the resumes held up on this connection, in order; at most four
    // wait, each knowing the address of the earlier connection it waits for
    // (none behind another). One that begins to wait is stored at once.
    const auto holdUp = [&](qint64 since, quint64 before, const QString& address) {
        if (r.heldUp.size() >= kMostWaiting) return;
        Waiting w{f, since, before, dayAt(since)};
        w.holderAddress = address;
        r.heldUp << w;
        keptChanged(r, true);
    };
    if (heldUpSince < 0 && !r.heldUp.isEmpty()) {
        holdUp(ms_, r.taken, {});
        return {};
    }
    // One that waited while its record took a session: ignored, unsaid.
    if (heldUpSince >= 0 && takenBefore != r.taken) return {};
    const qint32 id = readers::int32(at(f, 2));
    const QString& branch = at(f, 1);
    readers::int16(at(f, 3));
    const bool running = branch == QLatin1String("1");
    // Neither running nor ended: none a workstation sends, a failure.
    const bool books = running || branch == QLatin1String("0");
    // No such session: refused as another computer's, a running one told to
    // close; a failed look-up.
    if (!books_.sessions.contains(id)) {
        if (running) tellToClose(r);
        return {true, true};
    }
    const Books::SessionRow& row = books_.sessions[id];
    // The workstation is the row's: its own computer, from the adapter the
    // tables keep of the session's workstation, if any. Of a post-paid
    // session over or settled whose computer has gone on, no resume is its
    // workstation's (it resumes only the session it had). The counter's
    // settlement is told to the workstation of a post-paid session it
    // settled, its computer's latest. A running resume names only its
    // computer's latest session, and none that is over. Else a failed
    // look-up.
    const bool ownComputer = !r.computer.isEmpty() && sameText(row.computer, r.computer);
    const std::optional<QString> adapter = adapterOf(id);
    const bool otherAdapter = adapter && !sameText(*adapter, r.mac);
    const bool leftBehind = row.type == 1 && (over(id) || settled(id)) && goneOn(id);
    const bool settledRow = ownComputer && !otherAdapter && !leftBehind && row.type == 1 && settled(id);
    const bool notIts =
        !ownComputer || otherAdapter || leftBehind || (!settledRow && running && (goneOn(id) || over(id)));
    bool refused = notIts || settledRow;
    // The address of the earlier connection it waited for, or of the one
    // holding the session that it finds silent.
    QString earlierAddress = holderAddress;
    if (!refused && books) {
        const Record* live = liveHolder(r, id);
        // Its wait cut short, an earlier connection that has not reported
        // since the resume began to wait is a link that broke.
        if (live && cutShort && !(heldUpSince >= 0 && live->lastStateMs > heldUpSince)) live = nullptr;
        if (live) {
            // A live workstation keeps its session: the resume waits until
            // it has gone or fallen silent, at most the liveness limit.
            if (!cutShort && (heldUpSince < 0 || ms_ - heldUpSince <= livenessMs_)) {
                holdUp(heldUpSince < 0 ? ms_ : heldUpSince, heldUpSince < 0 ? r.taken : takenBefore,
                       holderAddress.isEmpty() ? live->address : holderAddress);
                return {true, false};
            }
            refused = true;
        } else {
            // Its own earlier connection, silent past the liveness limit and
            // not yet seen dead, is dropped.
            for (Record& other : records_)
                if (&other != &r && other.connected && (other.session == id || other.sticky == id) &&
                    sameWorkstation(other, r)) {
                    if (earlierAddress.isEmpty()) earlierAddress = other.address;
                    closeConnection(other);
                }
        }
    }
    // From another address than the earlier connection's, while one from
    // that address waits for it: the workstation's own goes first, whenever
    // this one is decided (also as it comes, the earlier connection found
    // silent).
    if (!refused && books && fromAnotherAddress(r, earlierAddress) && homeResumeWaits(r, id)) refused = true;
    // Held by another workstation; or, where no adapter of the session's
    // workstation is kept, the row's computer connected before this one
    // from another adapter (the one there first is the row's).
    bool earlier = true;
    for (const Record& other : records_) {
        if (&other == &r) {
            earlier = false;
            continue;
        }
        if (!other.connected) continue;
        refused = refused || other.session == id || other.sticky == id ||
                  (!adapter && earlier && sameText(other.computer, row.computer) && !sameWorkstation(other, r));
    }
    if (refused) {
        // Every refused running resume is told to close.
        if (running && !settledRow) tellToClose(r);
        return {true, notIts || !books};
    }
    if (branch == QLatin1String("0")) return {true, !resumeEnded(r, f, id)};
    if (running) resumeRunning(r, f, id);
    return {true, !books};
}

bool MoneyModel::resumeEnded(Record& r, const QStringList& f, qint32 id) {
    // Fields 5 to 8: the times connected, off-peak and disconnected, the end.
    std::array<double, 4> reported{};
    for (int i = 0; i < 4; ++i) reported[i] = readers::day(at(f, 5 + i));
    const auto [connected, offPeak, disconnected, end] = reported;
    const QString& kind = f.at(3);
    if (kind != QString::number(books_.sessions[id].type)) return false;
    // A post-paid session that has ended (its workstation ended it, or its
    // ended resume was booked) changes no more but at the counter: the
    // report writes nothing; a connection that does not hold the session is
    // attached for the payment only.
    const auto attachForPayment = [&] {
        if (holds(r) || r.sticky == id) return;
        r.sticky = id;
        r.sessionType = 1;
        r.startTime = books_.sessions[id].start;
        r.balance = storedAmount(id);
    };
    if (kind == QLatin1String("1") && hasEnded(id)) {
        attachForPayment();
        return true;
    }
    double used = 0;
    std::optional<float> amount;
    const bool account = kind == QLatin1String("2") || kind == QLatin1String("4");
    if (account) {
        const QString& named = at(f, 9);
        used = readers::day(at(f, 10));
        const Books::SessionRow& row = books_.sessions[id];
        const bool ours = kind == QLatin1String("2")
                              ? readers::numeric(named) && readers::int32(named) == row.card
                              : sameText(named, row.login);
        if (!ours) return false;
    } else if (kind == QLatin1String("1")) {
        amount = readers::amount(at(f, 9));
    }
    // The record holds this very session: its workstation ends it here, and
    // the report adds nothing.
    if (r.session == id) endByWorkstation(r);
    if (kind == QLatin1String("1") && hasEnded(id)) return true;
    Books::SessionRow& row = books_.sessions[id];
    // Booked once, for a session not ended yet.
    if (account && hasEnded(id)) return true;
    // Its times (and a post-paid amount) only as far as the time since its
    // start allows, its end within the session.
    Figures g{connected, offPeak, disconnected, amount};
    g = kind == QLatin1String("1") ? bounded(id, g) : boundedTimes(id, g);
    const double endAt = endedAt(id, end);
    if (account) {
        // No more than the time since its last stored count could take; the
        // count is marked booked with the debit.
        used = endedUse(id, used);
        ended(id, EndedBy::AnEndedResume);
        debit(row.account(), used, true);
    }
    row.connected = g.connected;
    row.offPeak = g.offPeak;
    row.disconnected = g.disconnected;
    row.end = endAt;
    if (kind != QLatin1String("1")) return true;
    writeAmount(id, g.amount, billed(g.connected, g.offPeak, g.disconnected));
    ended(id, EndedBy::AnEndedResume);
    // Attached again for the payment only, so that the counter can take it
    // and no report changes what was booked.
    endByWorkstation(r);
    attachForPayment();
    return true;
}

void MoneyModel::resumeRunning(Record& r, const QStringList& f, qint32 id) {
    const qint16 state = readers::int16(at(f, 0));
    const bool another = r.session != id;
    // The same connection: its still stretch and what readings may take go
    // on.
    std::optional<Live> before;
    if (!another) {
        before = r.live;
        // What it reported since the last pass is booked first (the count
        // written), and read back below, on the same link.
        writeFigures(r, r.ran);
        book(r);
        noteRegular(r);
    } else {
        endByWorkstation(r);
    }
    attach(r, id);
    // A request whose look-up waits opens nothing over it: it is under way
    // no more, and the in-use tests see the account held here.
    r.deciding = false;
    r.state = state;
    takeSession(r);
    const Books::SessionRow& row = books_.sessions[id];
    if (row.type == 2 || row.type == 4) r.live = storedCount(r, id, before);
    r.ran = true;
    r.connectedTime = row.connected;
    r.offPeak = row.offPeak;
    r.disconnected = row.disconnected;
    if (row.type == 1) r.balance = storedAmount(id);
}

// The count a running resume takes: as stored, when its figures (and those
// of its pending sales) are ones a workstation could count. On another
// connection: on the next link, what readings may take counted from the
// stored count's moment (what it played away may be read), a stretch the row
// shows going on ended at the row's end unless the workstation has nothing
// to count (that one goes on). On the same connection (`before`, the count
// the record held), the stretch and what readings may take go on. Then the
// resume's state begins or ends a stretch. A count that is not taken (or
// none: a session from before the counts) is replaced by one from the
// account's credit as it stands, now, on link 1, nothing handed.
MoneyModel::Live MoneyModel::storedCount(const Record& r, qint32 id, const std::optional<Live>& before) {
    const Books::SessionRow& row = books_.sessions[id];
    const Account a = row.account();
    const auto day = [](double v) { return std::isfinite(v) && v >= 0 && v <= kLastDay; };
    const auto moment = [this](double v) { return std::isfinite(v) && v >= kFirstDay && v <= now() + kNoise; };
    const auto stored = books_.counts.constFind(id);
    bool takes = stored != books_.counts.cend() && day(stored->count) && day(stored->uncounted) &&
                 day(stored->stillTotal) && day(stored->usedTotal) && stored->uncounted <= stored->stillTotal + kNoise &&
                 moment(stored->countedAt) && (stored->stillSince.isNull() || moment(stored->stillSince.toDouble())) &&
                 stored->link >= 1 && stored->link <= kMostLinks;
    // A pending sale (one a count showed taken in is no longer read) that is
    // not a sale of the session's own account, was handed on no link the
    // count has known, or against a count that is none, makes the whole
    // count one not to take: the account as it stands holds every sale. One
    // taken over from an earlier version's hive names no income row and no
    // count: it is read against the stored one.
    QList<LiveSale> sales;
    for (auto it = books_.sales.cbegin(); takes && it != books_.sales.cend(); ++it) {
        if (it->session != id) continue;
        LiveSale sale{it.key(), it->income.toInt(), it->time, it->link, it->takenIn, false};
        if (it->anchorAt.isNull()) {
            sale.anchorAt = stored->countedAt;
            sale.anchorUsed = stored->usedTotal;
            sale.anchorStill = stored->stillTotal - stored->uncounted;
        } else {
            sale.anchorAt = it->anchorAt.toDouble();
            sale.anchorUsed = it->anchorUsed;
            sale.anchorStill = it->anchorStill;
        }
        sales << sale;
        if (it->takenIn) continue;
        const auto income = books_.income.constFind(it->income.toInt());
        const bool ofTheAccount = it->income.isNull() ||
                                  (income != books_.income.cend() && (income->type == 2 || income->type == 4) &&
                                   (income->type == 2 ? cardAccount(income->card) : memberAccount(income->login)) == a);
        takes = day(it->time) && ofTheAccount && it->link >= 1 && it->link <= stored->link && moment(sale.anchorAt) &&
                day(sale.anchorUsed) && day(sale.anchorStill);
    }
    Live k;
    if (!takes) {
        k = take(r, books_.credits.value(a));
        if (stored != books_.counts.cend()) {
            if (const auto from = replacedFrom(row, stored->countedAt)) {
                k.count = std::clamp(books_.credits.value(a) - soldAway(a, id, *from), 0.0, kLastDay);
                k.at = *from;
                k.capTime = k.capUsed = 0;
            }
        }
        for (auto it = books_.sales.begin(); it != books_.sales.end();)
            it = it->session == id ? books_.sales.erase(it) : std::next(it);
    } else {
        k.count = stored->count;
        k.at = stored->countedAt;
        k.uncounted = stored->uncounted;
        k.stillTotal = stored->stillTotal;
        k.usedTotal = stored->usedTotal;
        k.link = stored->link + (before ? 0 : 1);
        k.sales = sales;
        // On another connection what it played away may be read, from the
        // stored count's moment; on the same one what readings may take goes
        // on.
        if (before) {
            k.capUsed = before->capUsed;
            k.takenAt = before->takenAt;
            k.countedHere = before->countedHere;
            k.capTime = before->capTime;
            const double stored = k.at;
            k.at = before->at;
            countAt(k, stored);
        } else {
            k.takenAt = now();
        }
        if (!stored->stillSince.isNull()) {
            const double since = stored->stillSince.toDouble();
            if (before) {
                // The same connection: the stretch goes on, begun as it was.
                k.still = since;
                k.stillState = before->stillState;
                k.stillByReport = before->stillByReport;
            } else if (k.nothingToCount()) {
                // Nothing to count, seen or not: it goes on.
                k.still = since;
                k.stillState = r.state;
            } else {
                // The program stopped without closing the session: last seen
                // still where the tables last said so, or at the row's end
                // if that is later.
                k.still = since;
                const double seen = stored->stillSeen.isNull() ? since : stored->stillSeen.toDouble();
                endStill(k, std::max({since, row.end.isNull() ? since : row.end.toDouble(), seen}));
            }
        }
    }
    // The state the resume reports.
    k.stateReported = true;
    const bool isStill = still(r.state) || k.nothingToCount();
    if (isStill && !k.still) {
        k.still = now();
        k.stillState = r.state;
        k.stillByReport = false;
    } else if (!isStill && k.still) {
        endStill(k, now());
    }
    k.dirty = false;
    k.seenAt = now();
    // What it used before earns the names it has nothing as a regular's,
    // unless the same connection goes on as it was.
    if (before) {
        k.earningFor = before->earningFor;
        k.earningFrom = before->earningFrom;
        k.earningSeen = before->earningSeen;
    } else {
        k.earningFor = regularKey(r);
        k.earningFrom = k.earningSeen = k.usedTotal;
    }
    storeCount(id, k, takes);
    return k;
}

// A stored count that is not taken is replaced by one that counts from its
// own moment T when that is a moment of the session (from the row's start
// to now), else from the row's last write-back (its start and the times
// written back) when that is later than the start and not after now; else
// (none) from the resume, the account as it stands.
std::optional<double> MoneyModel::replacedFrom(const Books::SessionRow& row, double storedAt) const {
    const auto during = [&](double t) { return std::isfinite(t) && row.start <= t && t <= now(); };
    if (during(storedAt)) return storedAt;
    const double writtenBack = row.start + (row.connected + row.offPeak + row.disconnected);
    if (writtenBack > row.start && during(writtenBack)) return writtenBack;
    return std::nullopt;
}

// The time sold to the account after `from` that was never handed to
// session `id`: its workstation, away, had none of it, though the account
// holds it.
double MoneyModel::soldAway(const Account& a, qint32 id, double from) const {
    QSet<qint32> handedHere;
    for (const Books::SaleRow& sale : books_.sales)
        if (sale.session == id && !sale.income.isNull()) handedHere.insert(sale.income.toInt());
    double sold = 0;
    for (auto it = books_.income.cbegin(); it != books_.income.cend(); ++it) {
        const Account of = it->type == 2 ? cardAccount(it->card) : it->type == 4 ? memberAccount(it->login) : Account();
        if (of == a && !of.isEmpty() && it->date > from && !handedHere.contains(it.key())) sold += it->time;
    }
    return sold;
}

void MoneyModel::attach(Record& r, qint32 id) {
    const Books::SessionRow& row = books_.sessions[id];
    r.session = r.sticky = id;
    r.sessionType = row.type;
    r.startTime = row.start;
    r.card = row.card;
    r.login = row.login;
    r.password.clear();
    tookSession(r);
}

void MoneyModel::tookSession(Record& r) {
    ++r.taken;
    if (!r.mac.isEmpty()) adapters_.insert(r.session, r.mac);
    else adapters_.remove(r.session);
    if (r.heldUp.isEmpty()) return;
    r.heldUp.clear();
    keptChanged(r, true);  // what is stored of them goes
}

float MoneyModel::storedAmount(qint32 session) const {
    if (const auto income = incomeOf(session)) return static_cast<float>(books_.income.value(*income).income.toDouble());
    return 0;
}

}  // namespace fuzzlink
