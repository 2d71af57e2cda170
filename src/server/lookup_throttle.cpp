#include "server/lookup_throttle.h"

#include "core/app_error.h"
#include "core/logger.h"
#include "core/workstation.h"
#include "server/connection_log.h"
#include "server/link_send.h"
#include "server/lookup_alarm.h"
#include "server/regular_workstations.h"
#include "server/traffic_boxes.h"

#include <QHash>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <list>
#include <set>
#include <tuple>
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
    // A failure after ten quiet minutes finds the address no longer slowed.
    if (slowed_ && lastFailure_ <= now - kQuietMs) slowed_ = false;
    // In the order of their moments: a turn made late is counted at its own.
    window_.insert(std::upper_bound(window_.begin(), window_.end(), now), now);
    last_.insert(std::upper_bound(last_.begin(), last_.end(), now), now);
    if (last_.size() > static_cast<size_t>(kTrustedFailures) + 1) last_.pop_front();
    lastFailure_ = std::max(lastFailure_, now);
}

bool Pace::slowed(qint64 now) const { return slowed_ && lastFailure_ > now - kQuietMs; }

bool Pace::holdsNothing(qint64 now) const {
    return !slowed(now) && (window_.empty() || window_.back() <= now - kWindowMs);
}

int Pace::lastFailures(qint64 now) const {
    return static_cast<int>(std::count_if(last_.begin(), last_.end(), [now](qint64 at) { return at > now - kQuietMs; }));
}

