// The listener: admission limit, socket indexes, closes and errors, set-up
// failures and the failed push.
#include "server/listener_fixture.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/constants.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "server/lockdown.h"
#include "server/server_hooks.h"
#include "server/traffic_boxes.h"
#include "support/fake_remote_registry.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
QList<int> indexes() {
    QList<int> out;
    for (const auto& e : colWorkstations) out << WorkstationServer::indexOf(*e.item);
    return out;
}

// A peer that connects from a loopback address of its own over and over, as
// fast as it can, and holds each connection until the server closes it, or
// closes it at once; it says nothing. Runs in a thread of its own.
class ConnectFlood {
public:
    enum Kind { Holds, Closes };
    ConnectFlood(quint16 port, const char* from, Kind kind)
        : thread_([this, port, from, kind] { run(port, from, kind); }) {}
    ~ConnectFlood() {
        stop_ = true;
        thread_.join();
    }
    int connections() const { return made_; }

private:
    void run(quint16 port, const char* from, Kind kind) {
        sockaddr_in local{}, to{};
        local.sin_family = to.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        to.sin_port = htons(port);
        while (!stop_) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd < 0) continue;
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 && connected(fd, to)) {
                ++made_;
                pollfd p{fd, POLLIN, 0};
                char sink[4096];
                while (kind == Holds && !stop_)
                    if (::poll(&p, 1, 20) > 0 && ::recv(fd, sink, sizeof sink, 0) <= 0) break;
            }
            ::close(fd);
        }
    }
    // Connects the non-blocking socket within half a second, or gives up
    // (a new connection is tried then): with the listen queue full the
    // system drops the connection's opening and tries it again only a
    // second later, then 2, 4… s later, and a blocking connect held the
    // flood, and with it the test's end, for up to two minutes.
    bool connected(int fd, const sockaddr_in& to) const {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return true;
        if (errno != EINPROGRESS) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        pollfd p{fd, POLLOUT, 0};
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            if (::poll(&p, 1, 20) <= 0) continue;
            int error = 0;
            socklen_t size = sizeof error;
            return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        return false;
    }
    std::atomic<bool> stop_{false};
    std::atomic<int> made_{0};
    std::thread thread_;  // last: starts once the rest is set up
};
}  // namespace


// With every place held by a named workstation a newcomer is held beyond
// them, unanswered, until it names itself: one that names itself as no
// workstation holding a place, or not in its time, is let go, and one past
// those that may be held is refused, each with a line (a connection over
// the limit was once closed at once, unanswered and unsaid).
TEST_F(Listener, AConnectionBeyondThePlacesIsHeldUntilItNamesItselfAndEveryRefusalIsSaid) {
    lngWorkstationCount = 2;
    appclock::freezeMonotonic(1000000);
    auto a = namedWorkstation(1);
    auto b = namedWorkstation(2);
    const quint16 port = server->listeningPort();
    FakeWorkstation silent(port);
    silent.connectToServer(500);
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return server->holdsBeyondPlaces(silent.socket().localPort()); }));
    EXPECT_EQ(colWorkstations.count(), 2);
    appclock::advance(WorkstationServer::kNamingGraceMs - 1);
    server->tmrStateUpdade_Timer();
    EXPECT_TRUE(server->holdsBeyondPlaces(silent.socket().localPort()));
    appclock::advance(1);
    server->tmrStateUpdade_Timer();
    EXPECT_TRUE(silent.waitForDisconnected());
    EXPECT_TRUE(silent.received().isEmpty());
    ASSERT_EQ(beyondLines().size(), 1);
    EXPECT_TRUE(beyondLines().last().contains(QStringLiteral("a connection from 127.0.0.1 held beyond the places did not "
                                                            "name itself within 5 s; connection closed")))
        << beyondLines().last().toStdString();

    FakeWorkstation stranger(port);
    stranger.connectToServer(500);
    stranger.sendRaw(names(3));
    EXPECT_TRUE(stranger.waitForDisconnected());
    EXPECT_TRUE(stranger.received().isEmpty());
    ASSERT_EQ(beyondLines().size(), 2);
    EXPECT_TRUE(beyondLines().last().contains(QStringLiteral("named adapter 020000000003, and every place is held by a "
                                                            "named workstation")))
        << beyondLines().last().toStdString();

    // Named as the workstations that hold the places, which still report,
    // from their address: each waits apart for its own place, one a place
    // (the same workstation's newer connection takes its turn); the room
    // beyond the places is the others', and a newcomer past it is refused.
    for (FakeWorkstation* w : {a.get(), b.get()})
        sendAndWait(*w, protocol::encode(protocol::in::WorkstationState, {QStringLiteral("1")}));
    std::vector<std::unique_ptr<FakeWorkstation>> claims;
    for (const int n : {1, 2, 1}) {
        claims.push_back(std::make_unique<FakeWorkstation>(port));
        EXPECT_FALSE(taken(*claims.back())) << n;
        claims.back()->sendRaw(names(n));
        FakeWorkstation::settle();
    }
    EXPECT_TRUE(claims.front()->waitForDisconnected());
    EXPECT_TRUE(beyondLines().last().contains(QStringLiteral("a connection from 127.0.0.1 held beyond the places gave way "
                                                            "to its workstation's newer connection; connection closed")))
        << beyondLines().last().toStdString();
    std::vector<std::unique_ptr<FakeWorkstation>> nameless;
    for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
        nameless.push_back(std::make_unique<FakeWorkstation>(port));
        ASSERT_TRUE(nameless.back()->socket().bind(QHostAddress(QString::fromLatin1(from)), 0));
        EXPECT_FALSE(taken(*nameless.back())) << from;
    }
    EXPECT_EQ(server->heldBeyondPlaces(), 2 + 4);
    FakeWorkstation over(port);
    over.connectToServer(500);
    EXPECT_TRUE(over.waitForDisconnected());
    EXPECT_TRUE(over.received().isEmpty());
    EXPECT_TRUE(beyondLines().last().contains(QStringLiteral("a connection from 127.0.0.1 refused: every place is held "
                                                            "by a named workstation, and 4 connections are held beyond them")))
        << beyondLines().last().toStdString();

    // a's old connection goes: its newest one takes the place at once, ahead
    // of those held longer.
    a->close();
    EXPECT_TRUE(claims.back()->waitForReceived(protocol::out::KorvexConstants));
    EXPECT_EQ(colWorkstations.count(), 2);
    EXPECT_EQ(server->heldBeyondPlaces(), 1 + 4);
}

