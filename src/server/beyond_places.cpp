// Connections that come while every place is held by a named connection.
// A workstation whose link broke without a close connects again while its
// dead connection still holds its place (nothing tells the server the link
// is gone until that connection falls silent past the liveness limit): such
// a newcomer was once closed at once, unanswered and unlogged, so a full café
// kept a workstation out for as long as its old connection lasted, and
// longer when the workstation waited between its attempts. Now it is held
// beyond the places, unanswered (nothing is pushed to it, no record is
// made), until it names itself with its adapter. One from the address of a
// connection that holds a place waits apart from the room the others share,
// as many from an address as the places its connections hold: named as the
// workstation of such a connection, it takes that place once that
// connection has been silent past the liveness limit, or as soon as it
// goes. So however many come back at once (a switch restarted at a full
// café), none is dropped for want of room, where the room's four once held
// the first of them and closed every other; and a peer gains no room by
// naming workstations, as what waits apart is bounded by the places its
// own address holds. From another address a workstation waits in the room
// for the liveness check. A silence shorter than the liveness limit proves
// nothing: a live workstation owes no report sooner. A newcomer that names
// no such workstation, names none in kNamingGraceMs, or waits past the
// liveness limit while that connection still reports (a live workstation,
// whose name it claims) is let go with a line; so is one that finds no
// room beyond the places. A place that frees goes to a workstation named
// with its adapter first, and one that holds no place takes the place of a
// connection that has not named itself at once; one named as a workstation
// whose connection holds a place from its address waits for that place and
// takes no other.
#include "server/workstation_server.h"

#include "core/adapter_address.h"
#include "core/clock.h"
#include "core/logger.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "platform/accept_waiting.h"
#include "platform/peer_gone.h"
#include "server/connection_log.h"
#include "server/places_held.h"
#include "server/protocol.h"

#include <algorithm>
#include <tuple>

namespace {
const QString kProc = QStringLiteral("frmMain.wskServ_ConnectionRequest: ");

// Whether the held bytes hold a complete "ComputerName", and the adapter it
// names (empty when it names none).
bool namedAdapter(const QByteArray& bytes, QString* adapter) {
    QByteArray rest = bytes;
    protocol::Frame frame;
    bool named = false;
    while (protocol::takeFrame(rest, frame)) {
        if (frame.tag != QByteArrayView(protocol::in::ComputerName)) continue;
        const QString mac = protocol::splitFields(protocol::fromWire(frame.payload)).value(3);
        *adapter = adapteraddress::canonical(mac);
        named = true;
    }
    return named;
}

// The connection holding a place for the workstation of that adapter.
std::shared_ptr<clsWorkstation> placeOf(const QString& adapter) {
    if (adapter.isEmpty()) return nullptr;
    for (const auto& e : colWorkstations)
        if (e.item->ComputerMacAddress == adapter) return e.item;
    return nullptr;
}
}  // namespace

bool WorkstationServer::holdsBeyondPlaces(quint16 peerPort) const {
    return std::any_of(beyond_.begin(), beyond_.end(),
                       [peerPort](const auto& b) { return b->socket && b->socket->peerPort() == peerPort; });
}

std::optional<qint64> WorkstationServer::heldApartFor(const clsWorkstation& w) const {
    if (w.ComputerMacAddress.isEmpty()) return std::nullopt;
    for (const auto& b : beyond_)
        if (b->socket && b->namedAt >= 0 && b->peer == w.PeerAddress &&
            b->mac == w.ComputerMacAddress)
            return b->namedAt;
    return std::nullopt;
}

WorkstationServer::Beyond* WorkstationServer::heldOf(const QTcpSocket* socket) const {
    if (!socket) return nullptr;
    const auto it = std::find_if(beyond_.begin(), beyond_.end(), [socket](const auto& b) { return b->socket == socket; });
    return it == beyond_.end() ? nullptr : it->get();
}

int WorkstationServer::heldInTheRoom() const {
    return static_cast<int>(std::count_if(beyond_.begin(), beyond_.end(), [](const auto& b) { return !b->apart; }));
}