namespace {
constexpr qint64 kNever = std::numeric_limits<qint64>::max();
constexpr qint64 kLongAgo = std::numeric_limits<qint64>::min() / 2;
const QString kProcText = QStringLiteral("frmMain.wskServ_DataArrivalError");

struct Peer;

// Failures to spend: a bucket of `capacity` failures, filled one every
// `stepMs`; counted in milliseconds of filling.
class Bucket {
public:
    Bucket(int capacity, qint64 stepMs) : step_(stepMs), full_(capacity * stepMs), fill_(full_) {}
    // When a failure may next be spent, as of `now`.
    qint64 turnAt(qint64 now) {
        fill(now);
        return fill_ >= step_ ? now : at_ + (step_ - fill_);
    }
    void spend(qint64 at) {
        fill(at);
        fill_ -= step_;
    }
    bool full(qint64 now) {
        fill(now);
        return fill_ >= full_;
    }

private:
    void fill(qint64 now) {
        if (at_ == kLongAgo) at_ = now;
        if (now <= at_) return;
        fill_ = std::min(fill_ + (now - at_), full_);
        at_ = now;
    }
    qint64 step_;
    qint64 full_;
    qint64 fill_;
    qint64 at_ = kLongAgo;
};

// The turns of an address's connections go by rank: first those that hold
// few (a workstation waiting for its answer), among them the one that failed
// least within kQuietMs, each in the order it came into turn; but the one
// that has waited longest goes once kPassedOver turns went past it. So a
// workstation sharing an address with connections that keep failing goes
// first, and none waits without end.
constexpr int kPassedOver = 3;
struct TurnKey {
    bool many = false;
    int failed = 0;
    quint64 order = 0;
};
using ByRank = std::tuple<bool, int, quint64, QTcpSocket*>;

// One connection's look-ups waiting, in their order, in its address's turns.
struct Conn {
    QString address;
    Peer* peer = nullptr;  // the address whose turns it waits in, while any waits there
    std::deque<Decide> waiting;
    std::deque<qint64> failures;  // its failures within kQuietMs (the café's bound keeps them few)
    bool inTurn = false;
    TurnKey turn{};  // while in turn
};

// One address (or the addresses not counted apart).
struct Peer {
    QString address;
    Pace pace;
    // Connections with look-ups waiting, in their turns.
    std::set<ByRank> byRank;
    std::set<std::pair<quint64, QTcpSocket*>> byAge;
    quint64 turnsGiven = 0;
    int passedOver = 0;  // turns that went past the one waiting longest
    qsizetype waiting = 0;
    enum class Turn { None, Due, Ready, Running } turn = Turn::None;
    qint64 at = 0;  // due at (Due), ready since (Ready)
    int rank = 0;       // while Ready
    quint64 order = 0;  // while Ready: when its turn came, among all
    // What its regulars may fail ahead of its pace.
    Bucket regulars{kAddressRegularsFreeFailures, kAddressRegularsStepMs};
};

// Stands for the addresses not counted apart (the table full of addresses
// that still count failures): they share one pace.
const QString kOthers = QStringLiteral("other addresses");

// A new record of the address's look-ups: nothing failed, nothing waits.
Peer newPeer(const QString& address) {
    Peer p;
    p.address = address;
    return p;
}

// What the check of the look-up being made said.
struct Outcome {
    bool noted = false;
    bool failed = false;
};

using Ready = std::tuple<int, quint64, Peer*>;  // by rank, then in turn

// An address's rank among those waiting for the café's turn: what a
// newcomer looks like first (a look-up or two waiting, no failure lately),
// then a customer who mistyped, then the rest, the slowed ones last.
int rank(const Peer& p, qint64 at) {
    if (p.pace.slowed(at)) return 3;
    if (p.waiting > kLightConnection) return 2;
    const int failed = p.pace.lastFailures(at);
    return failed == 0 ? 0 : failed <= kTrustedFailures ? 1 : 2;
}

struct State {
    std::list<Peer> peers;  // used least long ago first
    QHash<QString, std::list<Peer>::iterator> byAddress;
    Peer others = newPeer(kOthers);
    qint64 fullUntil = kLongAgo;  // no room made before then
    QHash<QTcpSocket*, Conn> conns;
    // Each address's next look-up: by its moment, then in the order the
    // moments were given (two addresses are often due at the same one).
    std::set<std::tuple<qint64, quint64, Peer*>> due;
    quint64 scheduled = 0;
    // Due, waiting for the café's turn: by rank, and by how long they waited.
    std::set<Ready> ready;
    std::set<std::pair<quint64, Peer*>> readyByAge;
    quint64 turns = 0;
    bool oldestNext = false;  // the café's turns go by rank and by age in turn
    // The last failures of each regular's names and adapter, within kQuietMs.
    QHash<QByteArray, std::deque<qint64>> regularFailures;
    int waitingInCafe = 0;
    int failedInAll = 0;
    // The café's failures, in two shares: the regulars' and the others'.
    Bucket regularsShare{kRegularsFreeFailures, kRegularsStepMs};
    Bucket othersShare{kCafeFreeFailures - kRegularsFreeFailures, kOthersStepMs};
    std::vector<Outcome*> deciding;  // innermost last
    QPointer<QTimer> timer;
    qint64 timerDueAt = -1;
};
State& state() {
    static State s;
    return s;
}

void arm(qint64 now);

// When a regular may next fail: from its share only, so that no regular
// identity, however many, ever takes the others' turns.
qint64 regularsTurnAt(qint64 now) { return state().regularsShare.turnAt(now); }

bool forgettable(Peer& p, qint64 now) {
    return p.waiting == 0 && p.turn == Peer::Turn::None && p.pace.holdsNothing(now) && p.regulars.full(now);
}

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
        const auto room = std::find_if(s.peers.begin(), s.peers.end(), [now](Peer& p) { return forgettable(p, now); });
        if (room == s.peers.end()) {
            s.fullUntil = now + kStepMs;
            return s.others;
        }
        s.byAddress.remove(room->address);
        s.peers.erase(room);
    }
    s.peers.push_back(newPeer(address));
    auto it = std::prev(s.peers.end());
    s.byAddress.insert(address, it);
    return *it;
}

// Takes the connection out of its address's turns.
void leaveTurn(Peer& p, Conn& c, QTcpSocket* socket) {
    p.byRank.erase({c.turn.many, c.turn.failed, c.turn.order, socket});
    p.byAge.erase({c.turn.order, socket});
    c.inTurn = false;
}