// A workstation whose link broke without a close connects again while its
// old connection still holds its place in a full café: named as that
// workstation, from its address, it takes the place once the old connection
// has been silent past the liveness limit (the old one closed, its line
// said), ahead of a connection held longer, and resumes its session; it was
// once refused at once, unsaid, for as long as the old connection lasted
// (11 reconnects in 5 minutes). A peer of another address that names a
// workstation which still reports takes nothing from it: it waits beyond
// the places and is let go at the liveness limit, with a line.
TEST_F(Listener, AWorkstationBackFromABrokenLinkTakesThePlaceOfItsSilentConnection) {
    lngWorkstationCount = 3;
    appclock::freezeMonotonic(1000000);
    auto a = namedWorkstation(1);
    auto b = namedWorkstation(2);
    auto c = namedWorkstation(3);
    const qint32 session = openPostPaidSession(*c);
    ASSERT_GT(session, 0);
    const quint16 port = server->listeningPort();
    const auto report = [&](FakeWorkstation& w) {
        sendAndWait(w, protocol::encode(protocol::in::WorkstationState, {QStringLiteral("6")}));
    };
    report(*c);
    // The link breaks: nothing more comes from c, nothing tells the server.
    appclock::advance(2000);
    report(*a);
    report(*b);
    // A peer of another address names b, which goes on reporting, before c
    // is back.
    FakeWorkstation claim(port);
    ASSERT_TRUE(claim.socket().bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    claim.connectToServer(500);
    claim.sendRaw(names(2));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return server->holdsBeyondPlaces(claim.socket().localPort()); }));
    FakeWorkstation::settle();  // its names are read
    auto again = std::make_unique<FakeWorkstation>(port);
    again->connectToServer(500);
    again->sendRaw(names(3) + QByteArray(protocol::in::SessionResume) + "6#1#" + QByteArray::number(session) + "#1#" + E);
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return server->holdsBeyondPlaces(again->socket().localPort()); }));
    FakeWorkstation::settle();
    // c silent for exactly the liveness limit: it may still be alive.
    appclock::advance(WorkstationServer::livenessLimitMs() - 2000);
    report(*a);
    report(*b);
    server->tmrStateUpdade_Timer();
    FakeWorkstation::settle();
    EXPECT_TRUE(again->received().isEmpty());
    EXPECT_TRUE(server->holdsBeyondPlaces(again->socket().localPort()));
    EXPECT_TRUE(c->isConnected());
    appclock::advance(1);
    server->tmrStateUpdade_Timer();
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] {
        return std::any_of(colWorkstations.begin(), colWorkstations.end(), [&](const auto& e) {
            return e.item->SessionID == session && e.item->Cnx && e.item->Cnx->peerPort() == again->socket().localPort();
        });
    }));
    EXPECT_TRUE(again->waitForReceived(protocol::out::KorvexConstants));
    EXPECT_TRUE(c->waitForDisconnected());
    EXPECT_EQ(colWorkstations.count(), 3);
    EXPECT_TRUE(beyondLines().join(u'\n').contains(QStringLiteral(", silent for 30 s, gives its place to the same "
                                                                  "workstation's new connection; connection closed")))
        << beyondLines().join(u'\n').toStdString();

    for (qint64 waited = 0; waited < 2000; waited += 500) {
        appclock::advance(500);
        report(*a);
        report(*b);
        report(*again);
        server->tmrStateUpdade_Timer();
    }
    EXPECT_TRUE(claim.waitForDisconnected());
    EXPECT_TRUE(claim.received().isEmpty());
    EXPECT_TRUE(b->isConnected());
    EXPECT_EQ(colWorkstations.count(), 3);
    EXPECT_TRUE(beyondLines().last().contains(QStringLiteral("a connection from 127.0.0.2 held beyond the places named "
                                                            "the workstation of Key: 2 (workstation PC-2, address "
                                                            "127.0.0.1), which still reports; connection closed")))
        << beyondLines().last().toStdString();
}

