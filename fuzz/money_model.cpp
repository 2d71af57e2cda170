#include "money_model.h"
#include "money_model_parts.h"

#include "model_readers.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace fuzzlink {

using namespace modelparts;

namespace {

bool nearOrBothNone(const QVariant& a, const QVariant& b, double rounding) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return near(a.toDouble(), b.toDouble(), rounding);
}

QString describe(const Books::CountRow& k) {
    return QStringLiteral("%1 at %2, still %3 since %4 (seen %9), link %5, ended %6, still in all %7, used in all %8")
        .arg(number(k.count), number(k.countedAt), number(k.uncounted), shown(k.stillSince))
        .arg(k.link)
        .arg(k.ended)
        .arg(number(k.stillTotal), number(k.usedTotal), shown(k.stillSeen));
}

bool same(const Books::CountRow& a, const Books::CountRow& b) {
    return near(a.count, b.count, kDayRounding) && near(a.countedAt, b.countedAt, kDayRounding) &&
           near(a.uncounted, b.uncounted, kDayRounding) && nearOrBothNone(a.stillSince, b.stillSince, kDayRounding) &&
           a.link == b.link && a.ended == b.ended && near(a.stillTotal, b.stillTotal, kDayRounding) &&
           near(a.usedTotal, b.usedTotal, kDayRounding) && nearOrBothNone(a.stillSeen, b.stillSeen, kDayRounding);
}

QString describe(const Books::SaleRow& s) {
    return QStringLiteral("session %1, income row %2, %3 sold, link %4, %5, handed against the count at %6 (used %7, still %8)")
        .arg(s.session)
        .arg(s.income.isNull() ? QStringLiteral("none") : s.income.toString(), number(s.time))
        .arg(s.link)
        .arg(s.takenIn ? QStringLiteral("taken in") : QStringLiteral("pending"), shown(s.anchorAt), number(s.anchorUsed),
             number(s.anchorStill));
}

bool same(const Books::SaleRow& a, const Books::SaleRow& b) {
    return a.session == b.session && a.income.isNull() == b.income.isNull() && a.income.toLongLong() == b.income.toLongLong() &&
           near(a.time, b.time, kDayRounding) && a.link == b.link && a.takenIn == b.takenIn &&
           nearOrBothNone(a.anchorAt, b.anchorAt, kDayRounding) && near(a.anchorUsed, b.anchorUsed, kDayRounding) &&
           near(a.anchorStill, b.anchorStill, kDayRounding);
}

}  // namespace

QStringList answersDiffer(const QList<Answer>& predicted, const QList<Answer>& sent) {
    const auto shown = [](const Answer& a) {
        return (a.ok ? QStringLiteral("\"SessionOK\" ") : QStringLiteral("\"SessionNOK\" ")) + a.fields.join(u' ');
    };
    const auto same = [](const Answer& a, const Answer& b) {
        if (a.ok != b.ok || a.fields.size() != b.fields.size()) return false;
        for (qsizetype i = 0; i < a.fields.size(); ++i) {
            if (a.fields.at(i) == b.fields.at(i)) continue;
            // Figures within rounding: a credit or expiry as day-number text.
            bool x = false, y = false;
            const double u = a.fields.at(i).toDouble(&x), v = b.fields.at(i).toDouble(&y);
            if (!x || !y || i == 0 || !near(u, v, kDayRounding)) return false;
        }
        return true;
    };
    QStringList out;
    for (qsizetype i = 0; i < std::max(predicted.size(), sent.size()); ++i) {
        const QString p = i < predicted.size() ? shown(predicted.at(i)) : QStringLiteral("none");
        const QString s = i < sent.size() ? shown(sent.at(i)) : QStringLiteral("none");
        if (i >= predicted.size() || i >= sent.size() || !same(predicted.at(i), sent.at(i)))
            out << QStringLiteral("answer %1: predicted %2, sent %3").arg(i + 1).arg(p, s);
    }
    return out;
}