// Forgets what a connection has waiting (it closed, or is closed): nothing
// of it is looked up. Its turn goes with it: a socket made later at the same
// place in memory would otherwise find it and take two turns a round.
void dropConn(QTcpSocket* socket) {
    State& s = state();
    const auto it = s.conns.find(socket);
    if (it == s.conns.end()) return;
    if (Peer* p = it->peer) {
        p->waiting -= static_cast<qsizetype>(it->waiting.size());
        if (it->inTurn) leaveTurn(*p, *it, socket);
    }
    s.waitingInCafe -= static_cast<int>(it->waiting.size());
    s.conns.erase(it);
}

Conn& connOf(QTcpSocket* socket, const QString& address) {
    State& s = state();
    auto it = s.conns.find(socket);
    if (it != s.conns.end()) return it.value();
    QObject::connect(socket, &QObject::destroyed, [socket] { dropConn(socket); });
    QObject::connect(socket, &QAbstractSocket::disconnected, [socket] { dropConn(socket); });
    it = s.conns.insert(socket, Conn{});
    it->address = address;
    return it.value();
}

std::shared_ptr<clsWorkstation> recordOf(QTcpSocket* socket) {
    for (const auto& e : colWorkstations)
        if (e.item->Cnx == socket) return e.item;
    return nullptr;
}

// A regular of the café at the address it plays from.
bool isRegular(const QByteArray& identity) { return regulars::standingOf(identity).since > 0; }

// The names, adapter and address of a regular of the café that have failed
// no more than a customer who mistypes; empty for any other workstation (a
// copy of a regular's names and adapter on another address among them).
QByteArray trustedRegular(const clsWorkstation& w, qint64 now) {
    const QByteArray identity = regulars::identityOf(w);
    if (!isRegular(identity)) return {};
    const auto& failures = state().regularFailures;
    if (const auto it = failures.constFind(identity); it != failures.constEnd())
        if (std::count_if(it->begin(), it->end(), [now](qint64 at) { return at > now - kQuietMs; }) > kTrustedFailures)
            return {};
    return identity;
}

// A regular's failure, kept against its names, adapter and address.
void noteRegularFailure(const QByteArray& identity, qint64 at) {
    auto& failures = state().regularFailures;
    auto& mine = failures[identity];
    mine.push_back(at);
    while (mine.size() > static_cast<size_t>(kTrustedFailures) + 1) mine.pop_front();
    // No more kept than the regulars that failed lately.
    if (failures.size() > regulars::kMostKept)
        failures.removeIf([at](const auto& e) { return e.value().back() <= at - kQuietMs; });
}

// What a look-up said: counted against the café's share it drew on, against
// its address's pace (a regular's too, so that the address's other look-ups
// are slowed by it), against its connection, or for a regular ahead of the
// pace (`identity`) against its names, adapter and address and its
// address's regulars, and told to the alarm (`workstation`: the names,
// adapter and address of a regular at its address, however its look-up was
// made, whose failure its success may spare; of any workstation for a
// success while a failure waits for one).
void countOutcome(const QPointer<QTcpSocket>& socket, const QString& address, qint64 at, const Outcome& o,
                  const QByteArray& identity, const QByteArray& workstation) {
    if (!o.noted) return;
    State& s = state();
    peerOf(address, at).pace.answered(at, o.failed);
    if (!o.failed) {
        if (!workstation.isEmpty()) lookupalarm::succeeded(at, workstation);
        return;
    }
    ++s.failedInAll;
    if (!identity.isEmpty()) {
        s.regularsShare.spend(at);
        peerOf(address, at).regulars.spend(at);
        noteRegularFailure(identity, at);
    } else if (s.othersShare.spend(at); socket && socket->state() == QAbstractSocket::ConnectedState) {
        auto& failures = connOf(socket, address).failures;
        failures.insert(std::upper_bound(failures.begin(), failures.end(), at), at);
        while (failures.front() <= failures.back() - kQuietMs) failures.pop_front();
    }
    lookupalarm::failed(at, address, workstation);
}