// Whether a newcomer from `peer` waits apart: its address holds a place, and
// fewer of its connections wait apart than it holds places (once those
// whose peer has gone are let go). The first of them keeps its turn: a
// newer one from that address goes to the room, so that connections of one
// address that come over and over push out none already waiting.
bool WorkstationServer::apartFor(const QString& peer) {
    const qsizetype places = places::heldFrom(peer);
    if (places == 0) return false;
    const auto waiting = [&] {
        std::vector<QPointer<QTcpSocket>> apart;
        for (const auto& b : beyond_)
            if (b->apart && b->peer == peer && b->socket) apart.push_back(b->socket);
        return apart;
    };
    if (qsizetype(waiting().size()) < places) return true;
    letGoThoseGone(waiting());
    return qsizetype(waiting().size()) < places;
}

// Those whose peer has gone (a close or a reset the program has not
// handled yet) are let go without a line: nothing was refused.
void WorkstationServer::letGoThoseGone(const std::vector<QPointer<QTcpSocket>>& held) {
    QList<qintptr> descriptors;
    for (const auto& socket : held)
        if (socket) descriptors << socket->socketDescriptor();
    const QSet<qintptr> gone = platform::peersGone(descriptors);
    for (const auto& socket : held)
        if (Beyond* b = heldOf(socket); b && gone.contains(socket->socketDescriptor())) letGo(b, {});
}

void WorkstationServer::holdBeyond(qintptr descriptor, const QString& peer) {
    const logbudget::Scope logSource(logbudget::Source{peer, false});
    const qint64 now = appclock::monotonicMs();
    const bool apart = apartFor(peer);
    if (!apart && heldInTheRoom() >= kBeyondPlaces) {
        // One named as a workstation whose connection is of another address
        // gives way first, the oldest: it can take no place before the
        // liveness check drops that connection, and a peer claiming live
        // workstations' names must hold no room a workstation back from a
        // broken link needs. Else one that has not named itself, once it has
        // had its time, or at once when its address connects at least as
        // often as the newcomer's (a peer connecting over and over keeps no
        // workstation out, and its connections go round the room held for
        // them); of several, the one whose address connects most, then the
        // oldest. One named as its workstation from that workstation's
        // address never gives way.
        // Counts compared as of one instant: the newcomer's, taken as it
        // came, once stood above its own address's a moment later, and a
        // flood from a workstation's address then kept the room against the
        // workstation's new connection.
        const double pace = connectPace_.of(QHostAddress(peer), now);
        Beyond* chosen = nullptr;
        double chosenPace = 0;
        for (const auto& b : beyond_) {
            if (b->apart || b->namedAt < 0) continue;
            const auto holder = placeOf(b->mac);
            if (holder && holder->PeerAddress == b->peer) continue;
            chosen = b.get();
            break;
        }
        for (const auto& b : beyond_) {
            if (chosen && chosen->namedAt >= 0) break;
            if (b->apart || b->namedAt >= 0) continue;
            const double held = connectPace_.of(QHostAddress(b->peer), now);
            if (now - b->since < kNamingGraceMs && held < pace) continue;
            if (!chosen || held > chosenPace) {
                chosen = b.get();
                chosenPace = held;
            }
        }
        if (!chosen) {
            modGlobalFunctions::subWriteLog(kProc + QStringLiteral("a connection from %1 refused: every place is held "
                                                                   "by a named workstation, and %2 connections are "
                                                                   "held beyond them")
                                                        .arg(peer)
                                                        .arg(kBeyondPlaces));
            platform::closeConnection(descriptor);
            return;
        }
        letGo(chosen, chosen->namedAt >= 0 ? QStringLiteral("gave way to a newer connection: the workstation it named "
                                                             "is connected from another address")
                                           : QStringLiteral("gave way to a newer connection before naming itself"));
    }
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        platform::closeConnection(descriptor);
        return;
    }
    socket->setProperty(kPeerProperty, peer);
    socket->setReadBufferSize(kBeyondBytes);
    auto held = std::make_unique<Beyond>();
    held->socket = socket;
    held->peer = peer;
    held->since = now;
    held->apart = apart;
    beyond_.push_back(std::move(held));
    const QPointer<QTcpSocket> guarded(socket);
    const auto read = [this, guarded] {
        if (Beyond* b = heldOf(guarded)) readBeyond(b);
    };
    // A peer that goes is let go without a line: nothing was refused.
    const auto gone = [this, guarded] {
        if (Beyond* b = heldOf(guarded)) letGo(b, {});
    };
    connect(socket, &QTcpSocket::readyRead, this, read, Qt::QueuedConnection);
    connect(socket, &QTcpSocket::disconnected, this, gone, Qt::QueuedConnection);
    connect(socket, &QTcpSocket::errorOccurred, this, gone, Qt::QueuedConnection);
    if (socket->bytesAvailable() > 0) QMetaObject::invokeMethod(this, read, Qt::QueuedConnection);
}