MoneyModel::MoneyModel(const Books& seeded, const QHash<Account, AccountTerms>& terms, double startDay, qint64 startMs,
                       qint64 livenessMs)
    : books_(seeded), terms_(terms), startDay_(startDay), startMs_(startMs), ms_(startMs), livenessMs_(livenessMs) {
    books_.sold.clear();
    for (auto it = books_.sessions.cbegin(); it != books_.sessions.cend(); ++it)
        nextSession_ = std::max(nextSession_, it.key() + 1);
    for (auto it = books_.income.cbegin(); it != books_.income.cend(); ++it)
        nextIncome_ = std::max(nextIncome_, it.key() + 1);
    // The counts are the model's own: the seeded books have none, and the
    // opening of the database starts one for the latest row of each
    // computer, when that is a card or member session without a count whose
    // account exists, from the account's credit (not below 0), on link 1,
    // nothing handed.
    books_.counts.clear();
    books_.sales.clear();
    for (auto it = books_.over.cbegin(); it != books_.over.cend(); ++it)
        endings_.insert(it.key(), Ending{*it == 2 ? EndedBy::AnEndedResume : EndedBy::ItsWorkstation, true});
    countResumableSessions();
}

// The session its workstation would resume, of each computer: a card or
// member session that may still be resumed, its computer's latest, without
// a count, whose account exists: counted from the account's credit (not
// below 0), now, on link 1, nothing handed.
void MoneyModel::countResumableSessions() {
    for (auto it = books_.sessions.cbegin(); it != books_.sessions.cend(); ++it) {
        const qint32 id = it.key();
        const Account a = it->account();
        if (a.isEmpty() || !books_.credits.contains(a) || books_.counts.contains(id) || !mayBeResumed(id) || goneOn(id))
            continue;
        Books::CountRow k;
        k.count = std::clamp(books_.credits.value(a), 0.0, kLastDay);
        k.countedAt = now();
        books_.counts.insert(id, k);
    }
}

double MoneyModel::dayAt(qint64 ms) const { return startDay_ + static_cast<double>(ms - startMs_) / kMsPerDay; }

double MoneyModel::now() const {
    return asOf_ ? *asOf_ : startDay_ + static_cast<double>(ms_ - startMs_) / kMsPerDay;
}

double MoneyModel::reportedAt(const Live& k) const {
    const double wall = now();
    if (!keptAt_) return wall;
    double floor = k.at;
    if (k.still) floor = std::max(floor, *k.still);
    return std::clamp(*keptAt_, std::min(floor, wall), wall);
}

int MoneyModel::connect(const QString& address) {
    Record r;
    r.address = address;
    r.lastStateMs = ms_;
    records_.push_back(r);
    return static_cast<int>(records_.size()) - 1;
}

bool MoneyModel::isOpen(int connection) const { return records_.at(connection).connected; }

void MoneyModel::deliver(int connection, const QByteArray& bytes) {
    Record& r = records_.at(connection);
    if (!r.connected) return;
    r.buffer += bytes;
    QByteArray tag;
    QByteArray payload;
    // A message that fails, or a refused version, stops the run: the rest
    // waits for the next arrival.
    try {
        while (readers::takeMessage(r.buffer, tag, payload))
            handle(r, tag, namedItself(r) ? payload : readers::namelessPayload(payload));
    } catch (const Stop&) {
    } catch (const readers::Malformed&) {
    }
    // A turn due before now (its moment passed while nothing waited, and a
    // look-up came to wait behind it) comes at once, after the run that
    // asked: the throttle's timer, set for a moment passed, fires at once.
    releaseDue();
}


// It has told its workstation's or computer's name, or holds a session, or a
// request of it is under way.
bool MoneyModel::namedItself(const Record& r) {
    return !r.workstation.isEmpty() || !r.computer.isEmpty() || r.session > 0 || r.deciding;
}

bool MoneyModel::resumeUndecided(const Record& r) {
    return !r.waiting.isEmpty() || !r.heldUp.isEmpty() || r.resumesInTurn > 0;
}

// Past the 256 reports kept, the one that gives way is one another of its
// kind made stale within its stretch of state (from a state report to the
// next one of another state): a state that repeats its stretch's, or a
// report of a kind the same stretch reports again later. None: -1.
qsizetype MoneyModel::staleKept(const QList<Record::Kept>& kept) {
    const auto isReport = [](const QByteArray& t) { return !isKeptRequest(t); };
    const QByteArray state = readers::tag("WorkstationState");
    // Each report's stretch: a new one at every state other than the last.
    std::vector<int> stretch(kept.size(), 0);
    int current = 0;
    std::optional<QString> last;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const auto& k = kept.at(i);
        if (isReport(k.tag) && k.tag == state) {
            const QString said = readers::text(k.bytes);
            if (last && *last == said) {
                // It repeats its stretch's state: stale.
                stretch[i] = -1;
                continue;
            }
            last = said;
            ++current;
        }
        stretch[i] = current;
    }
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const auto& k = kept.at(i);
        if (!isReport(k.tag)) continue;
        if (stretch[i] < 0) return i;
        if (k.tag == state) continue;
        for (qsizetype j = i + 1; j < kept.size() && (stretch[j] < 0 || stretch[j] == stretch[i]); ++j)
            if (kept.at(j).tag == k.tag) return i;
    }
    return -1;
}