// A workstation held beyond the places that names itself with its adapter
// while a place is held by a connection that has not named itself takes
// that place at once (a peer's nameless connection once kept it out for the
// 5 s that connection had to name itself). One that names no adapter waits
// for it as a newcomer would: until that connection has had its time to
// name itself, or goes.
TEST_F(Listener, AWorkstationHeldBeyondThePlacesTakesThePlaceOfAConnectionThatNamedNothing) {
    lngWorkstationCount = 2;
    appclock::freezeMonotonic(1000000);
    auto a = namedWorkstation(1);
    const quint16 port = server->listeningPort();
    const QByteArray noAdapter = protocol::encode(protocol::in::WorkstationName, {QStringLiteral("PC-2")}) +
                                 protocol::encode(protocol::in::ComputerName, {"pc-2", "u", "1", ""});
    struct Case {
        const char* what;
        QByteArray names;
        bool atOnce;
        bool namelessGoes;
    };
    for (const Case& c : {Case{"with its adapter", names(2), true, false},
                          Case{"with no adapter, the nameless connection stays", noAdapter, false, false},
                          Case{"with no adapter, the nameless connection goes", noAdapter, false, true}}) {
        SCOPED_TRACE(c.what);
        FakeWorkstation nameless(port);
        nameless.connectToServer(500);
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return holdsPlace(nameless); }));
        FakeWorkstation back(port);
        back.connectToServer(500);
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return server->holdsBeyondPlaces(back.socket().localPort()); }));
        back.sendRaw(c.names);
        FakeWorkstation::settle();
        EXPECT_EQ(holdsPlace(back), c.atOnce);
        if (c.namelessGoes) {
            nameless.close();
        } else if (!c.atOnce) {
            appclock::advance(WorkstationServer::kNamingGraceMs - 1);
            server->tmrStateUpdade_Timer();
            FakeWorkstation::settle();
            EXPECT_FALSE(holdsPlace(back));
            appclock::advance(1);
            server->tmrStateUpdade_Timer();
        }
        EXPECT_TRUE(back.waitForReceived(protocol::out::KorvexConstants));
        EXPECT_TRUE(holdsPlace(back));
        EXPECT_TRUE(nameless.waitForDisconnected());
        back.close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    }
}

// A live workstation owes a state report only within the liveness limit
// (one every 10 s is a workstation's ordinary pace): a peer behind its
// address (a router, or the same computer) that copies its names and
// adapter takes nothing from it, however long it waits between its reports,
// and is let go at the liveness limit with its line. Its place and session
// once went to the copy after 5 s without a report.
TEST_F(Listener, APeerBehindAWorkstationsAddressDropsNoLiveWorkstationByCopyingItsNames) {
    lngWorkstationCount = 2;
    appclock::freezeMonotonic(1000000);
    auto a = namedWorkstation(1);
    auto b = namedWorkstation(2);
    const qint32 session = openPostPaidSession(*b);
    ASSERT_GT(session, 0);
    const auto report = [&](FakeWorkstation& w) {
        sendAndWait(w, protocol::encode(protocol::in::WorkstationState, {QStringLiteral("6")}));
    };
    report(*a);
    report(*b);
    FakeWorkstation copy(server->listeningPort());  // from b's address, 127.0.0.1
    copy.connectToServer(500);
    copy.sendRaw(names(2) + QByteArray(protocol::in::SessionResume) + "6#1#" + QByteArray::number(session) + "#1#" + E);
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return server->holdsBeyondPlaces(copy.socket().localPort()); }));
    FakeWorkstation::settle();  // its names are read
    for (int second = 1; second <= WorkstationServer::livenessLimitMs() / 1000 + 2; ++second) {
        appclock::advance(1000);
        if (second % 10 == 0) {
            report(*a);
            report(*b);
        }
        server->tmrStateUpdade_Timer();
        FakeWorkstation::settle();
        ASSERT_TRUE(b->isConnected()) << second;
    }
    EXPECT_TRUE(copy.waitForDisconnected());
    EXPECT_TRUE(copy.received().isEmpty());
    EXPECT_TRUE(holdsPlace(*b));
    EXPECT_EQ(colWorkstations.at(2)->SessionID, session);
    EXPECT_TRUE(beyondLines().last().contains(QStringLiteral("held beyond the places named the workstation of Key: 2 "
                                                            "(workstation PC-2, address 127.0.0.1), which still "
                                                            "reports; connection closed")))
        << beyondLines().join(u'\n').toStdString();
}

// Claims of live workstations' names from other addresses hold no room a
// workstation back from a broken link needs: with four of them held beyond
// the places, the workstation's new connection, from an address of its own
// now, takes the room of the oldest, then the place its silent connection
// leaves at the liveness limit, ahead of the claims (it was once refused,
// the claims holding the room until the liveness limit).
TEST_F(Listener, ClaimsFromAnotherAddressGiveWayToAWorkstationBackFromABrokenLink) {
    lngWorkstationCount = 2;
    appclock::freezeMonotonic(1000000);
    auto a = namedWorkstation(1);
    auto b = namedWorkstation(2);
    const quint16 port = server->listeningPort();
    // b's link breaks; a goes on reporting.
    appclock::advance(WorkstationServer::livenessLimitMs() - 10000);
    sendAndWait(*a, protocol::encode(protocol::in::WorkstationState, {QStringLiteral("1")}));
    std::vector<std::unique_ptr<FakeWorkstation>> claims;
    for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
        claims.push_back(std::make_unique<FakeWorkstation>(port));
        ASSERT_TRUE(claims.back()->socket().bind(QHostAddress(QString::fromLatin1(from)), 0));
        EXPECT_FALSE(taken(*claims.back())) << from;
        claims.back()->sendRaw(names(1));
    }
    FakeWorkstation::settle();
    ASSERT_EQ(server->heldBeyondPlaces(), 4);
    FakeWorkstation again(port);
    ASSERT_TRUE(again.socket().bind(QHostAddress(QStringLiteral("127.0.0.6")), 0));
    again.connectToServer(500);
    again.sendRaw(names(2));
    EXPECT_TRUE(claims.front()->waitForDisconnected());
    EXPECT_TRUE(env.logText().contains(QStringLiteral("a connection from 127.0.0.2 held beyond the places gave way to a "
                                                      "newer connection: the workstation it named is connected from "
                                                      "another address")));
    appclock::advance(10001);  // b silent past the liveness limit
    sendAndWait(*a, protocol::encode(protocol::in::WorkstationState, {QStringLiteral("1")}));
    server->tmrStateUpdade_Timer();
    EXPECT_TRUE(again.waitForReceived(protocol::out::KorvexConstants));
    EXPECT_TRUE(b->waitForDisconnected());
    EXPECT_TRUE(a->isConnected());
    EXPECT_EQ(colWorkstations.count(), 2);
    EXPECT_EQ(server->heldBeyondPlaces(), 3);
}