// The look-up being made, while it is: what its check says is counted when
// it ends, however it ends.
class Deciding {
public:
    Deciding(const clsWorkstation& w, QString address, qint64 at, QByteArray identity)
        : w_(w), socket_(w.Cnx.data()), address_(std::move(address)), at_(at), identity_(std::move(identity)) {
        state().deciding.push_back(&outcome_);
    }
    ~Deciding() {
        std::erase(state().deciding, &outcome_);
        // Whose a failure is, and a success while a failure waits for one.
        QByteArray workstation;
        if (outcome_.noted && (outcome_.failed || lookupalarm::awaitsSuccess())) {
            workstation = identity_.isEmpty() ? regulars::identityOf(w_) : identity_;
            if (outcome_.failed && identity_.isEmpty() && !isRegular(workstation)) workstation.clear();
        }
        countOutcome(socket_, address_, at_, outcome_, identity_, workstation);
    }
    Deciding(const Deciding&) = delete;
    Deciding& operator=(const Deciding&) = delete;

private:
    const clsWorkstation& w_;  // outlives it: the decision's own record
    QPointer<QTcpSocket> socket_;
    QString address_;
    qint64 at_;
    QByteArray identity_;
    Outcome outcome_;
};

// Makes the look-up now, inside the message that asked for it: a failure is
// that message's.
void decideNow(clsWorkstation& w, const QString& address, const Decide& decide, qint64 now, const QByteArray& identity) {
    const Deciding deciding(w, address, now, identity);
    decide(w, false);
}

// Makes a look-up whose turn came, as its connection's input is handled: its
// lines count against the connection, and a failure disables the
// workstation and is shown as a failed message's. Nothing when the
// connection has gone.
void decideLater(QTcpSocket* socket, const QString& address, const Decide& decide, qint64 at,
                 const QByteArray& identity) {
    const std::shared_ptr<clsWorkstation> record = recordOf(socket);
    if (!record || !socket || socket->state() != QAbstractSocket::ConnectedState) return;
    const Deciding deciding(*record, address, at, identity);
    const logbudget::Scope source(connectionlog::sourceOf(*record));
    if (!guardLog(kProcText, [&] {
            decide(*record, true);
            return true;
        }))
        trafficboxes::post(44, kProcText, {}, trafficboxes::ownerOf(*record));
}

// The address's next look-up is due `delay` after `at`.
void schedule(Peer& p, qint64 at, qint64 delay) {
    p.turn = Peer::Turn::Due;
    p.at = at + delay;
    state().due.insert({p.at, ++state().scheduled, &p});
}

// Closes the connection for the look-ups it left waiting; the answers
// already made go out first, as far as the system takes them.
void closeConn(QTcpSocket* socket, const QString& why) {
    dropConn(socket);
    socket->flush();
    linkoutput::closeFor(socket, why);
}

// The connection holding the most look-ups among those `p` counts (all
// when null).
QTcpSocket* holdingMost(const Peer* p) {
    QTcpSocket* most = nullptr;
    size_t held = 0;
    for (auto it = state().conns.constBegin(); it != state().conns.constEnd(); ++it)
        if ((!p || it->peer == p) && it->waiting.size() > held) {
            held = it->waiting.size();
            most = it.key();
        }
    return most;
}

// Puts the connection in its address's turns, behind those in turn.
void putInTurn(Peer& p, Conn& c, QTcpSocket* socket, qint64 now) {
    c.inTurn = true;
    c.turn.many = c.waiting.size() > static_cast<size_t>(kLightConnection);
    c.turn.failed = static_cast<int>(
        std::count_if(c.failures.begin(), c.failures.end(), [now](qint64 at) { return at > now - kQuietMs; }));
    c.turn.order = ++p.turnsGiven;
    p.byRank.insert({c.turn.many, c.turn.failed, c.turn.order, socket});
    p.byAge.insert({c.turn.order, socket});
}

// Keeps the look-up with its connection, unless the connection asks for more
// than it may have waiting: then it is closed.
bool keep(QTcpSocket* socket, Conn& c, Decide decide) {
    if (c.waiting.size() >= static_cast<size_t>(kMostWaitingPerConnection)) {
        closeConn(socket, QStringLiteral(" asked for more than %1 card or member look-ups while its look-ups waited; "
                                         "connection closed")
                              .arg(kMostWaitingPerConnection));
        return false;
    }
    c.waiting.push_back(std::move(decide));
    ++state().waitingInCafe;
    return true;
}