bool MoneyModel::keptEnd(const Record::Kept& k) {
    bool number = false;
    const int state = readers::text(k.bytes).trimmed().toInt(&number);
    return k.tag == readers::tag("WorkstationState") && number && state < 5;
}

bool MoneyModel::isKeptRequest(const QByteArray& t) {
    return t == readers::tag("SessionOpen") || t == readers::tag("CheckCardBalance") || t == readers::tag("PasswordChange");
}

// While a resume of the connection is undecided, the session's reports
// (states, credits, amounts, times: at most 256, past them a stale one
// giving way, else the new one not kept; each of at most 128 characters)
// and requests (session requests, balance enquiries, password changes: at
// most 16, a later one not kept, each of at most 600 characters) are kept;
// a state report still says the workstation is alive. Behind a resume
// held up by an earlier connection an end is stored at once.
void MoneyModel::handle(Record& r, const QByteArray& tag, const QByteArray& bytes) {
    const auto is = [&tag](const char* name) { return tag == readers::tag(name); };
    const bool report = is("WorkstationState") || is("SessionType") || is("UserID") || is("UserBalance") ||
                        is("ElapsedTime") || is("ConnectedTime") || is("CnxtTimeOffPeak") || is("DisconnectedTime") ||
                        is("RemainingTime") || is("RemTimeAparent") || is("ForceCardUpdate");
    const bool request = is("SessionOpen") || is("CheckCardBalance") || is("PasswordChange");
    if (report || request) {
        if (resumeUndecided(r)) {
            if (is("WorkstationState")) r.lastStateMs = ms_;
            const auto ofItsKind = [&](const Record::Kept& k) {
                const QByteArray& t = k.tag;
                return (t == readers::tag("SessionOpen") || t == readers::tag("CheckCardBalance") ||
                        t == readers::tag("PasswordChange")) == request;
            };
            const qsizetype kept = std::count_if(r.kept.cbegin(), r.kept.cend(), ofItsKind);
            if (readers::text(bytes).size() > (request ? 600 : 128) || (request && kept >= 16)) return;
            r.kept.push_back({tag, bytes, now()});
            // The first end behind a waiting resume is stored at once.
            const bool end = keptEnd(r.kept.last()) &&
                             !(r.stored && std::any_of(r.stored->reports.cbegin(), r.stored->reports.cend(), keptEnd));
            if (report && kept + 1 > 256) {
                const qsizetype old = staleKept(r.kept);
                if (old < 0) {
                    r.kept.removeLast();
                    return;
                }
                r.kept.removeAt(old);
            }
            keptChanged(r, end);
            return;
        }
        handleKept(r);
    }
    handleNow(r, tag, bytes);
}

// What was kept, in order, once no resume is undecided: one that cannot be
// read is dropped and the rest go on. Each is read as of the moment it came
// (its count, its state), and a state report said the workstation was alive
// then, not now.
void MoneyModel::handleKept(Record& r) {
    while (!r.kept.isEmpty() && !resumeUndecided(r) && (r.connected || r.goneAt > 0)) {
        const auto k = r.kept.takeFirst();
        const qint64 seen = r.lastStateMs;
        keptAt_ = k.at;
        try {
            handleNow(r, k.tag, k.bytes);
        } catch (const readers::Malformed&) {
        }
        keptAt_.reset();
        r.lastStateMs = seen;
    }
    if (r.heldUp.isEmpty()) keptChanged(r, true);  // what is stored of it goes
}