void WorkstationServer::readBeyond(Beyond* held) {
    held->bytes += held->socket->readAll();
    if (held->bytes.size() > kBeyondBytes) {
        const logbudget::Scope logSource(logbudget::Source{held->peer, false});
        return letGo(held, QStringLiteral("sent more than %1 KiB %2")
                               .arg(kBeyondBytes / 1024)
                               .arg(held->namedAt < 0 ? QStringLiteral("without naming itself")
                                                      : QStringLiteral("while it waited for a place")));
    }
    if (held->namedAt >= 0 || !namedAdapter(held->bytes, &held->mac)) return;
    held->namedAt = appclock::monotonicMs();
    // The same workstation's earlier connection from this address (a link
    // that broke again, an attempt given up) gives way, and its turn apart
    // with it: one waits for a place.
    std::vector<Beyond*> earlier;
    for (const auto& b : beyond_)
        if (b.get() != held && b->namedAt >= 0 && b->peer == held->peer && !held->mac.isEmpty() &&
            b->mac == held->mac)
            earlier.push_back(b.get());
    for (Beyond* b : earlier) {
        held->apart = held->apart || b->apart;
        const logbudget::Scope logSource(logbudget::Source{held->peer, true});
        letGo(b, QStringLiteral("gave way to its workstation's newer connection"));
    }
    judgeBeyond();
}

void WorkstationServer::judgeBeyondSoon() {
    if (judgeQueued_) return;
    judgeQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        judgeQueued_ = false;
        if (!beyond_.empty()) judgeBeyond();
    }, Qt::QueuedConnection);
}

void WorkstationServer::letGo(Beyond* held, const QString& why) {
    if (!why.isEmpty())
        modGlobalFunctions::subWriteLog(kProc + QStringLiteral("a connection from %1 held beyond the places %2; "
                                                               "connection closed")
                                                    .arg(held->peer, why));
    const auto it = std::find_if(beyond_.begin(), beyond_.end(), [held](const auto& b) { return b.get() == held; });
    if (it == beyond_.end()) return;
    const std::unique_ptr<Beyond> gone = std::move(*it);
    beyond_.erase(it);
    if (gone->socket) {
        gone->socket->disconnect(this);
        gone->socket->abort();
        gone->socket->deleteLater();
    }
}

void WorkstationServer::admitBeyond(Beyond* held) {
    const auto it = std::find_if(beyond_.begin(), beyond_.end(), [held](const auto& b) { return b.get() == held; });
    if (it == beyond_.end()) return;
    const std::unique_ptr<Beyond> admitted = std::move(*it);
    beyond_.erase(it);
    QTcpSocket* socket = admitted->socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        if (socket) socket->deleteLater();
        return;
    }
    socket->disconnect(this);
    acceptOne(socket, admitted->bytes + socket->readAll());
}

bool WorkstationServer::namelessPlaceHeld() const {
    return std::any_of(colWorkstations.begin(), colWorkstations.end(),
                       [](const auto& e) { return !connectionlog::namedItself(*e.item); });
}