// Past what an address (`p`), or the café, may have waiting, the connection
// that holds the most goes: never one that waits for its answers.
void boundWaiting(const Peer* p) {
    if (p && p->waiting > kMostWaitingPerAddress)
        if (QTcpSocket* most = holdingMost(p))
            closeConn(most, QStringLiteral(" held the most card or member look-ups of its address, past the %1 its "
                                           "connections may have waiting; connection closed")
                                .arg(kMostWaitingPerAddress));
    if (state().waitingInCafe > kMostWaitingInCafe)
        if (QTcpSocket* most = holdingMost(nullptr))
            closeConn(most, QStringLiteral(" held the most card or member look-ups, past the %1 the workstations may "
                                           "have waiting; connection closed")
                                .arg(kMostWaitingInCafe));
}

// The connection's look-ups wait in its address's turns.
void waitInTurn(QTcpSocket* socket, Conn& c, Peer& p, qint64 now) {
    c.peer = &p;
    if (!c.inTurn) {
        putInTurn(p, c, socket, now);
    } else if (!c.turn.many && c.waiting.size() > static_cast<size_t>(kLightConnection)) {
        // It holds many now: it waits behind those that hold few.
        p.byRank.erase({false, c.turn.failed, c.turn.order, socket});
        c.turn.many = true;
        p.byRank.insert({true, c.turn.failed, c.turn.order, socket});
    }
    if (p.turn == Peer::Turn::None) schedule(p, now, p.pace.delay(now));
}

void enqueue(QTcpSocket* socket, const QString& address, Peer& p, Decide decide, qint64 now) {
    Conn& c = connOf(socket, address);
    if (!keep(socket, c, std::move(decide))) return;
    ++p.waiting;
    waitInTurn(socket, c, p, now);
    lookupalarm::waited(now);
    boundWaiting(&p);
    arm(now);
}

// Makes the next look-up of the address's next connection in turn, as of
// `at`, and schedules the one after.
void answerNext(Peer& p, qint64 at) {
    State& s = state();
    p.turn = Peer::Turn::Running;
    QTcpSocket* socket = nullptr;
    QString address;
    Decide decide;
    while (!decide) {
        if (p.byRank.empty()) break;
        QTcpSocket* const oldest = p.byAge.begin()->second;
        socket = p.passedOver >= kPassedOver ? oldest : std::get<3>(*p.byRank.begin());
        p.passedOver = socket == oldest ? 0 : p.passedOver + 1;
        const auto it = s.conns.find(socket);
        if (it == s.conns.end()) {
            // Never left behind by its connection (dropConn takes it out).
            std::erase_if(p.byRank, [socket](const ByRank& k) { return std::get<3>(k) == socket; });
            std::erase_if(p.byAge, [socket](const auto& k) { return k.second == socket; });
            continue;
        }
        Conn& c = it.value();
        leaveTurn(p, c, socket);
        if (c.waiting.empty()) continue;
        decide = std::move(c.waiting.front());
        c.waiting.pop_front();
        --p.waiting;
        --s.waitingInCafe;
        address = c.address;
        if (c.waiting.empty()) c.peer = nullptr;
        else putInTurn(p, c, socket, at);
    }
    if (decide) decideLater(socket, address, decide, at, {});
    p.turn = Peer::Turn::None;
    if (p.waiting > 0) schedule(p, at, p.pace.delay(at));
}