void MoneyModel::handleNow(Record& r, const QByteArray& tag, const QByteArray& bytes) {
    using namespace readers;
    const auto is = [&tag](const char* name) { return tag == readers::tag(name); };
    const QString payload = text(bytes);
    if (is("AppVersion")) {
        if (int32(payload) < kMinVersion) throw Stop{};
    } else if (is("WorkstationName")) {
        r.workstation = readers::name(payload);
        writeNamesIfNone(r);
    } else if (is("ComputerName")) {
        onComputerName(r, fields(payload));
    } else if (is("WorkstationState")) {
        onState(r, int16(payload));
        if (holds(r) && r.state >= 5) r.ran = true;
        r.lastStateMs = ms_;
        // The end of a card or member session that ran is booked as it is
        // reported, not by the next pass.
        if (holds(r) && r.state < 5 && r.ran && (r.sessionType == 2 || r.sessionType == 4)) endByWorkstation(r);
    } else if (is("SessionType")) {
        if (!r.deciding && !holds(r)) r.sessionType = int16(payload);
    } else if (is("UserID")) {
        if (holds(r)) return;
        if (r.sessionType == 2) {
            if (numeric(payload)) r.card = int32(payload);
        } else if (r.sessionType == 4) {
            r.login = payload;
        } else {
            r.card = 0;
            r.login.clear();
        }
    } else if (is("UserBalance")) {
        if (const auto amount = readers::amount(payload)) r.balance = *amount;
    } else if (is("ElapsedTime") || is("RemTimeAparent") || is("DBBackupDte")) {
        day(payload);
    } else if (is("ConnectedTime")) {
        r.connectedTime = day(payload);
    } else if (is("CnxtTimeOffPeak")) {
        r.offPeak = day(payload);
    } else if (is("DisconnectedTime")) {
        r.disconnected = day(payload);
    } else if (is("RemainingTime")) {
        const double credit = std::max(0.0, day(payload));
        if (r.sessionType == 2 || r.sessionType == 4) onCredit(r, credit);
        else if (r.sessionType == 5) r.selfServiceCredit = credit;
    } else if (is("SessionOpen")) {
        onSessionOpen(r, fields(payload));
    } else if (is("ForceCardUpdate")) {
        const QStringList f = fields(payload);
        const double credit = std::max(0.0, day(at(f, 0)));
        day(at(f, 1));
        if (!holds(r) || r.state < 5) return;
        if (r.sessionType == 2 || r.sessionType == 4) {
            onCredit(r, credit);
            book(r, false);
        } else if (r.sessionType == 5) {
            r.selfServiceCredit = credit;
        }
    } else if (is("CheckCardBalance")) {
        onEnquiry(r, payload);
    } else if (is("SessionResume")) {
        const QStringList f = resumeFields(payload);
        // Before the workstation's name, it waits for it; one past the four
        // that may wait is ignored (refusing it would close the session they
        // resume).
        if (!r.computer.isEmpty()) askResume(r, f);
        else if (r.waiting.size() < kMostWaiting) r.waiting << Waiting{f, ms_};
    } else if (is("PasswordChange")) {
        if (r.sessionType != 4 || !holds(r) || r.session != r.loggedOn || r.login.isEmpty() ||
            payload.size() > kPasswordWidth)
            return;
        r.password = payload;
        const auto terms = terms_.find(memberAccount(r.login));
        if (terms != terms_.end()) terms->password = payload;
    } else if (is("RdyForServScreen")) {
        truth(payload);
    }
    // The rest (chat, messages, visited pages, the server's date, the
    // session number) leave the books alone and never stop the run.
}

void MoneyModel::onComputerName(Record& r, const QStringList& f) {
    r.computer = readers::name(at(f, 0));
    at(f, 1);
    readers::int16(at(f, 2));
    // An adapter field empty or missing (the last field, dropped when
    // empty) names no adapter: the workstation is served without one.
    const QString mac = f.value(3);
    r.mac = readers::adapterAddress(mac);
    writeNamesIfNone(r);
    // An adapter reported after the session was taken without one is the
    // session's.
    if (holds(r) && !r.mac.isEmpty() && !adapters_.contains(r.session)) adapters_.insert(r.session, r.mac);
    if (!r.computer.isEmpty()) decideWaiting(r);
}

bool MoneyModel::Live::nothingToCount() const {
    if (count > kNoise) return false;
    for (const LiveSale& sale : sales)
        if (sale.pending()) return false;
    return true;
}

