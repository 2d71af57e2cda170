// Connections that come while every place of the café is held: workstations
// back from broken links, peers claiming their names, and the bounds of what
// is held beyond the places.
#include "server/listener_fixture.h"

#include "core/constants.h"

#include <map>
#include <set>

namespace {
QByteArray stateReport() { return protocol::encode(protocol::in::WorkstationState, {QStringLiteral("6")}); }

QByteArray runningResume(qint32 session) {
    return QByteArray(protocol::in::SessionResume) + "6#1#" + QByteArray::number(session) + "#1#" + E;
}

// Workstation n's address on the café's LAN.
QHostAddress addressOf(int n) { return QHostAddress(QStringLiteral("127.0.1.%1").arg(n)); }
}  // namespace

class BeyondPlaces : public Listener {
protected:
    // A connection from workstation n's address, up before the server has
    // looked at it, having sent `bytes`: several such are taken in one run
    // of the accept, as when workstations come back at once.
    std::unique_ptr<FakeWorkstation> comeBack(int n, const QByteArray& bytes) {
        auto w = std::make_unique<FakeWorkstation>(server->listeningPort());
        EXPECT_TRUE(w->socket().bind(addressOf(n), 0));
        w->socket().connectToHost(QHostAddress::LocalHost, server->listeningPort());
        EXPECT_TRUE(w->socket().waitForConnected());
        w->sendRaw(bytes);
        return w;
    }
    // The place held for the connection of w, if any (connections of other
    // addresses may have its port).
    static std::shared_ptr<clsWorkstation> placeOf(FakeWorkstation& w) {
        for (const auto& e : colWorkstations)
            if (e.item->Cnx && e.item->Cnx->peerPort() == w.socket().localPort() &&
                e.item->PeerAddress == w.socket().localAddress().toString())
                return e.item;
        return nullptr;
    }
    QStringList closedLines() const { return beyondLines().filter(QStringLiteral("connection closed")); }
    // The lines of a connection let go beyond the places, or refused.
    QStringList droppedLines() const {
        return closedLines().filter(QStringLiteral("held beyond the places")) +
               beyondLines().filter(QStringLiteral("refused"));
    }
    using Cafe = std::map<int, std::unique_ptr<FakeWorkstation>>;
    // Waits until each connection of `cafe` holds a place and has named its adapter.
    static bool allNamed(const Cafe& cafe) {
        return FakeWorkstation::waitUntil([&] {
            return std::all_of(cafe.begin(), cafe.end(), [](const auto& w) {
                const auto place = placeOf(*w.second);
                return place && !place->ComputerMacAddress.isEmpty();
            });
        }, 30000);
    }
    // A post-paid session on each of 20 workstations of `cafe`, the 7th, the
    // 14th and so on: the sessions by workstation.
    std::map<int, qint32> twentySessions(Cafe& cafe) {
        std::map<int, qint32> sessions;
        for (int n = 7; sessions.size() < 20; n += 7) {
            sessions[n] = openPostPaidSession(*cafe[n]);
            EXPECT_GT(sessions[n], 0) << n;
        }
        return sessions;
    }
};