// Every place taken, a workstation whose link breaks connects again at once:
// the close that the server received before the new connection frees the
// place it held, so the workstation is taken at its first attempt and
// resumes its session. A connection with no place freed is still refused.
TEST_F(Listener, AWorkstationReconnectingAtFullCapacityTakesThePlaceOfItsClosedLink) {
    lngWorkstationCount = 3;
    auto a = namedWorkstation(1);
    auto b = namedWorkstation(2);
    auto c = namedWorkstation(3);
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        const qint32 session = openPostPaidSession(*c);
        ASSERT_GT(session, 0);
        ASSERT_EQ(colWorkstations.at(3)->SessionID, session);  // c, the last admitted
        // Its last report, the break and the new connection all come before
        // the server's next look (none of them runs the event loop). What it
        // sent before a close is handled; a reset discards it.
        c->sendRaw(protocol::encode(protocol::in::WorkstationState, {QStringLiteral("8")}));
        if (reset) c->reset();
        else c->close();
        auto again = std::make_unique<FakeWorkstation>(server->listeningPort());
        again->socket().connectToHost(QHostAddress::LocalHost, server->listeningPort());
        ASSERT_TRUE(again->socket().waitForConnected());
        again->sendRaw(names(3) + QByteArray(protocol::in::SessionResume) + "6#1#" + QByteArray::number(session) + "#1#" + E);
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] {
            return std::any_of(colWorkstations.begin(), colWorkstations.end(), [&](const auto& e) {
                return e.item->SessionID == session && e.item->Cnx &&
                       e.item->Cnx->peerPort() == again->socket().localPort();
            });
        }));
        EXPECT_TRUE(again->isConnected());
        // The server holds the session before the push has reached the
        // workstation's side of the link.
        EXPECT_TRUE(again->waitForReceived(protocol::out::KorvexConstants));
        EXPECT_EQ(colWorkstations.count(), 3);
        if (!reset)
            EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const RecordedEvent& e) {
                return e.type == 13 && e.session == session;  // credit used up
            }));
        c = std::move(again);
    }
    FakeWorkstation over(server->listeningPort());
    EXPECT_FALSE(taken(over));
    EXPECT_TRUE(server->holdsBeyondPlaces(over.socket().localPort()));
    EXPECT_TRUE(over.received().isEmpty());
    EXPECT_EQ(colWorkstations.count(), 3);
}

// Every place held by a named workstation, peers connect over and over
// (six connections of two addresses that hold each connection, one that
// closes each at once): they are held beyond the places or refused, those
// held giving way to each other, and take the place that a workstation's
// broken link (closed or reset) frees only until the workstation connects
// again. The workstation is
// taken at its first attempt, and keeps its place while its names are on
// their way; the named workstations keep theirs.
struct FloodCase {
    const char* what;
    std::vector<const char*> from;
    ConnectFlood::Kind kind;
};
void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.what; }
class ListenerFlood : public Listener, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(ListenerFlood, KeepsNoWorkstationOutAtFullCapacity) {
    lngWorkstationCount = 3;
    appclock::freezeMonotonic(1000000);  // no connection outstays its time to name itself
    auto a = namedWorkstation(1);
    auto b = namedWorkstation(2);
    auto c = namedWorkstation(3);
    const quint16 port = server->listeningPort();
    std::vector<std::unique_ptr<ConnectFlood>> floods;
    for (const char* from : GetParam().from) floods.push_back(std::make_unique<ConnectFlood>(port, from, GetParam().kind));
    // The floods together make `more` connections each (those held beyond
    // the places give way to one another, not each to each).
    const auto made = [&] {
        int n = 0;
        for (const auto& f : floods) n += f->connections();
        return n;
    };
    const auto floodGoesOn = [&](int more) {
        const int before = made();
        return FakeWorkstation::waitUntil(
            [&] { return made() >= before + more * static_cast<int>(floods.size()); }, 20000);
    };
    ASSERT_TRUE(floodGoesOn(30));
    int admitted = 0;
    for (int round = 0; round < 6; ++round) {
        const bool reset = round % 2 == 1;
        SCOPED_TRACE(std::to_string(round) + (reset ? " reset" : " closed"));
        if (reset) c->reset();
        else c->close();
        auto again = std::make_unique<FakeWorkstation>(port);
        if (taken(*again)) {
            EXPECT_TRUE(floodGoesOn(10));  // before its names come
            EXPECT_TRUE(holdsPlace(*again));
            sendAndWait(*again, names(3));
            if (holdsPlace(*again)) ++admitted;
        }
        c = std::move(again);
    }
    EXPECT_EQ(admitted, 6);
    EXPECT_TRUE(floodGoesOn(10));
    EXPECT_TRUE(a->isConnected());
    EXPECT_TRUE(b->isConnected());
    ASSERT_EQ(colWorkstations.count(), 3);
    for (const auto& e : colWorkstations) EXPECT_FALSE(e.item->WorkstationName.isEmpty()) << e.item->Key.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Peers, ListenerFlood,
                         ::testing::Values(FloodCase{"TwoAddressesHolding",
                                                     {"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.3", "127.0.0.3"},
                                                     ConnectFlood::Holds},
                                           FloodCase{"OneAddressClosingAtOnce", {"127.0.0.9"}, ConnectFlood::Closes}),
                         [](const auto& info) { return std::string(info.param.what); });