void MoneyModel::closeConnection(Record& r) {
    closeByServer(r);
    r.waiting.clear();
    r.resumesInTurn = 0;
    r.connected = false;
    pace_.drop(indexOf(r));  // its look-ups are never made
    connectionGone(r);
}

void MoneyModel::drop(int connection) {
    Record& r = records_.at(connection);
    if (r.connected) closeConnection(r);
}

void MoneyModel::advance(qint64 ms) { ms_ += ms; }

void MoneyModel::kill() {
    // The program that starts again holds no record of them: the counter's
    // steps find no account for a workstation until it is back.
    for (Record& r : records_) {
        r.connected = false;
        r.sessionType = 0;
        r.card = 0;
        r.login.clear();
        r.session = -1;
        r.sticky = -1;
        r.live.reset();
        r.waiting.clear();
        r.heldUp.clear();
        r.kept.clear();
        r.resumesInTurn = 0;
        r.unbooked = 0;
        r.deciding = false;
        r.goneAt = 0;
    }
    away_.clear();
    pace_ = LookupPace{};
    // What is carried stays, given to no connection of the next run.
    for (Carried& c : carried_) c.givenTo = -1;
    for (CarriedSale& s : carriedSales_) s.soldWhile = -1;
    // The adapters are kept with their sessions across the restart.
    // Rows left open end at their last write-back, never later than now.
    for (Books::SessionRow& row : books_.sessions)
        if (row.end.isNull())
            row.end = std::min(now(), row.start + std::max(0.0, row.connected + row.offPeak + row.disconnected));
    countResumableSessions();
    onlyTheEndsOfSessionsOver();
    // The opening notes the rates as sent to every workstation: all connect
    // again.
    sentToAll();
    // What the database holds of resumes that waited is decided as the
    // stop would have decided it, in the order their connections came
    // (each on a record of its own, standing for its workstation, closed as
    // of its connection's last word), before any connection is taken.
    std::vector<Record::Stored> left;
    for (Record& r : records_)
        if (r.stored) left.push_back(*std::exchange(r.stored, std::nullopt));
    // The sessions a resume from its earlier connection's own address was
    // left waiting for: one from another address left waiting for the same
    // is refused (the workstation back from its own address came too).
    const auto fromHome = [](const Record::Stored& s, const Waiting& h) {
        return !h.holderReported && (h.holderAddress.isEmpty() || h.holderAddress == s.address);
    };
    QSet<QString> claimedFromHome;
    for (const Record::Stored& s : left)
        for (const Waiting& h : s.heldUp)
            if (fromHome(s, h)) claimedFromHome.insert(h.fields.value(2));
    for (const Record::Stored& s : left) {
        Record w;
        w.connected = false;
        w.address = s.address;
        w.computer = s.computer;
        w.workstation = s.workstation;
        w.mac = s.mac;
        double last = 0;
        for (const Waiting& h : s.heldUp) {
            last = std::max(last, h.since);
            if (h.holderReported) continue;  // a live workstation kept it
            if (!fromHome(s, h) && claimedFromHome.contains(h.fields.value(2))) continue;
            Waiting kept{h.fields, ms_, 0, h.since, false, true};
            kept.holderAddress = h.holderAddress;
            w.heldUp << kept;
        }
        for (const Record::Kept& k : s.reports) last = std::max(last, k.at);
        w.kept = s.reports;
        w.goneAt = s.goneAt > 0 ? s.goneAt : std::min(last > 0 ? last : now(), now());
        records_.push_back(w);
        Record& added = records_.back();
        decideHeldUpNow(added, true);
        finishAway(added);
    }
}

void MoneyModel::stop() {
    for (Record& r : records_) {
        if (!r.connected || r.heldUp.isEmpty()) continue;
        decideHeldUpNow(r, true);
        keptChanged(r, true);  // nothing waits: what was stored goes
    }
    // A decision above may drop an earlier connection whose own resume
    // waited: it waits away, and is decided with the rest.
    for (const int i : std::exchange(away_, {})) {
        Record& r = records_.at(i);
        decideHeldUpNow(r, true);
        finishAway(r);
    }
    // What was carried for a session a connected record has taken is done
    // on it now; nothing else is let go.
    deliverCarried(true);
    for (Record& r : records_)
        if (r.connected) closeByServer(r);
    kill();
}