// A switch restarts at a full café: 20 of its 150 workstations lose their
// links without a close, in four bursts of five within 54 s (at 0, 3, 6
// and 54 s), and each connects again at once and resumes its session while
// its old connection still holds its place. None is dropped: each waits
// beyond the places for its own place, however many wait, and takes it as
// the liveness check drops its old connection, or at once when that
// connection is gone (the last burst's old links end with a reset a second
// later). The room beyond the places once held 4 of them and closed every
// other. (With places free they share their old places instead: below.)
TEST_F(BeyondPlaces, TwentyWorkstationsBackFromBrokenLinksAtOnceAreAllTakenAndResumed) {
    lngWorkstationCount = 150;
    appclock::freezeMonotonic(1000000);
    constexpr int kConnected = 150;
    Cafe live;
    for (int n = 1; n <= kConnected; ++n) live[n] = comeBack(n, names(n));
    ASSERT_TRUE(allNamed(live));
    ASSERT_EQ(colWorkstations.count(), kConnected);
    const std::map<int, qint32> sessions = twentySessions(live);  // of the workstations whose links break
    Cafe broken, back;
    const auto reportAll = [&] {
        for (auto* group : {&live, &back})
            for (auto& [n, w] : *group) w->sendRaw(stateReport());
        FakeWorkstation::settle(50);
    };
    reportAll();
    const auto burst = [&](auto first, auto last) {
        for (auto it = first; it != last; ++it) {
            const int n = it->first;
            broken[n] = std::move(live[n]);
            live.erase(n);
        }
        for (auto it = first; it != last; ++it) back[it->first] = comeBack(it->first, names(it->first) + runningResume(it->second));
    };
    auto next = sessions.begin();
    const std::set<int> bursts{0, 3000, 6000, 54000};
    for (int ms = 0; ms <= 95000; ms += 500) {
        if (bursts.count(ms)) {
            const auto last = std::next(next, 5);
            burst(next, last);
            if (last == sessions.end()) {
                // The last burst's old links end with a reset a second later.
                FakeWorkstation::settle(50);
                appclock::advance(1000);
                ms += 1000;
                for (auto it = next; it != last; ++it) broken[it->first]->reset();
                EXPECT_TRUE(FakeWorkstation::waitUntil([&] {
                    return std::all_of(next, last, [&](const auto& s) { return placeOf(*back[s.first]) != nullptr; });
                })) << "at once when the old connection is gone";
            }
            next = last;
        }
        if (ms % 10000 == 0) reportAll();
        server->tmrStateUpdade_Timer();
        FakeWorkstation::settle(5);
        appclock::advance(500);
    }
    reportAll();
    server->tmrStateUpdade_Timer();
    for (const auto& [n, held] : sessions) {
        SCOPED_TRACE(n);
        const auto session = held;  // a lambda may not capture a structured binding under clang 14
        FakeWorkstation& w = *back[n];
        EXPECT_TRUE(w.isConnected());
        EXPECT_TRUE(w.waitForReceived(protocol::out::KorvexConstants));
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return placeOf(w) && placeOf(w)->SessionID == session; }));
        EXPECT_FALSE(broken[n]->isConnected() && placeOf(*broken[n]));
    }
    for (const auto& [n, w] : live) EXPECT_TRUE(placeOf(*w)) << n;
    EXPECT_EQ(colWorkstations.count(), kConnected);
    EXPECT_EQ(server->heldBeyondPlaces(), 0);
    const QStringList dropped = droppedLines();
    EXPECT_TRUE(dropped.isEmpty()) << dropped.join(u'\n').toStdString();
}

// 145 of the café's 150 places are held when 20 workstations lose their
// links without a close, in bursts of five at 0, 3, 6 and 14 s, and each
// connects again at once with its session; five other workstations, which
// hold no place, connect in the same seconds. Each of the 20 shares the
// place its old connection still holds: the five others are taken at their
// first attempt, and each of the 20 resumes its session as the liveness
// check drops its old connection, in the first tick past the liveness
// limit after that connection's last report; nothing is refused. The first
// five back once took the five free places, and every other workstation
// that connected while their old connections lasted was turned away.
TEST_F(BeyondPlaces, WorkstationsBackFromBrokenLinksLeaveTheFreePlacesToOthers) {
    lngWorkstationCount = 150;
    appclock::freezeMonotonic(1000000);
    constexpr int kConnected = 145;
    Cafe live, broken, back, others;
    for (int n = 1; n <= kConnected; ++n) live[n] = comeBack(n, names(n));
    ASSERT_TRUE(allNamed(live));
    std::map<int, qint32> sessions = twentySessions(live);  // of the workstations whose links break
    int ms = 0;
    std::map<int, int> lastReport, resumedAt;
    const auto reportAll = [&] {
        for (auto* group : {&live, &back, &others})
            for (auto& [n, w] : *group) w->sendRaw(stateReport());
        for (const auto& entry : live) lastReport[entry.first] = ms;
        FakeWorkstation::settle(50);
    };
    const std::map<int, int> bursts{{0, 7}, {3000, 42}, {6000, 77}, {14000, 112}};  // from the nth on
    const std::set<int> otherAt{1000, 4000, 7000, 10000, 15000};
    for (; ms <= 46000; ms += 500) {
        if (ms % 10000 == 0) reportAll();
        if (const auto burst = bursts.find(ms); burst != bursts.end()) {
            const auto first = sessions.find(burst->second), last = std::next(first, 5);
            for (auto it = first; it != last; ++it) {
                broken[it->first] = std::move(live[it->first]);
                live.erase(it->first);
            }
            for (auto it = first; it != last; ++it)
                back[it->first] = comeBack(it->first, names(it->first) + runningResume(it->second));
        }
        if (otherAt.count(ms)) {
            const int n = kConnected + 1 + static_cast<int>(others.size());
            SCOPED_TRACE(n);
            FakeWorkstation& w = *(others[n] = comeBack(n, names(n)));
            EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return placeOf(w) || !w.isConnected(); }));
            EXPECT_TRUE(placeOf(w) && w.waitForReceived(protocol::out::KorvexConstants)) << "at its first attempt";
        }
        server->tmrStateUpdade_Timer();
        FakeWorkstation::settle(5);
        for (const auto& [n, w] : back) {
            const auto place = placeOf(*w);
            if (!resumedAt.count(n) && place && place->SessionID == sessions[n]) resumedAt[n] = ms;
        }
        appclock::advance(500);
    }
    for (const auto& [n, session] : sessions) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(back[n]->isConnected());
        ASSERT_TRUE(resumedAt.count(n));
        EXPECT_GT(resumedAt[n], lastReport[n] + 30000);
        EXPECT_LE(resumedAt[n], lastReport[n] + 30500);
        EXPECT_FALSE(broken[n]->isConnected() && placeOf(*broken[n]));
    }
    for (const auto& [n, w] : others) EXPECT_TRUE(w->isConnected() && placeOf(*w)) << n;
    for (const auto& [n, w] : live) EXPECT_TRUE(placeOf(*w)) << n;
    EXPECT_EQ(colWorkstations.count(), 150);
    EXPECT_EQ(server->heldBeyondPlaces(), 0);
    const QStringList dropped = droppedLines();
    EXPECT_TRUE(dropped.isEmpty()) << dropped.join(u'\n').toStdString();
}