// A connection that never names itself holds its place against a newcomer
// whose address connects as often as its own only while it may still be on
// its way to naming itself; then the next connection takes it.
TEST_F(Listener, ASilentConnectionHoldsItsPlaceOnlyWhileItMayStillNameItself) {
    lngWorkstationCount = 2;
    appclock::freezeMonotonic(1000000);
    auto a = namedWorkstation(1);
    QTcpSocket silent;
    ASSERT_TRUE(silent.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    silent.connectToHost(QHostAddress::LocalHost, server->listeningPort());
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 2; }));
    const auto tryOnce = [&] {
        FakeWorkstation w(server->listeningPort());
        return taken(w);
    };
    EXPECT_FALSE(tryOnce());
    appclock::advance(WorkstationServer::kNamingGraceMs - 1);
    EXPECT_FALSE(tryOnce());
    appclock::advance(1);
    FakeWorkstation next(server->listeningPort());
    ASSERT_TRUE(taken(next));
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(a->isConnected());
    sendAndWait(next, names(2));
    // Every place named: the limit holds, however long a newcomer waits.
    appclock::advance(60 * 60 * 1000);
    EXPECT_FALSE(tryOnce());
    EXPECT_EQ(colWorkstations.count(), 2);
}

// At the limit the connection chosen to give way is closed only if it still
// holds its index and has still said nothing. Here another nameless
// connection's held request opens a box; while it is open the chosen one and
// that one go, and a workstation connects and names itself under the chosen
// one's index: it keeps its place, and the newcomer takes the one left.
TEST_F(Listener, AConnectionTakingTheIndexChosenToGiveWayKeepsItsPlace) {
    lngWorkstationCount = 3;
    conConstRecord.srvConfirmPostpaidSessions = 1;  // a post-paid request asks the operator
    appclock::freezeMonotonic(1000000);
    auto a = namedWorkstation(1);
    const quint16 port = server->listeningPort();
    QTcpSocket chosen, asking;
    chosen.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 2; }));
    asking.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 3; }));
    ASSERT_EQ(indexes(), QList<int>({1, 2, 3}));
    appclock::advance(WorkstationServer::kNamingGraceMs);  // both may give way now

    std::unique_ptr<FakeWorkstation> late;
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
        if (box.number != 91 || late) return;
        chosen.abort();
        asking.abort();
        FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; });
        late = std::make_unique<FakeWorkstation>(port);
        if (taken(*late)) sendAndWait(*late, names(2));
    };
    // The request waits unread while the newcomer arrives: it is handled
    // when the newcomer's admission looks at the connections that said nothing.
    asking.write(protocol::encode(protocol::in::SessionOpen, {"1", "", "", "2"}));
    ASSERT_TRUE(asking.waitForBytesWritten());
    QTcpSocket newcomer;
    newcomer.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(newcomer.waitForConnected());
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return env.presenter.count(91) == 1; }));
    ASSERT_TRUE(late);
    FakeWorkstation::settle();
    EXPECT_TRUE(holdsPlace(*late));
    ASSERT_EQ(indexes(), QList<int>({1, 2, 3}));
    EXPECT_TRUE(late->isConnected());
    EXPECT_EQ(record(2)->WorkstationName, QStringLiteral("PC-2"));
    EXPECT_EQ(record(3)->Cnx->peerPort(), newcomer.localPort());
}

// With no descriptor left the system hands over no connection: the listener
// goes on listening and takes the connection once it can.
TEST_F(Listener, AConnectionTheSystemCannotHandOverYetIsTakenOnceItCan) {
    // The undefined-behaviour sanitizer checks the type of an object the
    // first time a call on it is seen through a pipe, which cannot be made
    // while the descriptors are short: the path of an admission is run once
    // before, the calls of the listener's pause are seen once, and the
    // workstation connects (the system completes the connection and queues
    // it, the server's event loop not running) before no descriptor is left
    // for the server's side.
    auto before = connectWorkstation();
    ASSERT_TRUE(before);
    before->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
    {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        {
            QSocketNotifier seen(ends[0], QSocketNotifier::Read);
            seen.setEnabled(false);
            QTimer once;
            once.start(1000);
            once.stop();
        }
        ::close(ends[0]);
        ::close(ends[1]);
    }
    FakeWorkstation w(server->listeningPort());
    w.socket().connectToHost(QHostAddress::LocalHost, server->listeningPort());
    ASSERT_TRUE(w.socket().waitForConnected());
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = was;
    tight.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &was); });
    FakeWorkstation::settle(300);
    EXPECT_TRUE(colWorkstations.isEmpty());
    ::setrlimit(RLIMIT_NOFILE, &was);
    EXPECT_TRUE(w.waitForReceived(protocol::out::KorvexConstants));
    EXPECT_EQ(colWorkstations.count(), 1);
}

TEST_F(Listener, NewIndexIsOneAboveTheHighestInUse) {
    auto w1 = connectWorkstation();
    auto w2 = connectWorkstation();
    auto w3 = connectWorkstation();
    w2->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 2; }));
    auto w4 = connectWorkstation();
    EXPECT_EQ(indexes(), QList<int>({1, 3, 4}));
    w3->close();
    w4->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    auto w5 = connectWorkstation();
    EXPECT_EQ(indexes(), QList<int>({1, 2}));
}