void WorkstationServer::judgeBeyond() {
    // A place that frees goes to a workstation first: to one named with its
    // adapter that holds no place (it has no other way in), then to one
    // named without an adapter, then to those that have not named
    // themselves; within each, the first named, or held. One whose
    // workstation's connection holds a place from its address takes none
    // but that one (below). A peer's nameless connection held first once
    // took the place a workstation's reset link left, and the workstation
    // waited its 5 s to name itself. Admitting one, or closing the
    // connection whose place it takes, lets events run: each is looked for
    // again.
    struct Turn {
        int rank;
        qint64 at;
        QPointer<QTcpSocket> socket;
    };
    std::vector<Turn> order;
    order.reserve(beyond_.size());
    for (const auto& b : beyond_) {
        const int rank = b->namedAt < 0 ? 3 : b->mac.isEmpty() ? 2 : placeOf(b->mac) ? 1 : 0;
        order.push_back({rank, b->namedAt < 0 ? b->since : b->namedAt, b->socket});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Turn& a, const Turn& b) { return std::tie(a.rank, a.at) < std::tie(b.rank, b.at); });
    for (const Turn& turn : order) {
        const QPointer<QTcpSocket>& socket = turn.socket;
        Beyond* held = heldOf(socket);
        if (!held) continue;
        const qint64 now = appclock::monotonicMs();
        const logbudget::Scope logSource(logbudget::Source{held->peer, held->namedAt >= 0});
        // Named as a workstation whose connection holds a place from its
        // own address, it waits for that place and takes no other, free or
        // freed: a place freed by a workstation that closed its connection
        // between sessions once went to it, and that workstation, back a
        // moment later, was turned away. From another address the adapter
        // proves nothing: a peer that copied it there once kept the
        // workstation from every free and freed place while it reported.
        const std::shared_ptr<clsWorkstation> holder = held->namedAt < 0 ? nullptr : placeOf(held->mac);
        if ((!holder || holder->PeerAddress != held->peer) && places::anyFree()) {
            admitBeyond(held);
            continue;
        }
        if (held->namedAt < 0) {
            if (now - held->since >= kNamingGraceMs)
                letGo(held, QStringLiteral("did not name itself within %1 s").arg(kNamingGraceMs / 1000));
            continue;
        }
        if (!holder) {
            // A place held by a connection that has not named itself is no
            // workstation's yet: it gives way at once to a workstation named
            // with its adapter (one named without gives it the time a
            // newcomer would, or takes it at once when its address connects
            // more often), and this one waits for it meanwhile. Where a
            // flood's connection had just taken the place a workstation's
            // broken link left, the workstation was once let go as soon as
            // it named itself, its line saying that every place was held by
            // a named workstation.
            if (namelessPlaceHeld()) {
                freeNamelessPlace(held->mac.isEmpty() ? std::optional<QHostAddress>(QHostAddress(held->peer))
                                                      : std::nullopt);
                if (Beyond* again = heldOf(socket); again && places::anyFree()) admitBeyond(again);
                continue;
            }
            letGo(held, QStringLiteral("named %1, and every place is held by a named workstation")
                            .arg(held->mac.isEmpty() ? QStringLiteral("no adapter")
                                                     : QStringLiteral("adapter ") + held->mac));
            continue;
        }
        // Past the liveness limit only: a live workstation owes a state
        // report no sooner (one every 10 s is an ordinary pace), and a peer
        // behind its address (a router, the same computer) that copied its
        // names and adapter once took its place and its session after 5 s
        // without one. The tick hands the place over just before its
        // liveness check would drop that connection, so that the place goes
        // to the workstation back from the broken link, not to another held.
        const qint64 silent = now - holder->LastStateUpdateMs;
        const bool dead = silentPastLiveness(*holder, now);
        if (holder->PeerAddress == held->peer && dead) {
            modGlobalFunctions::subWriteLog(kProc + connectionlog::named(*holder) +
                                            QStringLiteral(", silent for %1 s, gives its place to the same "
                                                           "workstation's new connection; connection closed")
                                                .arg(silent / 1000));
            wskServ_Close(indexOf(*holder));
            if (Beyond* again = heldOf(socket); again && places::anyFree()) admitBeyond(again);
            continue;
        }
        // Let go once it has waited past the liveness limit, as the liveness
        // check drops a connection: one that named itself as that
        // connection's last report was read (the same millisecond) was once
        // let go in the tick before that connection counted as silent.
        if (!dead && now - held->namedAt > livenessLimitMs())
            letGo(held, QStringLiteral("named the workstation of %1, which still reports")
                            .arg(connectionlog::named(*holder)));
    }
}