// While a workstation back from a broken link waits beyond the places of a
// full café for its own place, another closes its connection between
// sessions: the place it leaves is its own when it connects again a moment
// later, and the one back from the broken link takes its own place at the
// liveness limit and resumes its session there. The place that freed once
// went to the one waiting, and the other was turned away.
TEST_F(BeyondPlaces, APlaceFreedWhileAWorkstationWaitsForItsOwnIsNotItsToTake) {
    lngWorkstationCount = 3;
    appclock::freezeMonotonic(1000000);
    Cafe cafe;
    for (int n = 1; n <= 3; ++n) cafe[n] = comeBack(n, names(n) + stateReport());
    ASSERT_TRUE(allNamed(cafe));
    const qint32 session = openPostPaidSession(*cafe[1]);
    ASSERT_GT(session, 0);
    const auto broken = std::move(cafe[1]);  // the cable pulled: no close
    const auto back = comeBack(1, names(1) + runningResume(session));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return server->holdsBeyondPlaces(back->socket().localPort()); }));
    FakeWorkstation::settle(50);
    cafe[2]->close();
    FakeWorkstation::settle(100);
    cafe[2] = comeBack(2, names(2));
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return placeOf(*cafe[2]) || !cafe[2]->isConnected(); }));
    EXPECT_TRUE(placeOf(*cafe[2])) << lastBeyondLine().toStdString();
    EXPECT_TRUE(server->holdsBeyondPlaces(back->socket().localPort()));

    appclock::advance(WorkstationServer::livenessLimitMs() - 1000);
    for (int n : {2, 3}) cafe[n]->sendRaw(stateReport());
    FakeWorkstation::settle(50);
    appclock::advance(1500);
    server->tmrStateUpdade_Timer();
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return placeOf(*back) && placeOf(*back)->SessionID == session; }));
    EXPECT_FALSE(placeOf(*broken));
    for (int n : {2, 3}) EXPECT_TRUE(cafe[n]->isConnected() && placeOf(*cafe[n])) << n;
    const QStringList dropped = droppedLines();
    EXPECT_TRUE(dropped.isEmpty()) << dropped.join(u'\n').toStdString();
}

// A connection that names the workstation of a connection from its own
// address shares that connection's place, but one does: a peer at a
// workstation's address that names it over and over gains one place's room
// and no more. Of four places, two held, three connections from the first
// workstation's address naming it leave none for a workstation that holds
// none; the café holds one connection more than it has places.
TEST_F(BeyondPlaces, OneConnectionSharesAWorkstationsPlaceAndNoMore) {
    lngWorkstationCount = 4;
    appclock::freezeMonotonic(1000000);
    std::vector<std::unique_ptr<FakeWorkstation>> connected;
    const auto takenNamed = [&](int n) {
        connected.push_back(comeBack(n, names(n)));
        FakeWorkstation& w = *connected.back();
        return FakeWorkstation::waitUntil([&] { return placeOf(w) && !placeOf(w)->ComputerMacAddress.isEmpty(); });
    };
    for (int n : {1, 2}) ASSERT_TRUE(takenNamed(n)) << n;
    for (int copy = 1; copy <= 3; ++copy) EXPECT_TRUE(takenNamed(1)) << copy;
    const auto other = comeBack(3, names(3));
    EXPECT_TRUE(other->waitForDisconnected());
    EXPECT_FALSE(placeOf(*other));
    EXPECT_EQ(colWorkstations.count(), 5);
}