TEST_F(Listener, ClosedConnectionEndsTheSessionAndLeavesNoRecord) {
    auto w = connectWorkstation();
    sendAndWait(*w, QByteArray(protocol::in::WorkstationName) + "PC-9" + E + QByteArray(protocol::in::ComputerName) +
                        "pc9" + T + "u" + T + "0" + T + "0200000000C9" + E);
    const qint32 session = openPostPaidSession(*w);
    ASSERT_GT(session, 0);
    events.clear();
    w->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
    EXPECT_FALSE(sessionEnd(session).isNull());
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].type, 11);
    EXPECT_EQ(events[1].type, 50);
    EXPECT_EQ(events[1].level, 10);
    EXPECT_EQ(events[1].label, QStringLiteral("Workstation not present : PC-9"));
    EXPECT_FALSE(colKnownWorkstations.item(QStringLiteral("0200000000C9"))->CurrentlyConnected);
    EXPECT_EQ(server->wskServ(1), nullptr);
}

TEST_F(Listener, SocketErrorClosesLikeTheWorkstationWouldAndTheListenersIsIgnored) {
    auto w = connectWorkstation();
    server->wskServ_Error(0, 10054);
    EXPECT_EQ(colWorkstations.count(), 1);
    server->wskServ_Error(1, 10054);
    EXPECT_TRUE(colWorkstations.isEmpty());
    EXPECT_EQ(eventTypes(), QList<qint32>{50});
    EXPECT_TRUE(w->waitForDisconnected());
    server->wskServ_Close(1);  // a second close finds nothing to do
    EXPECT_EQ(eventTypes(), QList<qint32>{50});
}

TEST_F(Listener, AConnectionIsClosedOnceEvenWhenItEndsDuringItsOwnClose) {
    FakeRemoteRegistry reg;
    reg.machine(QStringLiteral("pc9")).connectResults = {53, 53};  // unreachable: the lock-down warns
    auto w = connectWorkstation();
    sendAndWait(*w, QByteArray(protocol::in::ComputerName) + "pc9" + T + "u" + T + "0" + T + "0200000000C9" + E);
    openPostPaidSession(*w);
    record(1)->AllowLockdown = 1;
    record(1)->UserRightsUnlocked = true;
    // The liveness check closes the connection; while the close's lock-down
    // warning is open, the workstation goes away too.
    struct Presenter : modMessageManager::Presenter {
        FakeWorkstation* leaving = nullptr;
        qint16 show(const modMessageManager::MessageBoxSpec&) override {
            leaving->close();
            FakeWorkstation::settle(100);
            return 1;
        }
    } presenter;
    presenter.leaving = w.get();
    modMessageManager::setPresenter(&presenter);
    events.clear();
    server->wskServ_Close(1);
    modMessageManager::setPresenter(&env.presenter);
    EXPECT_EQ(eventTypes(), QList<qint32>({11, 50}));
    EXPECT_TRUE(colWorkstations.isEmpty());
    EXPECT_EQ(server->wskServ(1), nullptr);
}

TEST_F(Listener, FailingCloseStillDropsTheSocketAndTheRecord) {
    auto w = connectWorkstation();
    serverHooks().addEvent = [](qint32, qint32, qint32, const QString&, qint32, const QString&, qint32) {
        throw AppError(3021, QStringLiteral("No current record"));
    };
    w->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
    EXPECT_EQ(server->wskServ(1), nullptr);
    flushBoxes();
    EXPECT_EQ(env.presenter.count(44), 1);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("frmMain.wskServ_CloseError (Key: 1 (address 127.0.0.1) - NextStep: SessionClose)")));
    auto again = connectWorkstation();  // the place is free again
    EXPECT_EQ(colWorkstations.count(), 1);
}

TEST_F(Listener, FailedPushDisconnectsAndLeavesNothing) {
    // A password holding the end tag cannot be pushed.
    strAdminPassword = QStringLiteral("x") + QLatin1String(protocol::kEndTag);
    FakeWorkstation w(server->listeningPort());
    w.connectToServer(500);
    EXPECT_TRUE(w.waitForDisconnected());
    FakeWorkstation::settle(50);
    EXPECT_TRUE(colWorkstations.isEmpty());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(env.presenter.boxes.size(), 0);
    const QString log = env.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("frmMain.wskServ_ConnectionRequestError (lngNewCnxIndex: 1)")));
    EXPECT_TRUE(log.contains(QLatin1String(protocol::out::PasswordAdmin)));
    EXPECT_FALSE(log.contains(QStringLiteral("x%$&")));
}

TEST_F(Listener, ManualModeUsesThePortSettingAndNoDiscovery) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 free = probe.serverPort();
    probe.close();
    blnAutoWksnConnection = false;
    lngServerPort = free;
    WorkstationServer::Endpoints ends;
    ends.bindAddress = QHostAddress(QHostAddress::LocalHost);
    ends.discoveryPort = 0;
    server->setEndpoints(ends);
    auto w = connectWorkstation();  // connected before the set-up again
    server->subInitServer();
    EXPECT_EQ(server->listeningPort(), free);
    EXPECT_EQ(server->discoveryPort(), 0);
    EXPECT_TRUE(blnServerRunning);
    EXPECT_TRUE(w->isConnected());  // set-up again leaves the workstations alone
    EXPECT_EQ(colWorkstations.count(), 1);
}