void pump(qint64 now) {
    State& s = state();
    for (;;) {
        while (!s.due.empty() && std::get<0>(*s.due.begin()) <= now) {
            const auto [at, order, p] = *s.due.begin();
            s.due.erase(s.due.begin());
            if (p->waiting == 0) {
                p->turn = Peer::Turn::None;
                continue;
            }
            p->turn = Peer::Turn::Ready;
            p->at = at;
            p->rank = rank(*p, at);
            p->order = ++s.turns;
            s.ready.insert({p->rank, p->order, p});
            s.readyByAge.insert({p->order, p});
        }
        if (s.ready.empty()) break;
        // Every other turn goes to the address that has waited longest, so
        // that one ranked last (a slowed address, and a workstation that
        // shares it) is answered however many rank above it.
        Peer* p = s.oldestNext ? s.readyByAge.begin()->second : std::get<2>(*s.ready.begin());
        const qint64 turnAt = std::max(p->at, s.othersShare.turnAt(now));
        if (turnAt > now) break;
        s.ready.erase({p->rank, p->order, p});
        s.readyByAge.erase({p->order, p});
        s.oldestNext = !s.oldestNext;
        if (p->waiting == 0) {
            p->turn = Peer::Turn::None;
            continue;
        }
        answerNext(*p, turnAt);
    }
    lookupalarm::tick(now, s.waitingInCafe > 0);
    arm(now);
}

// Sets the timer for the next thing due: a look-up's turn, the café's, the
// alarm's refresh.
void arm(qint64 now) {
    State& s = state();
    qint64 next = kNever;
    if (const qint64 alarm = lookupalarm::dueAt(); alarm >= 0) next = alarm;
    if (!s.due.empty()) next = std::min(next, std::get<0>(*s.due.begin()));
    if (!s.ready.empty())
        next = std::min(next, std::max(std::get<2>(*s.ready.begin())->at, s.othersShare.turnAt(now)));
    if (next == kNever) {
        if (s.timer) s.timer->stop();
        return;
    }
    const qint64 at = now + std::clamp<qint64>(next - now, 0, kWindowMs);
    if (s.timer && s.timer->isActive() && s.timerDueAt == at) return;
    if (!s.timer) {
        s.timer = new QTimer;
        s.timer->setSingleShot(true);
        QObject::connect(s.timer, &QTimer::timeout, [] { releaseDue(); });
    }
    s.timerDueAt = at;
    s.timer->start(static_cast<int>(at - now));
}

}  // namespace

void ask(clsWorkstation& w, Decide decide) {
    if (!w.Cnx || w.Cnx->state() != QAbstractSocket::ConnectedState) return;
    QTcpSocket* socket = w.Cnx.data();
    State& s = state();
    const qint64 now = linkoutput::steadyNowMs();
    // Behind what the connection has waiting, in its order.
    if (const auto it = s.conns.find(socket); it != s.conns.end() && !it->waiting.empty())
        return enqueue(socket, it->address, *it->peer, std::move(decide), now);
    const QString address = connectionlog::addressOf(w);
    Peer& p = peerOf(address, now);
    // A regular goes ahead of its address's pace while the regulars' share
    // and its address's regulars have a failure for it; else it is any
    // other look-up.
    if (const QByteArray regular = trustedRegular(w, now);
        !regular.isEmpty() && regularsTurnAt(now) <= now && p.regulars.turnAt(now) <= now) {
        decideNow(w, address, decide, now, regular);
        return arm(now);
    }
    if (p.waiting > 0 || p.turn != Peer::Turn::None || p.pace.delay(now) > 0 ||
        s.othersShare.turnAt(now) > now)
        return enqueue(socket, address, p, std::move(decide), now);
    decideNow(w, address, decide, now, {});
    arm(now);
}

void noteOutcome(bool failed) {
    State& s = state();
    if (s.deciding.empty()) return;
    s.deciding.back()->noted = true;
    s.deciding.back()->failed = failed;
}

void releaseDue() { pump(linkoutput::steadyNowMs()); }

int addressesCounted() { return static_cast<int>(state().peers.size()); }

int waiting() { return state().waitingInCafe; }

int failedInAll() { return state().failedInAll; }

qint64 timerDueAt() {
    const State& s = state();
    return s.timer && s.timer->isActive() ? s.timerDueAt : -1;
}

void reset() {
    State& s = state();
    delete s.timer.data();
    s = State{};
    lookupalarm::reset();
    regulars::forget();
}
}  // namespace lookupthrottle