// A workstation back from a broken link is its adapter however it writes
// it: naming it with ":" where its earlier connection wrote it plain, it
// shares that connection's place, and the place left free goes to a
// workstation that holds none. Written another way, it once held a place
// of its own, and that workstation was kept beyond the places.
TEST_F(BeyondPlaces, AWorkstationBackWritingItsAdapterAnotherWaySharesItsPlace) {
    lngWorkstationCount = 3;
    appclock::freezeMonotonic(1000000);
    const auto named = [](FakeWorkstation& w) {
        return FakeWorkstation::waitUntil([&] { return placeOf(w) && !placeOf(w)->ComputerMacAddress.isEmpty(); });
    };
    auto one = comeBack(1, names(1));
    auto two = comeBack(2, names(2));
    ASSERT_TRUE(named(*one) && named(*two));
    QByteArray written = names(1);
    written.replace("020000000001", "02:00:00:00:00:01");
    auto back = comeBack(1, written);  // its link broke without a close
    ASSERT_TRUE(named(*back));
    EXPECT_EQ(placeOf(*back)->ComputerMacAddress, placeOf(*one)->ComputerMacAddress);
    auto three = comeBack(3, names(3));
    EXPECT_TRUE(named(*three));
    EXPECT_EQ(colWorkstations.count(), 4);
}

// A peer keeps two connections beyond the places of a full café that never
// name themselves, from an address that connects seldom: a workstation whose
// link breaks (closed or reset) and that connects again at once is taken at
// once, every time, and resumes its session. The place its old link left
// once went to the peer's connection held first, and the workstation waited
// that connection's 5 s to name itself.
TEST_F(BeyondPlaces, APeersNamelessConnectionsHeldFirstDelayNoWorkstationBackFromABrokenLink) {
    auto cafe = fullCafe(3);
    auto& c = cafe.back();
    const quint16 port = server->listeningPort();
    std::vector<std::unique_ptr<FakeWorkstation>> peer;
    for (int i = 0; i < 2; ++i) {
        peer.push_back(std::make_unique<FakeWorkstation>(port));
        ASSERT_TRUE(peer.back()->socket().bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        EXPECT_FALSE(taken(*peer.back()));
    }
    for (int round = 0; round < 5; ++round) {
        const bool reset = round % 2 == 1;
        SCOPED_TRACE(std::to_string(round) + (reset ? " reset" : " closed"));
        const qint32 session = openPostPaidSession(*c);
        ASSERT_GT(session, 0);
        if (reset) c->reset();
        else c->close();
        FakeWorkstation::settle(20);  // the close is handled before it is back
        auto again = std::make_unique<FakeWorkstation>(port);
        again->connectToServer(500);
        again->sendRaw(names(3) + runningResume(session));
        EXPECT_TRUE(again->waitForReceived(protocol::out::KorvexConstants));
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return placeOf(*again) && placeOf(*again)->SessionID == session; }));
        c = std::move(again);
    }
    EXPECT_TRUE(cafe[0]->isConnected());
    EXPECT_TRUE(cafe[1]->isConnected());
}

