#include "server/lookup_throttle.h"

#include "core/app_error.h"
#include "core/ip_helper.h"
#include "core/logger.h"
#include "core/resources.h"
#include "core/statusbar.h"
#include "core/workstation.h"
#include "server/connection_log.h"
#include "server/link_send.h"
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
    window_.push_back(now);
    last_.push_back(now);
    if (last_.size() > static_cast<size_t>(kTrustedFailures) + 1) last_.pop_front();
    lastFailure_ = now;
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
const QString kNoticeKey = QStringLiteral("LOOKUP_GUESSES");
// The notice's figures are brought up to date this often while it shows.
constexpr qint64 kNoticeRefreshMs = 10000;
const QString kProcText = QStringLiteral("frmMain.wskServ_DataArrivalError");

struct Peer;

// One connection: its look-ups waiting, in their order, and its last
// failures (whether it is still trusted).
struct Conn {
    QString address;
    Peer* peer = nullptr;  // the pace its look-ups wait for, while any waits
    std::deque<Decide> waiting;
    std::deque<qint64> failures;
    bool inTurn = false;
    bool light = false;  // in turn among those that hold few
};

// One address (or the addresses not counted apart).
struct Peer {
    QString address;
    Pace pace;
    // Connections with look-ups waiting, next first: those that hold few
    // (a workstation waiting for its answer) before those that hold many.
    std::deque<QTcpSocket*> light, heavy;
    qsizetype waiting = 0;
    enum class Turn { None, Due, Ready, Running } turn = Turn::None;
    qint64 at = 0;  // due at (Due), ready since (Ready)
    int rank = 0;       // while Ready
    quint64 order = 0;  // while Ready: when its turn came, among all
};

// Stands for the addresses not counted apart (the table full of addresses
// that still count failures): they share one pace.
const QString kOthers = QStringLiteral("other addresses");

Peer named(const QString& address) {
    Peer p;
    p.address = address;
    return p;
}

// The café's failures but the trusted ones: a bucket of kCafeFreeFailures,
// filled one failure every kCafeStepMs; counted in milliseconds of filling.
class Bucket {
public:
    // When the next failure may be spent, as of `now`.
    qint64 turnAt(qint64 now) {
        fill(now);
        return fill_ >= kCafeStepMs ? now : at_ + (kCafeStepMs - fill_);
    }
    // A failure at `at` (one trusted may take it below empty).
    void spend(qint64 at) {
        fill(at);
        fill_ -= kCafeStepMs;
    }

private:
    void fill(qint64 now) {
        if (at_ == kLongAgo) at_ = now;
        if (now <= at_) return;
        fill_ = std::min(fill_ + (now - at_), kCafeFreeFailures * kCafeStepMs);
        at_ = now;
    }
    qint64 fill_ = kCafeFreeFailures * kCafeStepMs;
    qint64 at_ = kLongAgo;
};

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
    Peer others = named(kOthers);
    qint64 fullUntil = kLongAgo;  // no room made before then
    QHash<QTcpSocket*, Conn> conns;
    std::set<std::pair<qint64, Peer*>> due;  // each address's next look-up
    // Due, waiting for the café's turn: by rank, and by how long they waited.
    std::set<Ready> ready;
    std::set<std::pair<quint64, Peer*>> readyByAge;
    quint64 turns = 0;
    bool oldestNext = false;  // the café's turns go by rank and by age in turn
    int waitingInCafe = 0;
    Bucket cafe;
    std::deque<qint64> trustedFailures;                // within kWindowMs
    std::deque<std::pair<qint64, QString>> failures;  // within kWindowMs, for the operator
    std::vector<Outcome*> deciding;                    // innermost last
    // The operator.
    qint64 alarmAt = kLongAgo;  // a look-up last had to wait, or the café last failed many
    bool told = false;
    qint64 noticeDueAt = 0;
    qint64 lineDueAt = 0;
    QPointer<QTimer> timer;
};
State& state() {
    static State s;
    return s;
}

void arm(qint64 now);