TEST_F(Listener, PortInUseAsksWhetherToQuit) {
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    WorkstationServer::Endpoints ends;
    ends.bindAddress = QHostAddress(QHostAddress::LocalHost);
    ends.tcpPort = squatter.serverPort();
    ends.discoveryPort = 0;
    server->setEndpoints(ends);
    int shutdowns = 0;
    serverHooks().shutdownApplication = [&] { ++shutdowns; };

    blnServerRunning = true;
    env.presenter.answer(7);
    server->subInitServer();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{16});
    EXPECT_FALSE(server->isListening());
    EXPECT_TRUE(blnServerRunning);  // keeps its value
    EXPECT_EQ(shutdowns, 0);
    ASSERT_TRUE(colStatusBarMessages.contains(QStringLiteral("NO_NET")));
    EXPECT_EQ(colStatusBarMessages.item(QStringLiteral("NO_NET"))->Text,
              QStringLiteral("เตือน! RorizArur -Derava & Doveraไม่ทำงาน(เน็ตเวิร์คมีปัญหา)"));
    EXPECT_EQ(colStatusBarMessages.item(QStringLiteral("NO_NET"))->ImageIndex, 4);

    env.presenter.answer(6);
    server->subInitServer();
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(colStatusBarMessages.count(), 1);
}

TEST_F(Listener, OtherSetUpFailureIsLoggedAndStopsTheServer) {
    blnAutoWksnConnection = false;
    lngServerPort = 70000;
    server->setEndpoints({QHostAddress(QHostAddress::LocalHost), std::nullopt, 0});
    blnServerRunning = true;
    server->subInitServer();
    EXPECT_FALSE(blnServerRunning);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{53});
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctions.subInitServerError")));
    EXPECT_TRUE(colStatusBarMessages.contains(QStringLiteral("NO_NET")));
}

TEST_F(Listener, ActivationTimerSetsUpOnceAndStops) {
    server->tmrActivateServer.start();
    server->tmrActivateServer_Timer();
    EXPECT_FALSE(server->tmrActivateServer.isActive());
    EXPECT_TRUE(server->isListening());
}

// The first messages of a workstation are handled while it is being admitted
// (the admission lets pending events run); a question they raise, open while
// the operator thinks, does not hold up the admission of the next one.
TEST_F(Listener, AQuestionRaisedDuringAnAdmissionDoesNotHoldUpTheNext) {
    conConstRecord.srvConfirmPostpaidSessions = 1;
    struct Presenter : modMessageManager::Presenter {
        std::function<void()> whileOpen;
        int shown = 0;
        qint16 show(const modMessageManager::MessageBoxSpec&) override {
            ++shown;
            // A box runs an event loop of its own while it is open.
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                if (auto f = std::exchange(whileOpen, nullptr)) f();
                loop.quit();
            });
            loop.exec();
            return modMessageManager::kNo;
        }
    } modal;
    modMessageManager::setPresenter(&modal);
    std::unique_ptr<FakeWorkstation> second;
    bool admitted = false;
    modal.whileOpen = [&] {
        second = std::make_unique<FakeWorkstation>(server->listeningPort());
        // The push ends with the constants.
        admitted = second->connectToServer() && second->waitForReceived(protocol::out::KorvexConstants);
    };
    // The request is on the wire before the server takes the connection
    // (the client's waits do not run the event loop).
    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, server->listeningPort());
    ASSERT_TRUE(first.waitForConnected());
    first.write(protocol::encode(protocol::in::SessionOpen, {"1", "", "", "2"}));
    ASSERT_TRUE(first.waitForBytesWritten());
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return modal.shown == 1; }));
    modMessageManager::setPresenter(&env.presenter);
    EXPECT_TRUE(admitted);
    EXPECT_EQ(colWorkstations.count(), 2);
}

// Connections made and closed as fast as a client can make them (8 threads
// that each start a connection and close it without waiting): each admission
// lets pending events run, and those events signal the next connection. The
// listener takes them one after the other, never one inside the other; the
// server then serves a workstation as usual.
TEST_F(Listener, AConnectAndCloseBurstLeavesTheServerServing) {
    lngWorkstationCount = 100000;  // every connection is admitted
    appclock::freezeMonotonic(1000000);
    const quint16 port = server->listeningPort();
    constexpr int kThreads = 8;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            while (std::chrono::steady_clock::now() < until) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (fd < 0) continue;
                ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
                ::close(fd);
            }
            ++done;
        });
    }
    const bool finished = FakeWorkstation::waitUntil([&] { return done.load() == kThreads; }, 120000);
    for (auto& t : threads) t.join();
    ASSERT_TRUE(finished);
    // A connection the client gave up while the listen queue was full can
    // stay open on this side without a word from its peer: the state tick
    // drops it once it has been silent too long, as any silent workstation.
    for (int tick = 0; tick < 10 && !colWorkstations.isEmpty(); ++tick) {
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }, 2000);
        appclock::advance(qint64(conConstRecord.srvHeartBeatCheck) * 1000 + 1000);
        server->tmrStateUpdade_Timer();
    }
    ASSERT_TRUE(colWorkstations.isEmpty());

    auto w = connectWorkstation();
    ASSERT_TRUE(w);
    sendAndWait(*w, protocol::encode(protocol::in::WorkstationName, {QStringLiteral("PC-1")}));
    // (Connections of the burst that the listen queue still held may have
    // joined meanwhile.)
    EXPECT_EQ(std::count_if(colWorkstations.begin(), colWorkstations.end(),
                            [](const auto& e) { return e.item->WorkstationName == QStringLiteral("PC-1"); }),
              1);
}