// The room beyond the places holds 4 connections: a peer that claims the
// names of live workstations from another address, however many, holds no
// more (one a workstation from an address), and a newcomer past them is
// refused with its line while none of them may give way. Connections from
// the address of connections that hold places wait apart, as many as those
// places, the room full or not.
TEST_F(BeyondPlaces, TheRoomBeyondThePlacesHoldsFourAndAnAddressWaitsApartForItsPlacesOnly) {
    const auto cafe = fullCafe(6);
    const quint16 port = server->listeningPort();
    std::vector<std::unique_ptr<FakeWorkstation>> claims;
    for (int n = 1; n <= 7; ++n) {
        claims.push_back(std::make_unique<FakeWorkstation>(port));
        ASSERT_TRUE(claims.back()->socket().bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        EXPECT_FALSE(taken(*claims.back())) << n;
        claims.back()->sendRaw(names(n == 7 ? 6 : n));
        FakeWorkstation::settle();
        EXPECT_LE(server->heldBeyondPlaces(), 4) << n;
    }
    // The seventh took the room of the oldest, then named the sixth's
    // workstation again, which gave way to it.
    EXPECT_EQ(server->heldBeyondPlaces(), 3);
    EXPECT_EQ(beyondLines().filter(QStringLiteral("the workstation it named is connected from another address")).size(), 3);
    EXPECT_EQ(beyondLines().filter(QStringLiteral("gave way to its workstation's newer connection")).size(), 1);
    // Four nameless newcomers from addresses of their own fill the room; the
    // fifth, from an address that connects more often, is refused.
    std::vector<std::unique_ptr<FakeWorkstation>> nameless;
    for (int i = 3; i <= 7; ++i) {
        nameless.push_back(std::make_unique<FakeWorkstation>(port));
        ASSERT_TRUE(nameless.back()->socket().bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(i)), 0));
        EXPECT_FALSE(taken(*nameless.back())) << i;
    }
    FakeWorkstation over(port);
    ASSERT_TRUE(over.socket().bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    over.connectToServer(500);
    EXPECT_TRUE(over.waitForDisconnected());
    EXPECT_EQ(server->heldBeyondPlaces(), 4);
    EXPECT_TRUE(lastBeyondLine().contains(QStringLiteral("a connection from 127.0.0.2 refused: every place is held "
                                                            "by a named workstation, and 4 connections are held beyond them")))
        << lastBeyondLine().toStdString();

    // From the workstations' own address, which holds the six places, six
    // wait apart, the room full or not; a seventh is the room's, and refused.
    std::vector<std::unique_ptr<FakeWorkstation>> own;
    for (int n = 1; n <= 6; ++n) {
        own.push_back(std::make_unique<FakeWorkstation>(port));
        EXPECT_FALSE(taken(*own.back())) << n;
        own.back()->sendRaw(names(n));
    }
    FakeWorkstation seventh(port);
    seventh.connectToServer(500);
    EXPECT_TRUE(seventh.waitForDisconnected());
    FakeWorkstation::settle();
    EXPECT_EQ(server->heldBeyondPlaces(), 4 + 6);
    for (const auto& w : own) EXPECT_TRUE(server->holdsBeyondPlaces(w->socket().localPort()));
}

// A connection held beyond the places keeps at most 16 KiB of what it sends:
// one that sends a byte more before its names are whole is let go with its
// line, one whose names end its 16 KiB is held and named (it takes the place
// of its workstation's connection at the liveness limit).
TEST_F(BeyondPlaces, AConnectionHeldBeyondThePlacesKeepsAtMost16KiB) {
    const auto cafe = fullCafe(1);
    const quint16 port = server->listeningPort();
    // A state report ("6", zeros before it) and a's names, `size` bytes in all.
    const auto namesAfterAReport = [](qsizetype size) {
        const QByteArray tail = E + names(1);
        const QByteArray tag(protocol::in::WorkstationState);
        return tag + QByteArray(size - tag.size() - tail.size() - 1, '0') + '6' + tail;
    };
    FakeWorkstation over(port);
    EXPECT_FALSE(taken(over));
    over.sendRaw(namesAfterAReport(16 * 1024 + 1));
    EXPECT_TRUE(over.waitForDisconnected());
    EXPECT_TRUE(lastBeyondLine().contains(QStringLiteral("a connection from 127.0.0.1 held beyond the places sent "
                                                            "more than 16 KiB without naming itself; connection closed")))
        << lastBeyondLine().toStdString();

    FakeWorkstation whole(port);
    EXPECT_FALSE(taken(whole));
    whole.sendRaw(namesAfterAReport(16 * 1024));
    FakeWorkstation::settle(200);
    EXPECT_TRUE(server->holdsBeyondPlaces(whole.socket().localPort()));
    appclock::advance(WorkstationServer::livenessLimitMs() + 1);
    server->tmrStateUpdade_Timer();
    EXPECT_TRUE(whole.waitForReceived(protocol::out::KorvexConstants));
    EXPECT_TRUE(cafe[0]->waitForDisconnected());
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return placeOf(whole) && placeOf(whole)->State == 6; }));
}

