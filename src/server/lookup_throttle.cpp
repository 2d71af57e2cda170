#include "server/lookup_throttle.h"

#include "core/ip_helper.h"
#include "core/logger.h"
#include "core/resources.h"
#include "core/statusbar.h"
#include "core/workstation.h"
#include "server/link_send.h"

#include <QHash>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <list>
#include <set>
#include <utility>
#include <vector>

namespace lookupthrottle {

qint64 Pace::delay(qint64 now) {
    while (!window_.empty() && window_.front() <= now - kWindowMs) window_.pop_front();
    if (slowed_ && !slowed(now)) slowed_ = false;
    const qint64 over = static_cast<qint64>(window_.size()) - kFreeFailures + 1;
    if (over > 0) slowed_ = true;
    return slowed_ ? std::clamp(over * kStepMs, kMinDelayMs, kMaxDelayMs) : 0;
}

void Pace::answered(qint64 now, bool failed) {
    if (!failed) return;
    window_.push_back(now);
    lastFailure_ = now;
}

bool Pace::slowed(qint64 now) const { return slowed_ && lastFailure_ > now - kQuietMs; }

bool Pace::holdsNothing(qint64 now) const {
    return !slowed(now) && (window_.empty() || window_.back() <= now - kWindowMs);
}

namespace {
constexpr qint64 kNever = std::numeric_limits<qint64>::max();
const QString kNoticeKey = QStringLiteral("LOOKUP_GUESSES");

// One connection's answers waiting, in their order.
struct Lane {
    std::deque<bool> failed;
    qsizetype bytes = 0;  // behind its gates, as last looked at
    bool inTurn = false;
};

struct Peer {
    QString address;
    QString shownAs;  // the address the operator is told of
    Pace pace;
    QHash<QTcpSocket*, Lane> lanes;
    std::deque<QTcpSocket*> turns;  // connections with answers waiting, next first
    qsizetype waiting = 0;          // answers
    qsizetype bytes = 0;            // of its lanes
    bool inWaiting = false;         // its next answer is due at `dueAt`
    bool inReady = false;           // due, waiting for the café's turn since `readyAt`
    qint64 dueAt = 0;
    qint64 readyAt = 0;
};

// Stands for the addresses not counted apart (the table full of addresses
// that still count failures): they share one pace.
const QString kOthers = QStringLiteral("other addresses");

Peer named(const QString& address) {
    Peer p;
    p.address = address;
    p.shownAs = address;
    return p;
}

struct State {
    std::list<Peer> peers;  // used least long ago first
    QHash<QString, std::list<Peer>::iterator> byAddress;
    Peer others = named(kOthers);
    qint64 fullUntil = std::numeric_limits<qint64>::min();  // no room made before then
    std::set<std::pair<qint64, Peer*>> due;  // each address's next answer
    std::deque<Peer*> ready;                 // slowed addresses whose answer is due, in turn
    qint64 cafeNextAt = 0;
    // The operator's line.
    QHash<QString, qint64> failedSinceLine;
    qint64 otherFailures = 0;  // of addresses past those counted apart
    qint64 lineDueAt = 0;      // 0: none due
    qint64 lastLineAt = std::numeric_limits<qint64>::min() / 2;
    QPointer<QTimer> timer;
};
State& state() {
    static State s;
    return s;
}

void arm(qint64 now);

// Whether forgetting the address loses nothing: it would be counted anew
// as it stands.
bool forgettable(const Peer& p, qint64 now) { return p.waiting == 0 && !p.inWaiting && !p.inReady && p.pace.holdsNothing(now); }

// The address's record. A full table makes room by forgetting the address
// used least long ago that holds nothing; an address that still counts
// failures is never forgotten, or a peer with more addresses than the table
// holds would get fresh free failures on each round of them. Without room,
// the newcomer is counted with the other addresses not counted apart. The
// table is walked for room once a step at most, so that a look-up costs the
// same however many addresses failed.
Peer& peerOf(const QString& address, qint64 now) {
    State& s = state();
    if (const auto found = s.byAddress.constFind(address); found != s.byAddress.constEnd()) {
        s.peers.splice(s.peers.end(), s.peers, found.value());
        return *found.value();
    }
    if (s.peers.size() >= static_cast<size_t>(kMaxAddresses)) {
        if (now < s.fullUntil) return s.others;
        const auto room = std::find_if(s.peers.begin(), s.peers.end(), [now](const Peer& p) { return forgettable(p, now); });
        if (room == s.peers.end()) {
            s.fullUntil = now + kStepMs;
            return s.others;
        }
        s.byAddress.remove(room->address);
        s.peers.erase(room);
    }
    s.peers.push_back(named(address));
    auto it = std::prev(s.peers.end());
    s.byAddress.insert(address, it);
    return *it;
}

Peer* counted(const QString& address) {
    State& s = state();
    if (address == kOthers) return &s.others;
    const auto found = s.byAddress.constFind(address);
    return found == s.byAddress.constEnd() ? nullptr : &*found.value();
}

void forgetLane(const QString& address, QTcpSocket* socket) {
    Peer* counter = counted(address);
    if (!counter) return;
    Peer& p = *counter;
    const auto lane = p.lanes.constFind(socket);
    if (lane == p.lanes.constEnd()) return;
    p.waiting -= static_cast<qsizetype>(lane->failed.size());
    p.bytes -= lane->bytes;
    p.lanes.erase(lane);
    // Its turn goes with it: a socket made later at the same place in memory
    // would otherwise find it and take two turns a round.
    std::erase(p.turns, socket);
}

Lane& laneOf(Peer& p, QTcpSocket* socket) {
    auto it = p.lanes.find(socket);
    if (it != p.lanes.end()) return it.value();
    QObject::connect(socket, &QObject::destroyed, [address = p.address, socket] { forgetLane(address, socket); });
    return p.lanes.insert(socket, Lane{}).value();
}

void lookAtBytes(Peer& p, QTcpSocket* socket, Lane& lane) {
    const qsizetype now = linkoutput::gated(socket);
    p.bytes += now - lane.bytes;
    lane.bytes = now;
}

void tellOperator(const Peer& p, qint64 now) {
    State& s = state();
    modFunctions::funStatusBarMessageAdd(modFunctions::funLoadResString(10369) +
                                             modFunctions::funLoadResString(11047, p.shownAs),
                                         3, kNoticeKey);
    // Half a minute on, so that the line counts what the flood sent by then.
    if (s.lineDueAt == 0) s.lineDueAt = std::max(now + kWindowMs / 2, s.lastLineAt + kWindowMs);
}

// The address's next answer is due `delay` after `at`.
void schedule(Peer& p, qint64 at, qint64 delay) {
    p.dueAt = at + delay;
    p.inWaiting = true;
    state().due.insert({p.dueAt, &p});
}

// Lets out the next answer of the address's next connection in turn, as
// of `at`, and schedules the one after.
void answerNext(Peer& p, qint64 at) {
    while (!p.turns.empty()) {
        QTcpSocket* socket = p.turns.front();
        p.turns.pop_front();
        const auto it = p.lanes.find(socket);
        if (it == p.lanes.end()) continue;
        Lane& lane = it.value();
        if (lane.failed.empty()) {
            lane.inTurn = false;
            continue;
        }
        const bool failed = lane.failed.front();
        lane.failed.pop_front();
        --p.waiting;
        if (lane.failed.empty()) lane.inTurn = false;
        else p.turns.push_back(socket);
        linkoutput::openGate(socket);
        lookAtBytes(p, socket, lane);
        p.pace.answered(at, failed);
        break;
    }
    if (p.waiting > 0) {
        const bool was = p.pace.slowed(at);
        const qint64 delay = p.pace.delay(at);
        if (!was) tellOperator(p, at);
        schedule(p, at, delay);
    }
}

void writeLine(qint64 now) {
    State& s = state();
    s.lineDueAt = 0;
    bool anySlowed = false;
    const auto lookAt = [&](Peer& p) {
        p.pace.delay(now);  // forgets an address quiet long enough
        anySlowed = anySlowed || p.pace.slowed(now);
    };
    lookAt(s.others);
    for (Peer& p : s.peers) lookAt(p);
    if (!s.failedSinceLine.isEmpty()) {
        std::vector<std::pair<qint64, QString>> most;
        qint64 all = s.otherFailures;
        for (auto it = s.failedSinceLine.constBegin(); it != s.failedSinceLine.constEnd(); ++it) {
            most.emplace_back(it.value(), it.key());
            all += it.value();
        }
        const size_t named = std::min<size_t>(most.size(), kNamedInLine);
        std::partial_sort(most.begin(), most.begin() + static_cast<std::ptrdiff_t>(named), most.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
        QStringList names;
        qint64 rest = all;
        for (size_t i = 0; i < named; ++i) {
            names << QStringLiteral("%1 (%2)").arg(most[i].second).arg(most[i].first);
            rest -= most[i].first;
        }
        QString line = QStringLiteral("modFunctions.funCheckCardBalance: %1 card and member look-ups failed lately, most by %2")
                           .arg(all)
                           .arg(names.join(QStringLiteral(", ")));
        if (rest > 0) line += QStringLiteral(" and %1 by other addresses").arg(rest);
        line += QStringLiteral("; the answers to an address past %1 failures a minute are slowed").arg(kFreeFailures);
        const logbudget::Own own;
        modGlobalFunctions::subWriteLog(line);
        s.lastLineAt = now;
        s.failedSinceLine.clear();
        s.otherFailures = 0;
    }
    // Looked at again each minute while an address is slowed; the notice
    // goes once none has been for kQuietMs.
    if (anySlowed) s.lineDueAt = now + kWindowMs;
    else modFunctions::subStatusBarMessageRemove(kNoticeKey);
}

void pump(qint64 now) {
    State& s = state();
    for (;;) {
        const qint64 nextDue = s.due.empty() ? kNever : s.due.begin()->first;
        const qint64 nextTurn = s.ready.empty() ? kNever : std::max(s.cafeNextAt, s.ready.front()->readyAt);
        if (std::min(nextDue, nextTurn) > now) break;
        if (nextDue <= nextTurn) {
            Peer* p = s.due.begin()->second;
            s.due.erase(s.due.begin());
            p->inWaiting = false;
            if (p->waiting == 0) continue;
            p->inReady = true;
            p->readyAt = nextDue;
            s.ready.push_back(p);
        } else {
            Peer* p = s.ready.front();
            s.ready.pop_front();
            p->inReady = false;
            if (p->waiting == 0) continue;
            answerNext(*p, nextTurn);
            s.cafeNextAt = nextTurn + kCafeStepMs;
        }
    }
    if (s.lineDueAt != 0 && s.lineDueAt <= now) writeLine(now);
    arm(now);
}

void arm(qint64 now) {
    State& s = state();
    qint64 next = s.lineDueAt != 0 ? s.lineDueAt : kNever;
    if (!s.due.empty()) next = std::min(next, s.due.begin()->first);
    if (!s.ready.empty()) next = std::min(next, std::max(s.cafeNextAt, s.ready.front()->readyAt));
    if (next == kNever) {
        if (s.timer) s.timer->stop();
        return;
    }
    if (!s.timer) {
        s.timer = new QTimer;
        s.timer->setSingleShot(true);
        QObject::connect(s.timer, &QTimer::timeout, [] { releaseDue(); });
    }
    s.timer->start(static_cast<int>(std::clamp<qint64>(next - now, 0, kWindowMs)));
}

QString addressOf(const clsWorkstation& w) {
    return w.PeerAddress.isEmpty() ? modIPHelper::plainAddress(w.Cnx->peerAddress()).toString() : w.PeerAddress;
}
}  // namespace

void holdAnswer(const clsWorkstation& w, bool failed) {
    if (!w.Cnx || w.Cnx->state() != QAbstractSocket::ConnectedState) return;
    QTcpSocket* socket = w.Cnx.data();
    State& s = state();
    const qint64 now = linkoutput::steadyNowMs();
    const QString address = addressOf(w);
    Peer& p = peerOf(address, now);
    p.shownAs = address;
    if (failed) {
        if (s.failedSinceLine.contains(address) || s.failedSinceLine.size() < kMaxAddresses) ++s.failedSinceLine[address];
        else ++s.otherFailures;
    }
    qint64 delay = -1;
    if (p.waiting == 0 && !p.inWaiting && !p.inReady) {
        const bool was = p.pace.slowed(now);
        delay = p.pace.delay(now);
        if (delay == 0) {
            p.pace.answered(now, failed);
            return;
        }
        if (!was) tellOperator(p, now);
    }
    Lane& lane = laneOf(p, socket);
    lookAtBytes(p, socket, lane);
    if (!lane.failed.empty() && (lane.bytes >= kWaitingBytesPerConnection || p.bytes >= kWaitingBytesPerAddress)) {
        // A peer that does not wait for its answers: what it has waiting is
        // dropped with its connection (a workstation connects again).
        const QString why = lane.bytes >= kWaitingBytesPerConnection
                                ? QStringLiteral(" left more than %1 KiB of look-up answers waiting; connection closed")
                                      .arg(kWaitingBytesPerConnection / 1024)
                                : QStringLiteral(" left look-up answers waiting past the %1 KiB of its address; connection closed")
                                      .arg(kWaitingBytesPerAddress / 1024);
        p.waiting -= static_cast<qsizetype>(lane.failed.size());
        lane.failed.clear();
        p.bytes -= lane.bytes;
        lane.bytes = 0;
        linkoutput::closeFor(socket, why);
        return;
    }
    linkoutput::closeGate(socket);
    lane.failed.push_back(failed);
    ++p.waiting;
    if (!lane.inTurn) {
        lane.inTurn = true;
        p.turns.push_back(socket);
    }
    if (delay >= 0) schedule(p, now, delay);
    arm(now);
}

void releaseDue() { pump(linkoutput::steadyNowMs()); }

int addressesCounted() { return static_cast<int>(state().peers.size()); }

void reset() {
    State& s = state();
    delete s.timer.data();
    s = State{};
}
}  // namespace lookupthrottle