bool MoneyModel::holderReportedSince(const Record& r, const Waiting& w) const {
    qint32 id = 0;
    try {
        id = readers::int32(at(w.fields, 2));
    } catch (const readers::Malformed&) {
        return false;
    }
    for (const Record& other : records_)
        if (&other != &r && other.connected && (other.session == id || other.sticky == id) && sameWorkstation(other, r) &&
            w.arrivedMs >= 0 && other.lastStateMs > w.arrivedMs)
            return true;
    return false;
}

void MoneyModel::storeKept(Record& r) {
    for (Waiting& w : r.heldUp) w.holderReported = holderReportedSince(r, w);
    if (!r.heldUp.isEmpty()) {
        Record::Stored s{r.heldUp, {}, r.goneAt, r.address, r.computer, r.workstation, r.mac};
        for (const Record::Kept& k : r.kept)
            if (!isKeptRequest(k.tag)) s.reports << k;
        r.stored = s;
    } else {
        r.stored.reset();
    }
    r.keptChanged = false;
}

void MoneyModel::keptChanged(Record& r, bool now) {
    if (!now) {
        r.keptChanged = true;
        return;
    }
    // Gone: stored at once (what no resume waits for any more is removed).
    if (r.heldUp.isEmpty()) {
        if (r.stored) storeKept(r);
        return;
    }
    storeKept(r);
}

void MoneyModel::connectionGone(Record& r) {
    if (r.heldUp.isEmpty()) {
        r.kept.clear();
        keptChanged(r, true);
        return;
    }
    r.goneAt = now();
    // No one waits for the answer to a request.
    for (qsizetype i = r.kept.size() - 1; i >= 0; --i)
        if (isKeptRequest(r.kept.at(i).tag)) r.kept.removeAt(i);
    // At most four records of one session wait away: past them the one
    // that went first gives way.
    const auto sessionOf = [this](const Record& x) { return x.heldUp.isEmpty() ? 0 : x.heldUp.first().fields.value(2).toInt(); };
    const int session = sessionOf(r);
    int ofTheSession = 0;
    for (const int i : away_) ofTheSession += sessionOf(records_.at(i)) == session;
    if (ofTheSession >= kMostWaiting) {
        const auto first = std::find_if(away_.begin(), away_.end(), [&](int i) { return sessionOf(records_.at(i)) == session; });
        Record& gone = records_.at(*first);
        gone.heldUp.clear();
        gone.kept.clear();
        keptChanged(gone, true);
        away_.erase(first);
    }
    away_.push_back(indexOf(r));
    keptChanged(r, false);
}

void MoneyModel::decideHeldUpNow(Record& r, bool cutShort) {
    const QList<Waiting> held = std::exchange(r.heldUp, {});
    for (const Waiting& w : held) {
        try {
            onResume(r, w.fields, w.arrivedMs, w.takenBefore, cutShort, w.holderAddress);
        } catch (const readers::Malformed&) {
        }
    }
    handleKept(r);
}

// Its resumes decided, a record whose connection went closes what it took
// (as of the moment it went; ended, when its workstation reported the end),
// and what it still holds is dropped.
void MoneyModel::finishAway(Record& r) {
    if (!r.heldUp.isEmpty()) return;
    r.kept.clear();
    carriedAway(r);
    const qint32 session = r.session;
    const bool closeCarried = holds(r) && carried_.value(session).close;
    if (closeCarried && closeCarriedUndelivered(r)) carried_.remove(session);
    else closeByServer(r);
    keptChanged(r, true);
}