// A newcomer that waits to be judged while a box is open (a connection's
// request handled before it asks the operator) is counted as of the moment
// it is judged, as the connections held beyond the places are: a held one
// of its address, which connects as often, gives way to it. Its count, taken
// as it came, once stood above its own address's a moment later, and it was
// refused: so were a workstation's new connections under a flood from its
// own address.
TEST_F(BeyondPlaces, ANewcomerJudgedLaterIsCountedAsOfThenAgainstItsOwnAddress) {
    const auto cafe = fullCafe(1);
    lngWorkstationCount = 2;
    conConstRecord.srvConfirmPostpaidSessions = 1;  // a post-paid request asks the operator
    const quint16 port = server->listeningPort();
    QTcpSocket asking;  // takes the second place, nameless until its request is read
    ASSERT_TRUE(asking.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
    asking.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 2; }));
    std::vector<std::unique_ptr<FakeWorkstation>> held;
    const auto fromTheFlood = [&] {
        auto w = std::make_unique<FakeWorkstation>(port);
        EXPECT_TRUE(w->socket().bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        return w;
    };
    for (int i = 0; i < 4; ++i) {
        held.push_back(fromTheFlood());
        EXPECT_FALSE(taken(*held.back())) << i;
    }
    ASSERT_EQ(server->heldBeyondPlaces(), 4);
    // The request is read as the newcomer is judged, and its box stays open
    // a second.
    env.presenter.whileOpen = [](const modMessageManager::MessageBoxSpec& box) {
        if (box.number == 91) appclock::advance(1000);
    };
    asking.write(protocol::encode(protocol::in::SessionOpen, {"1", "", "", "2"}));
    ASSERT_TRUE(asking.waitForBytesWritten());
    auto newcomer = fromTheFlood();
    newcomer->socket().connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(newcomer->socket().waitForConnected());
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return env.presenter.count(91) == 1; }));
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return server->holdsBeyondPlaces(newcomer->socket().localPort()); }))
        << lastBeyondLine().toStdString();
    EXPECT_TRUE(held.front()->waitForDisconnected());
    EXPECT_EQ(server->heldBeyondPlaces(), 4);
    EXPECT_TRUE(lastBeyondLine().contains(QStringLiteral("a connection from 127.0.0.2 held beyond the places gave way "
                                                        "to a newer connection before naming itself")))
        << lastBeyondLine().toStdString();
}

// Once the server stops, what it held beyond the places is let go: a place
// that frees as the shutdown closes its workstations would otherwise take
// one in after the waits were decided, and a session it resumed there would
// be left open for the next start to find.
TEST_F(BeyondPlaces, AStopLetsGoWhatItHeldBeyondThePlaces) {
    auto cafe = fullCafe(1);
    auto waiting = std::make_unique<FakeWorkstation>(server->listeningPort());
    EXPECT_FALSE(taken(*waiting));
    waiting->socket().write(names(2));
    ASSERT_EQ(server->heldBeyondPlaces(), 1);
    server->subStopServer();
    EXPECT_EQ(server->heldBeyondPlaces(), 0);
    cafe.front()->close();
    EXPECT_TRUE(waiting->waitForDisconnected());
    FakeWorkstation::settle(100);
    EXPECT_TRUE(colWorkstations.isEmpty() ||
                std::none_of(colWorkstations.begin(), colWorkstations.end(),
                             [](const auto& e) { return e.item->WorkstationName == QLatin1String("PC-2"); }));
}

// A peer on another address copies the names and adapter of workstation 1,
// switched off, and holds a place with them at a full café. The workstation,
// switched on, is held beyond the places; a place that frees then is its to
// take: it holds none, and the connection it names is none of its address.
// Claimed from another address, a workstation's adapter once kept it from
// every free and freed place for as long as the peer reported.
TEST_F(BeyondPlaces, APeerHoldingAWorkstationsAdapterFromAnotherAddressKeepsNoFreedPlaceFromIt) {
    lngWorkstationCount = 2;
    appclock::freezeMonotonic(1000000);
    Cafe cafe;
    cafe[9] = comeBack(9, names(1) + stateReport());  // the peer, at another address
    cafe[2] = comeBack(2, names(2) + stateReport());
    ASSERT_TRUE(allNamed(cafe));
    const auto workstation = comeBack(1, names(1));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return server->holdsBeyondPlaces(workstation->socket().localPort()); }));
    FakeWorkstation::settle(50);
    cafe[2]->close();  // between sessions
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return placeOf(*workstation) != nullptr; }))
        << lastBeyondLine().toStdString();
    EXPECT_TRUE(cafe[9]->isConnected());
}