bool forgettable(const Peer& p, qint64 now) {
    return p.waiting == 0 && p.turn == Peer::Turn::None && p.pace.holdsNothing(now);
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

// Forgets what a connection has waiting (it closed, or is closed): nothing
// of it is looked up. Its turn goes with it: a socket made later at the same
// place in memory would otherwise find it and take two turns a round.
void dropConn(QTcpSocket* socket) {
    State& s = state();
    const auto it = s.conns.find(socket);
    if (it == s.conns.end()) return;
    if (Peer* p = it->peer) {
        p->waiting -= static_cast<qsizetype>(it->waiting.size());
        std::erase(p->light, socket);
        std::erase(p->heavy, socket);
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

// Whether the connection's look-up is made at once whatever the attack: a
// workstation named long enough whose connection has failed little.
bool trusted(const clsWorkstation& w, QTcpSocket* socket, qint64 now) {
    if (w.NamedAtMs < 0 || now - w.NamedAtMs < kTrustAfterMs) return false;
    State& s = state();
    while (!s.trustedFailures.empty() && s.trustedFailures.front() <= now - kWindowMs) s.trustedFailures.pop_front();
    if (static_cast<int>(s.trustedFailures.size()) >= kTrustedFailuresPerMinute) return false;
    const auto it = s.conns.constFind(socket);
    if (it == s.conns.constEnd()) return true;
    return std::count_if(it->failures.begin(), it->failures.end(), [now](qint64 at) { return at > now - kQuietMs; }) <=
           kTrustedFailures;
}

// The failures of the last minute: how many, from how many addresses, and
// the addresses that failed most, most first.
struct Figures {
    int failed = 0;
    std::vector<std::pair<int, QString>> most;
};
void forgetOldFailures(qint64 now) {
    State& s = state();
    while (!s.failures.empty() && s.failures.front().first <= now - kWindowMs) s.failures.pop_front();
}

Figures lastMinute(qint64 now) {
    State& s = state();
    forgetOldFailures(now);
    QHash<QString, int> by;
    for (const auto& f : s.failures) ++by[f.second];
    Figures fig;
    fig.failed = static_cast<int>(s.failures.size());
    for (auto it = by.constBegin(); it != by.constEnd(); ++it) fig.most.emplace_back(it.value(), it.key());
    std::sort(fig.most.begin(), fig.most.end(),
              [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
    return fig;
}

void showNotice(qint64 now) {
    const Figures fig = lastMinute(now);
    const QString text = modFunctions::funLoadResString(10369) +
                         modFunctions::funLoadResString(11047, QString::number(fig.failed),
                                                        QString::number(fig.most.size()),
                                                        fig.most.empty() ? QStringLiteral("-") : fig.most.front().second);
    if (auto notice = colStatusBarMessages.item(kNoticeKey)) {
        notice->Text = text;
    } else {
        auto made = std::make_shared<clsStatusBarMessage>();
        made->Text = text;
        made->ImageIndex = 3;
        made->StaysInView = true;
        modFunctions::funStatusBarMessageAdd(std::move(made), kNoticeKey);
    }
    state().noticeDueAt = now + kNoticeRefreshMs;
}

// A look-up had to wait, or the café failed many in a minute: the operator
// is told at once, and the log half a minute on (so that its line counts
// what the flood sent by then).
void alarm(qint64 now) {
    State& s = state();
    s.alarmAt = now;
    if (s.told) return;
    s.told = true;
    showNotice(now);
    s.lineDueAt = now + kWindowMs / 2;
}

void writeLine(qint64 now) {
    const Figures fig = lastMinute(now);
    if (fig.failed == 0) return;
    const size_t shown = std::min<size_t>(fig.most.size(), kNamedInLine);
    QStringList names;
    int rest = fig.failed;
    for (size_t i = 0; i < shown; ++i) {
        names << QStringLiteral("%1 (%2)").arg(fig.most[i].second).arg(fig.most[i].first);
        rest -= fig.most[i].first;
    }
    QString line = QStringLiteral("modFunctions.funCheckCardBalance: %1 card and member look-ups failed in the last minute "
                                  "from %2 addresses, most by %3")
                       .arg(fig.failed)
                       .arg(fig.most.size())
                       .arg(names.join(QStringLiteral(", ")));
    if (rest > 0) line += QStringLiteral(" and %1 by other addresses").arg(rest);
    line += QStringLiteral("; look-ups past %1 failures a minute from an address, or %2 in the café, wait their turn")
                .arg(kFreeFailures)
                .arg(kCafeFailuresPerMinute);
    const logbudget::Own own;
    modGlobalFunctions::subWriteLog(line);
}

// The operator's notice and line, while look-ups wait and for kQuietMs after.
void tellOperator(qint64 now) {
    State& s = state();
    if (!s.told) return;
    if (now - s.alarmAt >= kQuietMs) {
        s.told = false;
        s.noticeDueAt = s.lineDueAt = 0;
        modFunctions::subStatusBarMessageRemove(kNoticeKey);
        return;
    }
    if (s.lineDueAt != 0 && s.lineDueAt <= now) {
        writeLine(now);
        s.lineDueAt = now + kWindowMs;
    }
    if (s.noticeDueAt != 0 && s.noticeDueAt <= now) showNotice(now);
}

// What a look-up said, counted against its address, its connection and the
// café.
void account(QTcpSocket* socket, const QString& address, qint64 at, const Outcome& o, bool wasTrusted) {
    if (!o.noted) return;
    State& s = state();
    peerOf(address, at).pace.answered(at, o.failed);
    if (!o.failed) return;
    if (socket) {
        Conn& c = connOf(socket, address);
        c.failures.push_back(at);
        while (c.failures.size() > static_cast<size_t>(kTrustedFailures) + 1) c.failures.pop_front();
    }
    // A trusted failure draws on the trusted ones' share of the café's
    // failures, the others on the bucket.
    if (wasTrusted) s.trustedFailures.push_back(at);
    else s.cafe.spend(at);
    // Also while no notice reads them: a café whose look-ups never wait
    // would otherwise keep every failure of the run.
    forgetOldFailures(at);
    s.failures.emplace_back(at, address);
    // An attack paced under the café's bound waits for nothing, and is told
    // all the same.
    if (static_cast<int>(s.failures.size()) >= kAlarmFailuresPerMinute) alarm(at);
}

// The look-up being made, while it is: what its check says is counted
// against its address, its connection and the café when it ends, however it
// ends.
class Deciding {
public:
    Deciding(QTcpSocket* socket, QString address, qint64 at, bool trusted)
        : socket_(socket), address_(std::move(address)), at_(at), trusted_(trusted) {
        state().deciding.push_back(&outcome_);
    }
    ~Deciding() {
        std::erase(state().deciding, &outcome_);
        account(socket_, address_, at_, outcome_, trusted_);
    }
    Deciding(const Deciding&) = delete;
    Deciding& operator=(const Deciding&) = delete;

private:
    QTcpSocket* socket_;
    QString address_;
    qint64 at_;
    bool trusted_;
    Outcome outcome_;
};

// Makes the look-up now, inside the message that asked for it: a failure is
// that message's.
void decideNow(clsWorkstation& w, QTcpSocket* socket, const QString& address, const Decide& decide, qint64 now,
               bool wasTrusted) {
    const Deciding deciding(socket, address, now, wasTrusted);
    decide(w, false);
}

// Makes a look-up whose turn came, as its connection's input is handled: its
// lines count against the connection, and a failure disables the
// workstation and is shown as a failed message's. Nothing when the
// connection has gone.
void decideLater(QTcpSocket* socket, const QString& address, const Decide& decide, qint64 at) {
    std::shared_ptr<clsWorkstation> record;
    for (const auto& e : colWorkstations)
        if (e.item->Cnx == socket) record = e.item;
    if (!record || !socket || socket->state() != QAbstractSocket::ConnectedState) return;
    const Deciding deciding(socket, address, at, false);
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
    state().due.insert({p.at, &p});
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

// Puts the connection in its address's turns, among those that hold few
// when it does.
void putInTurn(Peer& p, Conn& c, QTcpSocket* socket) {
    c.inTurn = true;
    c.light = c.waiting.size() <= static_cast<size_t>(kLightConnection);
    (c.light ? p.light : p.heavy).push_back(socket);
}

void enqueue(QTcpSocket* socket, const QString& address, Peer& p, Decide decide, qint64 now) {
    State& s = state();
    Conn& c = connOf(socket, address);
    if (c.waiting.size() >= static_cast<size_t>(kMostWaitingPerConnection)) {
        closeConn(socket, QStringLiteral(" asked for more than %1 card or member look-ups while its look-ups waited; "
                                         "connection closed")
                              .arg(kMostWaitingPerConnection));
        return;
    }
    c.peer = &p;
    c.waiting.push_back(std::move(decide));
    ++p.waiting;
    ++s.waitingInCafe;
    if (!c.inTurn) {
        putInTurn(p, c, socket);
    } else if (c.light && c.waiting.size() > static_cast<size_t>(kLightConnection)) {
        // It holds many now: it waits behind those that hold few.
        std::erase(p.light, socket);
        c.light = false;
        p.heavy.push_back(socket);
    }
    if (p.turn == Peer::Turn::None) schedule(p, now, p.pace.delay(now));
    alarm(now);
    // Past what an address, or the café, may have waiting, the connection
    // that holds the most goes: never one that waits for its answers.
    if (p.waiting > kMostWaitingPerAddress)
        if (QTcpSocket* most = holdingMost(&p))
            closeConn(most, QStringLiteral(" held the most card or member look-ups of its address, past the %1 its "
                                           "connections may have waiting; connection closed")
                                .arg(kMostWaitingPerAddress));
    if (s.waitingInCafe > kMostWaitingInCafe)
        if (QTcpSocket* most = holdingMost(nullptr))
            closeConn(most, QStringLiteral(" held the most card or member look-ups, past the %1 the workstations may "
                                           "have waiting; connection closed")
                                .arg(kMostWaitingInCafe));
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
        std::deque<QTcpSocket*>& in = !p.light.empty() ? p.light : p.heavy;
        if (in.empty()) break;
        socket = in.front();
        in.pop_front();
        const auto it = s.conns.find(socket);
        if (it == s.conns.end()) continue;
        Conn& c = it.value();
        if (c.waiting.empty()) {
            c.inTurn = false;
            continue;
        }
        decide = std::move(c.waiting.front());
        c.waiting.pop_front();
        --p.waiting;
        --s.waitingInCafe;
        address = c.address;
        if (c.waiting.empty()) {
            c.inTurn = false;
            c.peer = nullptr;
        } else {
            putInTurn(p, c, socket);
        }
    }
    if (decide) decideLater(socket, address, decide, at);
    p.turn = Peer::Turn::None;
    if (p.waiting > 0) schedule(p, at, p.pace.delay(at));
}

void pump(qint64 now) {
    State& s = state();
    for (;;) {
        while (!s.due.empty() && s.due.begin()->first <= now) {
            const auto [at, p] = *s.due.begin();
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
        const qint64 turnAt = std::max(p->at, s.cafe.turnAt(now));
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
    tellOperator(now);
    arm(now);
}

void arm(qint64 now) {
    State& s = state();
    qint64 next = kNever;
    for (const qint64 at : {s.lineDueAt, s.noticeDueAt})
        if (at != 0) next = std::min(next, at);
    if (s.told) next = std::min(next, s.alarmAt + kQuietMs);
    if (!s.due.empty()) next = std::min(next, s.due.begin()->first);
    if (!s.ready.empty()) next = std::min(next, std::max(std::get<2>(*s.ready.begin())->at, s.cafe.turnAt(now)));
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

void ask(clsWorkstation& w, Decide decide) {
    if (!w.Cnx || w.Cnx->state() != QAbstractSocket::ConnectedState) return;
    QTcpSocket* socket = w.Cnx.data();
    State& s = state();
    const qint64 now = linkoutput::steadyNowMs();
    const QString address = addressOf(w);
    // Behind what the connection has waiting, in its order.
    if (const auto it = s.conns.find(socket); it != s.conns.end() && !it->waiting.empty())
        return enqueue(socket, it->address, *it->peer, std::move(decide), now);
    if (trusted(w, socket, now)) return decideNow(w, socket, address, decide, now, true);
    Peer& p = peerOf(address, now);
    if (p.waiting == 0 && p.turn == Peer::Turn::None && p.pace.delay(now) == 0 && s.cafe.turnAt(now) <= now)
        return decideNow(w, socket, address, decide, now, false);
    enqueue(socket, address, p, std::move(decide), now);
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

int failuresKept() { return static_cast<int>(state().failures.size()); }

void reset() {
    State& s = state();
    delete s.timer.data();
    s = State{};
}
}  // namespace lookupthrottle