void MoneyModel::tick() {
    onlyTheEndsOfSessionsOver();
    for (Record& r : records_)
        if (r.connected && r.lastStateMs + livenessMs_ < ms_) closeConnection(r);
    // Resumes whose name did not come in time are decided (and refused).
    for (Record& r : records_)
        if (r.connected && !r.waiting.isEmpty() && r.waiting.first().arrivedMs + kNameWaitMs <= ms_) {
            try {
                decideWaiting(r);
            } catch (const readers::Malformed&) {
            }
        }
    // Resumes held up by an earlier connection that has gone or fallen
    // silent, or that waited the liveness limit, are decided in order: first
    // those whose connection went, at once, what they took then closed.
    for (const int i : std::vector<int>(away_)) {
        Record& r = records_.at(i);
        if (!heldUpDone(r)) continue;
        decideHeldUpNow(r, false);
        finishAway(r);
        if (r.heldUp.isEmpty()) std::erase(away_, i);
    }
    for (Record& r : records_)
        if (r.connected && heldUpDone(r)) {
            const QList<Waiting> kept = std::exchange(r.heldUp, {});
            try {
                for (const Waiting& w : kept) askResume(r, w.fields, w.arrivedMs, w.takenBefore, w.holderAddress);
            } catch (const readers::Malformed&) {
            }
        }
    // Then what the operator gave a record the resumes replaced is done on
    // the connection that took its session (before the pass, as the
    // program's tick orders its steps).
    deliverCarried(false);
    for (Record& r : records_) {
        if (!r.connected || !holds(r)) continue;
        if (r.state < 5) {
            if (r.ran) endByWorkstation(r);
            continue;
        }
        Books::SessionRow& row = books_.sessions[r.session];
        row.card = r.card;
        row.login = r.login;
        row.type = r.sessionType;
        writeFigures(r, true);
        book(r);
        r.ran = true;
    }
    tellEmpty();
    // What waits behind held-up resumes, as changed since the last pass.
    const auto storeIfChanged = [&](Record& r) {
        bool changed = r.keptChanged;
        for (const Waiting& w : r.heldUp) changed = changed || holderReportedSince(r, w) != w.holderReported;
        if (changed && (r.stored || !r.heldUp.isEmpty())) storeKept(r);
    };
    for (Record& r : records_)
        if (r.connected) storeIfChanged(r);
    for (const int i : away_) storeIfChanged(records_.at(i));
    releaseDue();  // as after a run over a connection's input
}