// A workstation program sends its names at once after it connects and then
// waits for its push. One that connects while another is being admitted
// waits for that admission; what it sent meanwhile is handled when it is
// taken, not only when it next sends something.
TEST_F(Listener, NamesSentWhileWaitingForAnotherAdmissionAreHandled) {
    QTcpSocket second;  // its waits do not run the event loop
    // More than the server reads in one turn, all received while waiting:
    // the rest is read on later turns.
    QByteArray names;
    for (int i = 0; names.size() < 3 * WorkstationServer::kReadSlice; ++i)
        names += protocol::encode(protocol::in::WorkstationName, {QStringLiteral("PC-2-%1").arg(i)});
    names += protocol::encode(protocol::in::WorkstationName, {QStringLiteral("PC-2")});
    int pushes = 0;
    serverHooks().postPaidTariffs = [&](qint16) {
        if (++pushes == 1) {
            second.connectToHost(QHostAddress::LocalHost, server->listeningPort());
            EXPECT_TRUE(second.waitForConnected());
            second.write(names);
            EXPECT_TRUE(second.waitForBytesWritten());
            // The first admission lets pending events run meanwhile.
            FakeWorkstation::settle(100);
        }
        return QVector<PostPaidTariff>{};
    };
    auto first = connectWorkstation();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 2; }));
    EXPECT_TRUE(FakeWorkstation::waitUntil([this] { return record(2)->WorkstationName == QStringLiteral("PC-2"); }, 1000));
}

// A connection that waits to be taken while another is admitted reads what
// its peer sends, and when the peer has closed, that close too: its socket
// then no longer knows the peer's address. What it sent is handled when it
// is taken, and what that writes to the log still counts against its
// address: here one whose share of the minute is spent already.
TEST_F(Listener, AConnectionClosedBeforeItIsTakenStillWritesAgainstItsAddress) {
    {
        const logbudget::Scope spent(logbudget::Source{QStringLiteral("127.0.0.9"), false});
        for (int i = 0; i < logbudget::kLinesPerMinute; ++i) modGlobalFunctions::subWriteLog(QStringLiteral("spent"));
    }
    constexpr int kTexts = 30;  // the first ten fill a box, twenty are left for the log
    int fd = -1;
    const auto closeFd = qScopeGuard([&] {
        if (fd >= 0) ::close(fd);
    });
    int pushes = 0;
    serverHooks().postPaidTariffs = [&](qint16) {
        if (++pushes != 1) return QVector<PostPaidTariff>{};
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.9", &from.sin_addr);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        to.sin_port = htons(server->listeningPort());
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from), 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        QByteArray texts;
        for (int i = 1; i <= kTexts; ++i)
            texts += protocol::encode(protocol::in::MessageSend, {QStringLiteral("text %1 ").arg(i, 2) + QString(390, u'x')});
        EXPECT_EQ(::send(fd, texts.constData(), size_t(texts.size()), MSG_NOSIGNAL), texts.size());
        // Closed before it is taken: its socket would no longer know the peer.
        ::close(fd);
        fd = -1;
        return QVector<PostPaidTariff>{};
    };
    auto first = connectWorkstation();
    ASSERT_TRUE(first);
    // Each text writes its event: those past the box at once, the box's own
    // when it is closed.
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return eventTypes().count(2) == kTexts; })) << env.logText().toStdString();

    EXPECT_EQ(env.logText().count(QStringLiteral(" is full, not shown: ")), 0);
    logbudget::flush();
    EXPECT_TRUE(env.logText().contains(QStringLiteral("%1 lines caused by unnamed connections from 127.0.0.9 left out").arg(kTexts - 10)));
}

// After a power cut every workstation connects at once and reports its
// version and names. On this computer the first lock-down warns that it
// cannot lock (once a run); while that box is open the other workstations
// get their push, have their names handled and are served their sessions.
TEST_F(Listener, TheUnableToLockWarningHoldsUpNoOtherWorkstation) {
    constexpr int kCount = 4;
    lockdown::resetRunWarnings();
    std::vector<std::unique_ptr<FakeWorkstation>> ws;
    const auto served = [&] {
        for (int i = 1; i < kCount; ++i)
            if (!ws[i]->received().contains(protocol::out::SessionID)) return false;
        return true;
    };
    bool servedWhileOpen = false;
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
        if (box.number != 1) return;
        // The box runs an event loop of its own while the operator reads it.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (served()) loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        servedWhileOpen = served();
    };
    for (int i = 0; i < kCount; ++i) {
        ws.push_back(std::make_unique<FakeWorkstation>(server->listeningPort()));
        QTcpSocket& s = ws.back()->socket();
        s.connectToHost(QHostAddress::LocalHost, server->listeningPort());
        ASSERT_TRUE(s.waitForConnected());  // does not run the event loop
        const QString n = QString::number(i + 1);
        QByteArray hello = protocol::encode(protocol::in::AppVersion, {QString::number(protocol::kMinWorkstationVersion)}) +
                           protocol::encode(protocol::in::WorkstationName, {QStringLiteral("PC-") + n}) +
                           protocol::encode(protocol::in::ComputerName, {QStringLiteral("pc") + n, QStringLiteral("u"),
                                                                         QStringLiteral("1"),
                                                                         QStringLiteral("02000000000") + n});
        // The others ask for a session as soon as they are pushed; the
        // server answers them in order, after their names.
        if (i > 0) hello += protocol::encode(protocol::in::SessionOpen, {"1", "", "", "2"});
        ws.back()->sendRaw(hello);
    }
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return env.presenter.count(1) == 1; }));
    EXPECT_TRUE(servedWhileOpen);
    EXPECT_EQ(colWorkstations.count(), kCount);
    for (const auto& e : colWorkstations) EXPECT_FALSE(e.item->WorkstationName.isEmpty()) << e.item->Key.toStdString();
}