QStringList MoneyModel::differences(const Books& actual) const {
    QStringList out;
    const auto differ = [&](const QString& what, const QString& expected, const QString& found) {
        out << QStringLiteral("%1: predicted %2, found %3").arg(what, expected, found);
    };
    for (auto it = books_.credits.cbegin(); it != books_.credits.cend(); ++it) {
        const auto found = actual.credits.constFind(it.key());
        if (found == actual.credits.cend()) differ(it.key(), number(it.value()), QStringLiteral("no account"));
        else if (!near(*found, it.value(), kDayRounding)) differ(QStringLiteral("the credit of ") + it.key(), number(it.value()), number(*found));
        if (books_.unlimited.contains(it.key()) != actual.unlimited.contains(it.key()))
            differ(QStringLiteral("the unlimited play of ") + it.key(), books_.unlimited.contains(it.key()) ? QStringLiteral("on") : QStringLiteral("off"),
                   actual.unlimited.contains(it.key()) ? QStringLiteral("on") : QStringLiteral("off"));
        if (!near(books_.expiry.value(it.key()), actual.expiry.value(it.key()), kDayRounding))
            differ(QStringLiteral("the expiry of ") + it.key(), number(books_.expiry.value(it.key())), number(actual.expiry.value(it.key())));
    }
    // Rows keyed alike (the counts by session, the handed sales by row):
    // each present in both or neither, and the same.
    const auto rows = [&](const QString& name, const auto& predicted, const auto& found) {
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            if (!predicted.contains(it.key())) differ(name.arg(it.key()), QStringLiteral("none"), describe(*it));
        for (auto it = predicted.cbegin(); it != predicted.cend(); ++it) {
            const auto there = found.constFind(it.key());
            if (there == found.cend()) differ(name.arg(it.key()), describe(*it), QStringLiteral("none"));
            else if (!same(*it, *there)) differ(name.arg(it.key()), describe(*it), describe(*there));
        }
    };
    rows(QStringLiteral("the count of session %1"), books_.counts, actual.counts);
    for (auto it = actual.over.cbegin(); it != actual.over.cend(); ++it)
        if (books_.over.value(it.key()) != *it)
            differ(QStringLiteral("the end kept of session %1").arg(it.key()), QString::number(books_.over.value(it.key())),
                   QString::number(*it));
    for (auto it = books_.over.cbegin(); it != books_.over.cend(); ++it)
        if (!actual.over.contains(it.key()))
            differ(QStringLiteral("the end kept of session %1").arg(it.key()), QString::number(*it), QStringLiteral("none"));
    rows(QStringLiteral("handed sale %1"), books_.sales, actual.sales);
    for (auto it = actual.sessions.cbegin(); it != actual.sessions.cend(); ++it)
        if (!books_.sessions.contains(it.key())) differ(QStringLiteral("session %1").arg(it.key()), QStringLiteral("no row"), QStringLiteral("a row"));
    for (auto it = books_.sessions.cbegin(); it != books_.sessions.cend(); ++it) {
        const QString what = QStringLiteral("session %1").arg(it.key());
        const auto found = actual.sessions.constFind(it.key());
        if (found == actual.sessions.cend()) {
            differ(what, QStringLiteral("a row"), QStringLiteral("none"));
            continue;
        }
        const Books::SessionRow& e = *it;
        const Books::SessionRow& a = *found;
        if (e.computer != a.computer || e.workstation != a.workstation)
            differ(what + QStringLiteral(" names"), e.computer + u'/' + e.workstation, a.computer + u'/' + a.workstation);
        if (e.type != a.type || e.card != a.card || e.login != a.login)
            differ(what + QStringLiteral(" kind and account"), QStringLiteral("%1 %2 %3").arg(e.type).arg(e.card).arg(e.login),
                   QStringLiteral("%1 %2 %3").arg(a.type).arg(a.card).arg(a.login));
        if (!near(e.start, a.start, kDayRounding)) differ(what + QStringLiteral(" start"), number(e.start), number(a.start));
        if (!near(e.connected, a.connected, kDayRounding) || !near(e.offPeak, a.offPeak, kDayRounding) ||
            !near(e.disconnected, a.disconnected, kDayRounding))
            differ(what + QStringLiteral(" times"),
                   QStringLiteral("%1 %2 %3").arg(number(e.connected), number(e.offPeak), number(e.disconnected)),
                   QStringLiteral("%1 %2 %3").arg(number(a.connected), number(a.offPeak), number(a.disconnected)));
        if (!nearOrBothNone(e.end, a.end, kDayRounding)) differ(what + QStringLiteral(" end"), shown(e.end), shown(a.end));
    }
    for (auto it = actual.income.cbegin(); it != actual.income.cend(); ++it)
        if (!books_.income.contains(it.key()))
            differ(QStringLiteral("income row %1 (session %2, kind %3)").arg(it.key()).arg(it->session).arg(it->type),
                   QStringLiteral("no row"), QStringLiteral("a row of ") + shown(it->income));
    for (auto it = books_.income.cbegin(); it != books_.income.cend(); ++it) {
        const QString what = QStringLiteral("income row %1 (session %2)").arg(it.key()).arg(it->session);
        const auto found = actual.income.constFind(it.key());
        if (found == actual.income.cend()) {
            differ(what, QStringLiteral("a row of ") + shown(it->income), QStringLiteral("none"));
            continue;
        }
        const Books::IncomeRow& e = *it;
        const Books::IncomeRow& a = *found;
        if (e.session != a.session || e.type != a.type || e.card != a.card || e.login != a.login)
            differ(what + QStringLiteral(" kind and account"),
                   QStringLiteral("session %1 kind %2 %3 %4").arg(e.session).arg(e.type).arg(e.card).arg(e.login),
                   QStringLiteral("session %1 kind %2 %3 %4").arg(a.session).arg(a.type).arg(a.card).arg(a.login));
        if (!nearOrBothNone(e.income, a.income, kMoneyRounding)) differ(what + QStringLiteral(" amount"), shown(e.income), shown(a.income));
        if (e.paid != a.paid || e.label.isEmpty() != a.label.isEmpty())
            differ(what + QStringLiteral(" settlement"), e.paid ? QStringLiteral("paid") : e.label.isEmpty() ? QStringLiteral("open") : QStringLiteral("cancelled"),
                   a.paid ? QStringLiteral("paid") : a.label.isEmpty() ? QStringLiteral("open") : QStringLiteral("cancelled"));
        if (!near(e.time, a.time, kDayRounding)) differ(what + QStringLiteral(" time"), number(e.time), number(a.time));
        if (!near(e.date, a.date, kDayRounding)) differ(what + QStringLiteral(" date"), number(e.date), number(a.date));
        if (e.unlimited != a.unlimited) differ(what + QStringLiteral(" unlimited play"), e.unlimited ? QStringLiteral("a sale of it") : QStringLiteral("none"),
                                               a.unlimited ? QStringLiteral("a sale of it") : QStringLiteral("none"));
    }
    return out;
}

}  // namespace fuzzlink
