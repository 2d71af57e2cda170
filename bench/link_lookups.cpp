// Guessing cards on the workstation link, and what the look-ups cost.
//
//   bench_link_lookups [rate] [paced] [attacks] [honest] [close] [cost] [resumes] [--minutes 3] [--only "20 addresses"]
//                      [--draws 20]
//
// A database of 1,000 cards among the 900,000 numbers (two in three usable)
// and a server on loopback; the program's clock is moved a second at a time
// (the pace is the program's, not the machine's).
//
// rate: peers that send "CheckCardBalance" for random numbers without
// waiting for the answers:
//   one connection, 20,000 in one write, and 500;
//   100 connections of one address, 2,000 each in one write, and 20 each;
//   20 addresses, 500 each in one write, and 20,000 each.
// Prints the answers each minute, the usable cards they told, the
// connections closed for what they left waiting, and the wall time taken.
//
// paced: peers that keep to ten a minute each: 20 addresses that wait for
// each answer, and 1,100 addresses that send their ten at each minute's
// start (a café of 1,200 places, past any real one). Prints the failed
// answers of the café each minute and the usable cards they told, with a
// regular of the café, connected again as the attack starts (two mistakes
// and its card in the first minute, its card in each after: when its
// answers came, and the longest it waited in wall time) and a newcomer each
// minute (how long its one look-up waited). The second scenario has more
// places than a café can have (150 at most), so that every address holds a
// connection.
//
// attacks: the clock moved half a second at a time; 100 addresses each
// holding one guess (a fresh address for each answered), also after a copy
// of the regular's names and adapter on the first of them failed four; 50 named
// connections of addresses of their own guessing as they are answered,
// beside 20 fresh addresses; 5, 20 and 40 connections of one address
// guessing as they are answered; and 30 connections of one address guessing
// under regular identities in turn: the one a usable card earned (after
// trying to make 600 of them by opening sessions), and forty (the rest as
// if copied from the café's own). Prints the café's failed answers each
// minute and each wait of a regular of the café, of a newcomer (a fresh
// address each minute) and of a workstation on the attacker's address, each
// asking once a minute.
//
// honest: an honest café's busiest ten minutes, the failed look-ups its
// customers' mistakes make and whether they raise the alarm (runHonest);
// and a café of regulars: 20 looking a card up once a minute, a third after
// a mistake or two, and 30 mistyping in one minute (runHonestRegulars).
//
// close: the same stream (its free failures, then 799 guesses, one look-up
// more and "ServerDate") with and without a usable card halfway: whether
// the peer got the same bytes at the same moments, and when its connection
// was closed.
//
// cost: what one look-up's throttle costs (µs) with no address counted and
// after 20,000 addresses failed once each.
//
// resumes: a peer names itself as the computer of a session whose link
// dropped (its name and adapter address) and sends ended resumes of that
// session, each guessing its card, 200 on each of its connections and 200
// more on a new connection of each of its addresses every minute: from one
// address, and from 20. Prints the guesses that reached a verdict each
// minute (and a second), the connections closed for what they left waiting,
// and meanwhile: a regular of the café, connected again as the attack
// starts, asking for its card once a minute, a newcomer each minute (a workstation
// back from a broken link resuming its own session from an address of its
// own) and a workstation on the attacker's first address resuming its own
// session each minute: the seconds of the program's clock each waited.

#include "core/adapter_address.h"
#include "core/clock.h"
#include "core/statusbar.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "server/link_send.h"
#include "server/lookup_alarm.h"
#include "server/lookup_throttle.h"
#include "server/protocol.h"
#include "server/regular_workstations.h"
#include "server/workstation_server.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"
#include "bench_support.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using bench::pump;

qint64 rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// A peer that sends its look-ups and counts what comes back.
struct Peer {
    std::unique_ptr<QTcpSocket> socket;
    QByteArray buffer;
    QByteArray all;  // every byte received
    int answers = 0;
    int usable = 0;
    bool closed = false;

    void read() {
        const QByteArray got = socket->readAll();
        all += got;
        buffer += got;
        for (;;) {
            const qsizetype end = buffer.indexOf(protocol::kEndTag);
            if (end < 0) break;
            const QByteArray message = buffer.left(end);
            buffer.remove(0, end + qsizetype(sizeof(protocol::kEndTag) - 1));
            if (message.startsWith(protocol::out::SessionOK)) {
                ++answers;
                ++usable;
            } else if (message.startsWith(protocol::out::SessionNOK)) {
                ++answers;
            }
        }
    }
};

// 1,000 cards among the numbers from 100,000 to 999,999: two in three
// usable, the rest without credit or not active; and the café's own cards
// 99999 and 99998, usable.
void seedCards() {
    sqlite::Transaction tr(dbMain);
    QRandomGenerator cards(7);
    for (int i = 0; i < 1000; ++i) {
        const qint32 id = 100000 + static_cast<qint32>(cards.bounded(900000));
        dbMain.run(QStringLiteral("INSERT OR IGNORE INTO cards (ID, time_credit, active, date_expiry, date_creation, "
                                  "unlimited_play, comment, type) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   id, i % 3 == 2 ? 0.0 : 0.5, true, 50000.0, 45000.0, false, QString(), QStringLiteral("std"));
    }
    for (const char* own : {"99999", "99998"})
        dbMain.run(QStringLiteral("INSERT OR IGNORE INTO cards (ID, time_credit, active, date_expiry, date_creation, "
                                  "unlimited_play, comment, type) VALUES (?, 0.5, 1, 50000, 45000, 0, '', 'std')"),
                   QString::fromLatin1(own).toInt());
    tr.commit();
}

// A café on loopback with its cards and the program's clock frozen.
struct Cafe {
    TempEnv env;
    TestDatabase db{env};
    std::unique_ptr<WorkstationServer> server;
    bool open(int places) {
        if (!db.open()) return false;
        bench::linkWithoutDatabase(places);
        blnDBOpen = true;
        seedCards();
        appclock::setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        appclock::freezeMonotonic(1000000);
        lookupthrottle::reset();
        colWorkstations.clear();
        server = std::make_unique<WorkstationServer>();
        return bench::listenOnLoopback(*server);
    }
};

struct Scenario {
    const char* name;
    int addresses;
    int connectionsEach;
    int lookupsEach;
};

int runScenario(const Scenario& sc, int minutes) {
    Cafe cafe;
    if (!cafe.open(150)) return 1;
    WorkstationServer& server = *cafe.server;
    TempEnv& env = cafe.env;

    std::vector<std::unique_ptr<Peer>> peers;
    for (int a = 0; a < sc.addresses; ++a) {
        for (int c = 0; c < sc.connectionsEach; ++c) {
            auto p = std::make_unique<Peer>();
            p->socket = std::make_unique<QTcpSocket>();
            p->socket->bind(QHostAddress(QStringLiteral("127.0.9.%1").arg(a + 1)));
            Peer* raw = p.get();
            QObject::connect(p->socket.get(), &QTcpSocket::readyRead, [raw] { raw->read(); });
            QObject::connect(p->socket.get(), &QTcpSocket::disconnected, [raw] { raw->closed = true; });
            p->socket->connectToHost(QHostAddress::LocalHost, server.listeningPort());
            peers.push_back(std::move(p));
        }
    }
    pump([&] { return colWorkstations.count() == static_cast<int>(peers.size()); });
    pump([] { return false; }, 300);
    const qint64 rssBefore = rssKb();
    for (auto& p : peers) p->answers = p->usable = 0;

    QRandomGenerator guesses(11);
    QElapsedTimer wall;
    wall.start();
    for (auto& p : peers) {
        QByteArray bytes = protocol::encode(protocol::in::SessionType, {QStringLiteral("2")});
        for (int i = 0; i < sc.lookupsEach; ++i)
            bytes += protocol::encode(protocol::in::CheckCardBalance,
                                      {QString::number(100000 + guesses.bounded(900000))});
        p->socket->write(bytes);
    }
    const auto total = [&] {
        int n = 0;
        for (auto& p : peers) n += p->answers;
        return n;
    };
    // What the server answers before the clock moves: the free failures.
    int last = -1;
    while (last != total()) {
        last = total();
        pump([] { return false; }, 500);
    }
    const qint64 handled = wall.elapsed();
    std::printf("%s: %d look-ups sent; handled in %.1f s of wall time; answered at once %d\n", sc.name,
                static_cast<int>(peers.size()) * sc.lookupsEach, handled / 1000.0, total());
    qint64 rssPeak = rssKb();
    int before = total();
    for (int m = 1; m <= minutes; ++m) {
        for (int s = 0; s < 60; ++s) {
            appclock::advance(1000);
            lookupthrottle::releaseDue();
            pump([] { return false; }, 5);
        }
        pump([] { return false; }, 100);
        rssPeak = std::max(rssPeak, rssKb());
        std::printf("  minute %d: %d answers\n", m, total() - before);
        before = total();
    }
    int usable = 0, closed = 0;
    for (auto& p : peers) {
        usable += p->usable;
        closed += p->closed ? 1 : 0;
    }
    std::printf("  usable cards told: %d; connections closed for what they left waiting: %d of %d; "
                "memory +%.1f MB at most; addresses counted %d\n",
                usable, closed, static_cast<int>(peers.size()), (rssPeak - rssBefore) / 1024.0,
                lookupthrottle::addressesCounted());
    if (qEnvironmentVariableIsSet("BENCH_LOG")) std::printf("%s\n", qPrintable(env.logText().right(3000)));
    peers.clear();
    lookupthrottle::reset();
    appclock::reset();
    return 0;
}

// ---------------------------------------------------------------- the café's clients

// A connection of the attacks or of the café, with what it asked last.
struct Client {
    Peer peer;
    qint64 askedAt = -1;  // the program's clock when its pending look-up was asked
    int answeredBefore = 0;
};

std::unique_ptr<Client> connectClient(WorkstationServer& server, const QString& address) {
    auto c = std::make_unique<Client>();
    c->peer.socket = std::make_unique<QTcpSocket>();
    c->peer.socket->bind(QHostAddress(address));
    Peer* raw = &c->peer;
    QObject::connect(raw->socket.get(), &QTcpSocket::readyRead, [raw] { raw->read(); });
    QObject::connect(raw->socket.get(), &QTcpSocket::disconnected, [raw] { raw->closed = true; });
    raw->socket->connectToHost(QHostAddress::LocalHost, server.listeningPort());
    return c;
}

// Connects the clients and waits until the server took them.
void waitConnected(const std::vector<Client*>& clients) {
    pump([&] {
        return std::all_of(clients.begin(), clients.end(),
                           [](Client* c) { return c->peer.socket->state() == QAbstractSocket::ConnectedState; });
    }, 60000);
    pump([] { return false; }, 50);
}

// A workstation's names and adapter, then card look-ups.
QByteArray namesOf(const QString& name, int adapter) {
    return protocol::encode(protocol::in::WorkstationName, {name}) +
           protocol::encode(protocol::in::ComputerName, {name.toLower(), QStringLiteral("user"), QStringLiteral("0"),
                                                         QStringLiteral("02%1").arg(adapter, 10, 16, QLatin1Char('0'))}) +
           protocol::encode(protocol::in::SessionType, {QStringLiteral("2")});
}

QByteArray enquiry(const QString& card) { return protocol::encode(protocol::in::CheckCardBalance, {card}); }

bool pending(const Client& c) { return c.askedAt >= 0 && c.peer.answers == c.answeredBefore; }

void ask(Client& c, const QByteArray& bytes) {
    c.answeredBefore = c.peer.answers;
    c.askedAt = appclock::monotonicMs();
    c.peer.socket->write(bytes);
}

// The longest an honest workstation waited, in ms of the program's clock.
struct Honest {
    const char* who;
    qint64 worst = 0;
    int asked = 0;
    int answered = 0;
    bool stillWaiting = false;
    std::vector<qint64> waits;  // each answer's, in order
    void note(Client& c) {
        if (c.askedAt < 0) return;
        if (!pending(c)) {
            waits.push_back(appclock::monotonicMs() - c.askedAt);
            worst = std::max(worst, waits.back());
            ++answered;
            c.askedAt = -1;
        }
    }
};

// A session on `card` under the names and adapter given, from `address`,
// that plays eleven minutes of the program's clock (the workstation reports
// the credit it counts down) and whose link then closes: the close books
// what it used. Whether it made a regular.
bool playEleven(WorkstationServer& server, const QString& address, const QString& name, int adapter, const QString& card) {
    const int before = regulars::count();
    const double credit = dbMain.scalar(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), card.toInt()).toDouble();
    auto first = connectClient(server, address);
    waitConnected({first.get()});
    first->peer.socket->write(namesOf(name, adapter) +
                              protocol::encode(protocol::in::SessionOpen, {QStringLiteral("2"), QString(), card,
                                                                           QStringLiteral("6")}));
    pump([&] { return first->peer.usable > 0; }, 5000);
    pump([] { return false; }, 100);
    appclock::advance(11 * 60000);
    first->peer.socket->write(protocol::encode(protocol::in::WorkstationState, {QStringLiteral("6")}) +
                              protocol::encode(protocol::in::RemainingTime,
                                               {QString::number(credit - 11.0 / 1440, 'g', 17)}));
    pump([] { return false; }, 100);
    first.reset();
    pump([] { return colWorkstations.isEmpty(); }, 5000);
    return regulars::count() > before;
}

// The workstation `name` (computer name the same in lower case, adapter
// `adapter` as namesOf gives it) on `address` is made a regular there, as a
// session on `card` that booked ten minutes would make it.
void earnRegular(const QString& name, int adapter, const QString& address, qint32 card) {
    clsWorkstation w;
    w.WorkstationName = name;
    w.ComputerName = name.toLower();
    w.ComputerMacAddress = adapteraddress::canonical(QStringLiteral("02%1").arg(adapter, 10, 16, QLatin1Char('0')));
    w.PeerAddress = address;
    w.SessionType = 2;
    w.CurrentCard->ID = card;
    w.SessionID = card;
    regulars::noteTaken(w);
    regulars::noteBooked(w, regulars::kEarningUse);
}

// The café's regular PC-1 on 127.20.0.1: a session on its card 99999 booked
// eleven minutes once, under its names and adapter; the connection is
// closed.
void makeRegular(WorkstationServer& server) {
    if (!playEleven(server, QStringLiteral("127.20.0.1"), QStringLiteral("PC-1"), 1, QStringLiteral("99999")))
        std::fprintf(stderr, "the regular was not made\n");
}

// What a peer holding one usable card (99996) makes of it: 600 sessions
// opened under 600 names and adapters from one connection, each ended by the
// next, then one played eleven minutes under the first and one under the
// second. Then `identities` - 1 more regular identities as if earned on its
// address (each by an account of its own: copied from the café's own, they
// are none there). Returns how many the card made.
int mintIdentities(WorkstationServer& server, const QString& address, int identities) {
    dbMain.run(QStringLiteral("INSERT OR IGNORE INTO cards (ID, time_credit, active, date_expiry, date_creation, "
                              "unlimited_play, comment, type) VALUES (99996, 0.5, 1, 50000, 45000, 0, '', 'std')"));
    const int before = regulars::count();
    {
        auto peer = connectClient(server, address);
        waitConnected({peer.get()});
        QByteArray bytes;
        for (int i = 1; i <= 600; ++i)
            bytes += namesOf(QStringLiteral("ID-%1").arg(i), 7000 + i) +
                     protocol::encode(protocol::in::SessionOpen,
                                      {QStringLiteral("2"), QString(), QStringLiteral("99996"), QStringLiteral("6")});
        peer->peer.socket->write(bytes);
        pump([&] { return peer->peer.usable >= 600; }, 60000);
        std::printf("  one card, 600 sessions opened under 600 names and adapters from one connection: %d regulars made\n",
                    regulars::count() - before);
    }
    pump([] { return colWorkstations.count() <= 1; }, 5000);
    const bool first = playEleven(server, address, QStringLiteral("ID-1"), 7001, QStringLiteral("99996"));
    const bool second = playEleven(server, address, QStringLiteral("ID-2"), 7002, QStringLiteral("99996"));
    std::printf("  the card played eleven minutes under the first: %s; then under the second: %s\n",
                first ? "a regular made" : "none made", second ? "a regular made" : "none made");
    for (int i = 2; i <= identities; ++i) earnRegular(QStringLiteral("ID-%1").arg(i), 7000 + i, address, 600000 + i);
    return regulars::count() - before;
}

// ---------------------------------------------------------------- paced

// A peer of the paced scenarios, one connection of its own address.
struct Paced {
    Peer peer;
    int asked = 0;           // look-ups sent
    int sentThisMinute = 0;
};

// Connects `n` peers from addresses of their own (127.10.x.y), and waits
// until the server holds them all.
std::vector<std::unique_ptr<Paced>> connectPaced(WorkstationServer& server, int n, int first) {
    std::vector<std::unique_ptr<Paced>> peers;
    for (int i = 0; i < n; ++i) {
        auto p = std::make_unique<Paced>();
        p->peer.socket = std::make_unique<QTcpSocket>();
        const int k = first + i;
        p->peer.socket->bind(QHostAddress(QStringLiteral("127.10.%1.%2").arg(k / 250).arg(k % 250 + 1)));
        Peer* raw = &p->peer;
        QObject::connect(raw->socket.get(), &QTcpSocket::readyRead, [raw] { raw->read(); });
        QObject::connect(raw->socket.get(), &QTcpSocket::disconnected, [raw] { raw->closed = true; });
        raw->socket->connectToHost(QHostAddress::LocalHost, server.listeningPort());
        peers.push_back(std::move(p));
    }
    // Each connected, and taken by the server (it has read nothing yet).
    pump([&] {
        return std::all_of(peers.begin(), peers.end(),
                           [](auto& p) { return p->peer.socket->state() == QAbstractSocket::ConnectedState; });
    }, 60000);
    pump([] { return false; }, 50);
    return peers;
}

QByteArray lookUp(QRandomGenerator& guesses) {
    return protocol::encode(protocol::in::CheckCardBalance, {QString::number(100000 + guesses.bounded(900000))});
}

// One scenario of paced peers: `waiting` addresses send one look-up at a
// time (after the answer to the one before), the others ten at each minute's
// start.
int runPaced(const char* name, int addresses, bool waiting, int minutes) {
    Cafe cafe;
    if (!cafe.open(addresses + 100)) return 1;
    WorkstationServer& server = *cafe.server;
    TempEnv& env = cafe.env;

    // A regular of the café, connected again as the attack starts.
    makeRegular(server);
    auto regular = connectClient(server, QStringLiteral("127.20.0.1"));
    waitConnected({regular.get()});
    Peer& own = regular->peer;
    own.socket->write(namesOf(QStringLiteral("PC-1"), 1));
    pump([] { return false; }, 200);

    auto peers = connectPaced(server, addresses, 0);
    for (auto& p : peers) p->peer.socket->write(protocol::encode(protocol::in::SessionType, {QStringLiteral("2")}));
    pump([] { return false; }, 300);
    QRandomGenerator guesses(11);
    const auto failed = [&] {
        int n = 0;
        for (auto& p : peers) n += p->peer.answers - p->peer.usable;
        return n;
    };
    const auto usable = [&] {
        int n = 0;
        for (auto& p : peers) n += p->peer.usable;
        return n;
    };
    std::printf("%s\n", name);
    int before = 0;
    qint64 ownWallMs = 0;
    for (int m = 0; m < minutes; ++m) {
        for (auto& p : peers) p->sentThisMinute = 0;
        if (!waiting)
            for (auto& p : peers) {
                QByteArray ten;
                for (int i = 0; i < 10; ++i) ten += lookUp(guesses);
                p->peer.socket->write(ten);
                p->asked += 10;
            }
        // The café's workstation: two mistakes and its card in the first
        // minute, its card in each minute after.
        const int ownBefore = own.answers;
        const int ownAsks = m == 0 ? 3 : 1;
        QElapsedTimer ownWall;
        ownWall.start();
        for (int i = 0; i < ownAsks; ++i)
            own.socket->write(protocol::encode(protocol::in::CheckCardBalance,
                                               {i < ownAsks - 1 ? QStringLiteral("100001") : QStringLiteral("99999")}));
        // A newcomer, once a minute.
        auto newcomer = connectPaced(server, 1, 30000 + m);
        newcomer.front()->peer.socket->write(protocol::encode(protocol::in::SessionType, {QStringLiteral("2")}) + lookUp(guesses));
        pump([] { return false; }, 100);
        int ownDoneAt = -1, newcomerAt = -1;
        for (int s = 0; s < 60; ++s) {
            if (waiting)
                for (auto& p : peers)
                    if (p->peer.answers == p->asked && p->sentThisMinute < 10 && !p->peer.closed) {
                        p->peer.socket->write(lookUp(guesses));
                        ++p->asked;
                        ++p->sentThisMinute;
                    }
            pump([] { return false; }, 20);
            if (ownDoneAt < 0 && own.answers >= ownBefore + ownAsks) {
                ownDoneAt = s;
                ownWallMs = std::max(ownWallMs, ownWall.elapsed());
            }
            if (newcomerAt < 0 && newcomer.front()->peer.answers > 0) newcomerAt = s;
            appclock::advance(1000);
            lookupthrottle::releaseDue();
        }
        pump([] { return false; }, 100);
        std::printf("  minute %d: %d failed answers (café's workstation answered within %s s, newcomer within %s s)\n",
                    m + 1, failed() - before, ownDoneAt < 0 ? ">60" : QByteArray::number(ownDoneAt + 1).constData(),
                    newcomerAt < 0 ? ">60" : QByteArray::number(newcomerAt + 1).constData());
        before = failed();
    }
    std::printf("  usable cards told: %d in %d minutes; the café's workstation waited %lld ms of wall time at most\n",
                usable(), minutes, static_cast<long long>(ownWallMs));
    if (qEnvironmentVariableIsSet("BENCH_LOG")) std::printf("%s\n", qPrintable(env.logText().right(3000)));
    peers.clear();
    regular.reset();
    lookupthrottle::reset();
    appclock::reset();
    return 0;
}

// ---------------------------------------------------------------- attacks

struct Attack {
    const char* name;
    int fresh;   // addresses each holding one guess, a fresh address for each answered
    int named;   // connections of addresses of their own, named a minute before, a guess whenever answered
    int shared;  // connections of one address, a guess whenever answered
    // Regular identities the shared connections guess under in turn (the one
    // a card earned, and the rest as if earned there), none: their own names.
    int identities = 0;
    // Before it, a connection of the attacker's address names itself as the
    // café's regular (its names and adapter) and fails four look-ups.
    bool copiesTheRegular = false;
};

// One attack for `minutes` of the program's clock, moved half a second at a
// time: the café's failed answers each minute, and the longest wait of a
// regular of the café (connected again as the attack starts), of a newcomer
// (a fresh address each minute, one look-up) and of a workstation named on
// the attacker's address, each asking once a minute.
int runAttack(const Attack& attack, int minutes) {
    Cafe cafe;
    if (!cafe.open(400)) return 1;
    WorkstationServer& server = *cafe.server;
    QRandomGenerator guesses(13);
    const auto guess = [&] { return enquiry(QString::number(100000 + guesses.bounded(900000))); };
    const QString home = attack.shared > 0 ? QStringLiteral("127.9.0.1") : QStringLiteral("127.30.0.1");

    makeRegular(server);
    std::printf("%s\n", attack.name);
    if (attack.copiesTheRegular) {
        auto copy = connectClient(server, home);
        waitConnected({copy.get()});
        for (int i = 0; i < 4; ++i) {
            ask(*copy, (i == 0 ? namesOf(QStringLiteral("PC-1"), 1) : QByteArray()) + guess());
            pump([&] { return !pending(*copy); }, 2000);
        }
        std::printf("  the copy of the regular on %s: %d failed answers\n", qPrintable(home),
                    copy->peer.answers - copy->peer.usable);
        copy.reset();
        pump([] { return colWorkstations.isEmpty(); }, 5000);
    }
    if (attack.identities > 0)
        std::printf("  regular identities the attacker holds: %d\n", mintIdentities(server, home, attack.identities));
    int named0 = 0;
    // The names a shared connection gives before each guess.
    const auto sharedNames = [&](int i) {
        if (attack.identities == 0) return namesOf(QStringLiteral("S-%1").arg(i), 3000 + i);
        const int n = named0++ % attack.identities + 1;
        return namesOf(QStringLiteral("ID-%1").arg(n), 7000 + n);
    };
    std::vector<std::unique_ptr<Client>> attackers;
    const auto add = [&](const QString& address, const QByteArray& first) {
        attackers.push_back(connectClient(server, address));
        waitConnected({attackers.back().get()});
        ask(*attackers.back(), first);
    };
    int freshMade = 0;
    const auto freshAddress = [&] {
        ++freshMade;
        return freshMade == 1 ? home : QStringLiteral("127.31.%1.%2").arg(freshMade / 250).arg(freshMade % 250 + 1);
    };
    // Named a minute before they guess.
    std::vector<std::unique_ptr<Client>> named;
    for (int i = 0; i < attack.named; ++i) {
        named.push_back(connectClient(server, i == 0 ? home : QStringLiteral("127.32.0.%1").arg(i + 1)));
        waitConnected({named.back().get()});
        named.back()->peer.socket->write(namesOf(QStringLiteral("X-%1").arg(i), 1000 + i));
    }
    if (attack.named > 0)
        for (int s = 0; s < 61; ++s) {
            appclock::advance(1000);
            lookupthrottle::releaseDue();
        }
    auto regular = connectClient(server, QStringLiteral("127.20.0.1"));
    auto neighbour = connectClient(server, home);
    waitConnected({regular.get(), neighbour.get()});
    regular->peer.socket->write(namesOf(QStringLiteral("PC-1"), 1));
    neighbour->peer.socket->write(namesOf(QStringLiteral("PC-2"), 2));
    pump([] { return false; }, 100);

    for (int i = 0; i < attack.fresh; ++i) add(freshAddress(), namesOf(QStringLiteral("N-%1").arg(freshMade), 5000 + freshMade) + guess());
    for (auto& n : named) ask(*n, guess());
    for (int i = 0; i < attack.shared; ++i) add(home, sharedNames(i) + guess());
    pump([] { return false; }, 300);

    Honest regularWait{"the regular"}, newcomerWait{"a newcomer"}, neighbourWait{"a workstation on the attacker's address"};
    std::vector<std::unique_ptr<Client>> newcomers;
    int failedGone = 0;  // of the fresh addresses replaced
    const auto failedAll = [&] {
        int n = failedGone;
        for (auto* list : {&attackers, &named})
            for (auto& c : *list) n += c->peer.answers - c->peer.usable;
        return n;
    };
    int failedBefore = failedAll() + 0;
    std::printf("  answered at once: %d failed\n", failedBefore);
    for (int m = 0; m < minutes; ++m) {
        for (int step = 0; step < 120; ++step) {
            if (step == 10) {
                // The honest ones ask, each once a minute (not before its last answer).
                if (!pending(*regular)) {
                    ask(*regular, enquiry(QStringLiteral("99999")));
                    ++regularWait.asked;
                }
                if (!pending(*neighbour)) {
                    ask(*neighbour, enquiry(QStringLiteral("99998")));
                    ++neighbourWait.asked;
                }
                newcomers.push_back(connectClient(server, QStringLiteral("127.21.0.%1").arg(m + 1)));
                waitConnected({newcomers.back().get()});
                ask(*newcomers.back(), namesOf(QStringLiteral("NEW-%1").arg(m), 9000 + m) + guess());
                ++newcomerWait.asked;
            }
            pump([] { return false; }, 5);
            regularWait.note(*regular);
            neighbourWait.note(*neighbour);
            for (auto& n : newcomers) newcomerWait.note(*n);
            // The attackers ask again as they are answered; a fresh address
            // takes the place of each answered one.
            for (auto& c : named)
                if (!pending(*c) && !c->peer.closed) ask(*c, guess());
            for (size_t i = 0; i < attackers.size(); ++i) {
                Client& c = *attackers[i];
                if (pending(c) || c.peer.closed) continue;
                if (static_cast<int>(i) < attack.fresh && i > 0) {
                    failedGone += c.peer.answers - c.peer.usable;
                    c.peer.socket->abort();
                    attackers[i] = connectClient(server, freshAddress());
                    waitConnected({attackers[i].get()});
                    ask(*attackers[i], namesOf(QStringLiteral("N-%1").arg(freshMade), 5000 + freshMade) + guess());
                } else if (attack.identities > 0 && static_cast<int>(i) >= attack.fresh) {
                    ask(c, sharedNames(static_cast<int>(i)) + guess());
                } else {
                    ask(c, guess());
                }
            }
            appclock::advance(500);
            lookupthrottle::releaseDue();
        }
        pump([] { return false; }, 50);
        std::printf("  minute %d: %d failed answers\n", m + 1, failedAll() - failedBefore);
        failedBefore = failedAll();
    }
    for (auto* h : {&regularWait, &newcomerWait, &neighbourWait}) {
        h->stillWaiting = h->answered < h->asked;
        QStringList each;
        for (const qint64 w : h->waits) each << QString::number(w / 1000.0, 'f', 1);
        std::printf("  %s: %d of %d answered, the longest wait %.1f s%s (each: %s)\n", h->who, h->answered, h->asked,
                    h->worst / 1000.0, h->stillWaiting ? ", one still waits" : "", qPrintable(each.join(u' ')));
    }
    attackers.clear();
    named.clear();
    newcomers.clear();
    lookupthrottle::reset();
    appclock::reset();
    return 0;
}

// ---------------------------------------------------------------- honest

// An honest café's busiest ten minutes: every one of its 150 places changes
// customer within them (its whole turnover at once), each from an address
// of its own, at a second drawn at random; each customer types his card
// number until it is right, each try wrong one time in four (generous: a
// six-digit number read off a card), a try a second. Prints, for each of
// `seeds` draws, the failed look-ups, from how many addresses, the most in
// one minute, whether any look-up waited and whether the alarm was raised;
// then the most of them all.
int runHonest(int seeds) {
    int most = 0, mostAddresses = 0, mostInAMinute = 0;
    bool anyWaited = false, anyAlarm = false;
    for (int seed = 1; seed <= seeds; ++seed) {
        Cafe cafe;
        if (!cafe.open(150)) return 1;
        WorkstationServer& server = *cafe.server;
        {
            sqlite::Transaction tr(dbMain);
            for (int i = 0; i < 150; ++i)
                dbMain.run(QStringLiteral("INSERT OR IGNORE INTO cards (ID, time_credit, active, date_expiry, date_creation, "
                                          "unlimited_play, comment, type) VALUES (?, 0.5, 1, 50000, 45000, 0, '', 'std')"),
                           80000 + i);
            tr.commit();
        }
        QRandomGenerator draw(static_cast<quint32>(seed));
        struct Customer {
            std::unique_ptr<Client> client;
            int at = 0;       // the second he sits down
            bool done = false;
        };
        std::vector<Customer> customers(150);
        for (int i = 0; i < 150; ++i) customers[static_cast<size_t>(i)].at = static_cast<int>(draw.bounded(600));
        QSet<int> failedAddresses;
        std::vector<int> perMinute(11, 0);
        int waited = 0;
        for (int second = 0; second < 630; ++second) {
            for (int i = 0; i < 150; ++i) {
                Customer& c = customers[static_cast<size_t>(i)];
                if (c.done || second < c.at) continue;
                if (!c.client) {
                    c.client = connectClient(server, QStringLiteral("127.40.%1.%2").arg(i / 250).arg(i % 250 + 1));
                    waitConnected({c.client.get()});
                    c.client->peer.socket->write(namesOf(QStringLiteral("H-%1").arg(i), 9500 + i));
                }
                if (pending(*c.client)) continue;
                if (c.client->peer.usable > 0) {
                    c.done = true;
                    c.client.reset();
                    continue;
                }
                const bool wrong = draw.bounded(4) == 0;
                if (wrong) {
                    failedAddresses.insert(i);
                    ++perMinute[static_cast<size_t>(second / 60)];
                }
                // A wrong number is one no card has.
                ask(*c.client, enquiry(wrong ? QString::number(10000 + static_cast<int>(draw.bounded(60000)))
                                             : QString::number(80000 + i)));
            }
            pump([] { return false; }, 2);
            waited = std::max(waited, lookupthrottle::waiting());
            appclock::advance(1000);
            lookupthrottle::releaseDue();
        }
        pump([] { return false; }, 50);
        const int failed = lookupthrottle::failedInAll();
        const bool alarm = colStatusBarMessages.item(QStringLiteral("LOOKUP_GUESSES")) != nullptr;
        const int busiest = *std::max_element(perMinute.begin(), perMinute.end());
        std::printf("  draw %d: %d failed look-ups from %d addresses in ten minutes, at most %d in a minute; %s; %s\n",
                    seed, failed, static_cast<int>(failedAddresses.size()), busiest,
                    waited > 0 ? "a look-up waited" : "none waited", alarm ? "the alarm was raised" : "no alarm");
        most = std::max(most, failed);
        mostAddresses = std::max(mostAddresses, static_cast<int>(failedAddresses.size()));
        mostInAMinute = std::max(mostInAMinute, busiest);
        anyWaited = anyWaited || waited > 0;
        anyAlarm = anyAlarm || alarm;
        customers.clear();
        lookupthrottle::reset();
        appclock::reset();
    }
    std::printf("an honest café's busiest ten minutes, %d draws: at most %d failed look-ups (from at most %d addresses), "
                "at most %d in a minute; %s; %s (the alarm's threshold: %d in ten minutes)\n",
                seeds, most, mostAddresses, mostInAMinute, anyWaited ? "a look-up waited" : "none waited",
                anyAlarm ? "the alarm was raised" : "never an alarm", lookupalarm::kFailuresPerTenMinutes);
    return 0;
}

// A café whose workstations are its regulars, each at an address of its
// own (each became one by a session of its card that booked ten minutes
// there): for ten minutes 20 of them look their card up once a minute, a
// third of them each minute after one or two mistyped numbers (drawn at
// random, each wrong number one no card has); then, in a café of its own,
// 30 customers at regulars mistype once or twice in the same minute before
// their card. Prints, for each of `seeds` draws, the failed look-ups, the
// most from one address, whether any look-up waited and whether the alarm
// was raised.
int runHonestRegulars(int seeds) {
    bool anyAlarm = false;
    for (int seed = 1; seed <= seeds; ++seed) {
        for (const auto& [what, stations, minutes] :
             {std::tuple{"20 regulars, a look-up a minute", 20, 10}, std::tuple{"30 regulars mistyping in one minute", 30, 1}}) {
            Cafe cafe;
            if (!cafe.open(150)) return 1;
            WorkstationServer& server = *cafe.server;
            QRandomGenerator draw(static_cast<quint32>(seed));
            std::vector<std::unique_ptr<Client>> clients;
            for (int i = 0; i < stations; ++i) {
                const QString address = QStringLiteral("127.41.0.%1").arg(i + 1);
                dbMain.run(QStringLiteral("INSERT OR IGNORE INTO cards (ID, time_credit, active, date_expiry, date_creation, "
                                          "unlimited_play, comment, type) VALUES (?, 0.5, 1, 50000, 45000, 0, '', 'std')"),
                           80000 + i);
                earnRegular(QStringLiteral("R-%1").arg(i), 9700 + i, address, 80000 + i);
                clients.push_back(connectClient(server, address));
                waitConnected({clients.back().get()});
                clients.back()->peer.socket->write(namesOf(QStringLiteral("R-%1").arg(i), 9700 + i));
            }
            pump([] { return false; }, 100);
            std::vector<int> failedBy(static_cast<size_t>(stations), 0);
            int waited = 0;
            for (int m = 0; m < minutes; ++m) {
                for (int i = 0; i < stations; ++i) {
                    const int wrong = minutes == 1 ? 1 + static_cast<int>(draw.bounded(2))
                                                   : draw.bounded(3) == 0 ? 1 + static_cast<int>(draw.bounded(2)) : 0;
                    QByteArray bytes;
                    for (int k = 0; k < wrong; ++k) bytes += enquiry(QString::number(10000 + static_cast<int>(draw.bounded(60000))));
                    failedBy[static_cast<size_t>(i)] += wrong;
                    ask(*clients[static_cast<size_t>(i)], bytes + enquiry(QString::number(80000 + i)));
                }
                pump([] { return false; }, 50);
                for (int second = 0; second < 60; ++second) {
                    waited = std::max(waited, lookupthrottle::waiting());
                    appclock::advance(1000);
                    lookupthrottle::releaseDue();
                }
            }
            pump([] { return false; }, 50);
            const bool alarm = colStatusBarMessages.item(QStringLiteral("LOOKUP_GUESSES")) != nullptr;
            anyAlarm = anyAlarm || alarm;
            std::printf("  draw %d, %s: %d failed look-ups in %d minutes, at most %d from one address; %s; %s\n", seed, what,
                        lookupthrottle::failedInAll(), minutes, *std::max_element(failedBy.begin(), failedBy.end()),
                        waited > 0 ? "a look-up waited" : "none waited", alarm ? "the alarm was raised" : "no alarm");
            clients.clear();
            lookupthrottle::reset();
            appclock::reset();
        }
    }
    std::printf("a café of regulars mistyping, %d draws: %s\n", seeds, anyAlarm ? "the alarm was raised" : "never an alarm");
    return 0;
}

// ---------------------------------------------------------------- close

// What a peer gets for the stream, a snapshot after it is handled and after
// each second of the program's clock for `seconds`.
QList<QByteArray> closeTranscript(WorkstationServer& server, int held, bool usable, int seconds, int* closedAt) {
    lookupthrottle::reset();
    appclock::setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    appclock::freezeMonotonic(1000000);
    auto peers = connectPaced(server, 1, 40000);
    Peer& p = peers.front()->peer;
    QByteArray free = protocol::encode(protocol::in::SessionType, {QStringLiteral("2")});
    for (int i = 0; i < lookupthrottle::kFreeFailures; ++i)
        free += protocol::encode(protocol::in::CheckCardBalance, {QString::number(300000 + i)});
    p.socket->write(free);
    pump([&] { return p.answers == lookupthrottle::kFreeFailures; });
    p.all.clear();
    QByteArray stream;
    for (int i = 0; i < held; ++i)
        stream += protocol::encode(protocol::in::CheckCardBalance,
                                   {usable && i == held / 2 ? QStringLiteral("99999") : QString::number(400000 + i)});
    stream += protocol::encode(protocol::in::CheckCardBalance, {QStringLiteral("500000")}) +
              protocol::encode(protocol::in::ServerDate);
    p.socket->write(stream);
    QList<QByteArray> seen;
    *closedAt = -1;
    for (int s = 0; s <= seconds; ++s) {
        if (s > 0) {
            appclock::advance(1000);
            lookupthrottle::releaseDue();
        }
        pump([] { return false; }, s == 0 ? 500 : 30);
        if (p.closed && *closedAt < 0) *closedAt = s;
        seen << p.all;
    }
    peers.clear();
    pump([] { return colWorkstations.isEmpty(); }, 5000);
    return seen;
}

int closeMode() {
    Cafe cafe;
    if (!cafe.open(150)) return 1;
    WorkstationServer& server = *cafe.server;
    for (const int held : {200, 799}) {
        int closedWithout = -1, closedWith = -1;
        const QList<QByteArray> without = closeTranscript(server, held, false, 60, &closedWithout);
        const QList<QByteArray> with = closeTranscript(server, held, true, 60, &closedWith);
        int firstDifference = -1;
        for (int s = 0; s < std::min(with.size(), without.size()) && firstDifference < 0; ++s)
            if (with[s] != without[s]) firstDifference = s;
        std::printf("close: 10 free failures, then %d guesses, one more and ServerDate, with and without a usable card "
                    "halfway; %d seconds of the program's clock\n",
                    held, static_cast<int>(with.size()) - 1);
        const auto closed = [](int at) {
            return at < 0 ? QByteArray("still connected") : QByteArray("closed after ") + QByteArray::number(at) + " s";
        };
        std::printf("  without: %lld bytes back, %s; with: %lld bytes back, %s; %s\n",
                    static_cast<long long>(without.last().size()), closed(closedWithout).constData(),
                    static_cast<long long>(with.last().size()), closed(closedWith).constData(),
                    firstDifference < 0 ? "the same bytes at the same moments"
                                        : qPrintable(QStringLiteral("they differ after %1 s").arg(firstDifference)));
    }
    appclock::reset();
    return 0;
}

// ---------------------------------------------------------------- cost

double throttleMicros(const std::shared_ptr<clsWorkstation>& probe, int calls) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < calls; ++i) {
        probe->PeerAddress = QStringLiteral("10.200.%1.%2").arg((i >> 8) & 255).arg(i & 255);
        lookupthrottle::ask(*probe, [](clsWorkstation&, bool) { lookupthrottle::noteOutcome(false); });
    }
    return t.nsecsElapsed() / 1000.0 / calls;
}

int cost() {
    TempEnv env;
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost, 0);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    pump([&] { return listener.hasPendingConnections(); });
    QTcpSocket* socket = listener.nextPendingConnection();
    appclock::freezeMonotonic(1000000);

    lookupthrottle::reset();
    auto probe = std::make_shared<clsWorkstation>();
    probe->Cnx = socket;
    const double empty = throttleMicros(probe, 20000);
    for (int i = 0; i < 20000; ++i) {
        // One failure each, a second apart (the café's bucket fills meanwhile).
        appclock::advance(1000);
        probe->PeerAddress = QStringLiteral("10.100.%1.%2").arg(i >> 8).arg(i & 255);
        lookupthrottle::ask(*probe, [](clsWorkstation&, bool) { lookupthrottle::noteOutcome(true); });
    }
    const double full = throttleMicros(probe, 20000);
    std::printf("a look-up's throttle: %.2f us with no address counted, %.2f us after 20,000 addresses failed "
                "(%d counted)\n",
                empty, full, lookupthrottle::addressesCounted());
    lookupthrottle::reset();
    appclock::reset();
    return 0;
}


// ---------------------------------------------------------------- resumes

// A connection of the resumes scenario: it names itself and counts what it
// gets back.
std::unique_ptr<Peer> namedPeer(WorkstationServer& server, const QString& address, const QString& computer, int mac) {
    auto p = std::make_unique<Peer>();
    p->socket = std::make_unique<QTcpSocket>();
    p->socket->bind(QHostAddress(address));
    Peer* raw = p.get();
    QObject::connect(raw->socket.get(), &QTcpSocket::readyRead, [raw] { raw->read(); });
    QObject::connect(raw->socket.get(), &QTcpSocket::disconnected, [raw] { raw->closed = true; });
    raw->socket->connectToHost(QHostAddress::LocalHost, server.listeningPort());
    pump([&] { return raw->socket->state() == QAbstractSocket::ConnectedState; });
    raw->socket->write(protocol::encode(protocol::in::WorkstationName, {computer.toUpper()}) +
                       protocol::encode(protocol::in::ComputerName,
                                        {computer, QStringLiteral("customer"), QStringLiteral("0"),
                                         QStringLiteral("0200000%1").arg(mac, 5, 10, QLatin1Char('0'))}) +
                       protocol::encode(protocol::in::WorkstationState, {QStringLiteral("2")}));
    return p;
}

// The record of a peer's connection on the server, none when it has none.
std::shared_ptr<clsWorkstation> recordOf(const Peer& p) {
    for (const auto& e : colWorkstations)
        if (e.item->Cnx && e.item->Cnx->peerPort() == p.socket->localPort()) return e.item;
    return nullptr;
}

// A card session opened on `computer` from `address`, seen running, whose
// link then dropped: its journal row.
qint32 droppedSession(WorkstationServer& server, const QString& address, const QString& computer, int mac, qint32 card) {
    dbMain.run(QStringLiteral("INSERT OR IGNORE INTO cards (ID, time_credit, active, date_expiry, date_creation, unlimited_play, "
                              "comment, type) VALUES (?, 0.5, 1, 50000, 45000, 0, '', 'std')"),
               card);
    auto p = namedPeer(server, address, computer, mac);
    p->socket->write(protocol::encode(protocol::in::SessionOpen,
                                      {QStringLiteral("2"), QString(), QString::number(card), QStringLiteral("2")}) +
                     protocol::encode(protocol::in::WorkstationState, {QStringLiteral("6")}));
    pump([&] {
        const auto r = recordOf(*p);
        return r && r->SessionID > 0;
    });
    const auto r = recordOf(*p);
    const qint32 id = r ? r->SessionID : 0;
    p->socket->close();
    pump([&] { return !recordOf(*p); });
    return id;
}

QByteArray resumeOf(const QString& fields) { return protocol::in::SessionResume + fields.toLatin1() + protocol::kEndTag; }

// One scenario of ended resumes from `addresses` addresses.
int runResumes(const char* name, int addresses, int minutes) {
    Cafe cafe;
    if (!cafe.open(150)) return 1;
    WorkstationServer& server = *cafe.server;
    TempEnv& env = cafe.env;
    const QString attacker = QStringLiteral("127.9.0.%1");

    const qint32 victim = droppedSession(server, QStringLiteral("127.11.0.1"), QStringLiteral("victim"), 1, 120000);
    std::vector<qint32> newcomers, neighbours;
    for (int m = 0; m < minutes; ++m) {
        newcomers.push_back(droppedSession(server, QStringLiteral("127.12.0.%1").arg(m + 1),
                                           QStringLiteral("honest-%1").arg(m + 1), 100 + m, 120001 + m));
        neighbours.push_back(droppedSession(server, QStringLiteral("127.13.0.%1").arg(m + 1),
                                            QStringLiteral("neighbour-%1").arg(m + 1), 200 + m, 120101 + m));
    }
    // A regular of the café, connected again as the attack starts.
    makeRegular(server);
    auto regular = connectClient(server, QStringLiteral("127.20.0.1"));
    waitConnected({regular.get()});
    Peer* own = &regular->peer;
    own->socket->write(namesOf(QStringLiteral("PC-1"), 1) +
                       protocol::encode(protocol::in::WorkstationState, {QStringLiteral("2")}));
    pump([] { return false; }, 200);

    QRandomGenerator guesses(13);
    std::vector<std::unique_ptr<Peer>> peers;
    int sent = 0;
    const auto batch = [&] {
        for (int a = 0; a < addresses; ++a) {
            auto p = namedPeer(server, attacker.arg(a + 1), QStringLiteral("victim"), 1);
            QByteArray bytes;
            for (int i = 0; i < 200; ++i)
                bytes += resumeOf(QStringLiteral("2#0#%1#2##0.01#0#0#46000#%2#0.5#")
                                      .arg(victim)
                                      .arg(100000 + guesses.bounded(900000)));
            p->socket->write(bytes);
            sent += 200;
            peers.push_back(std::move(p));
        }
    };
    QElapsedTimer wall;
    wall.start();
    batch();
    pump([] { return false; }, 500);
    // Every guess fails (a right one would be one in 900,000): the failed
    // look-ups the throttle counted in the last minute are the guesses that
    // reached a verdict in it.
    const int first = lookupthrottle::failedInAll();
    int verdicts = first;
    std::printf("%s: %d guesses sent at once, %d with a verdict before the clock moved (%.1f s of wall time)\n", name,
                sent, first, wall.elapsed() / 1000.0);
    std::vector<double> ownWaits, newcomerWaits, neighbourWaits;
    for (int m = 0; m < minutes; ++m) {
        if (m > 0) batch();
        const int ownBefore = own->answers;
        own->socket->write(protocol::encode(protocol::in::CheckCardBalance, {QStringLiteral("99999")}));
        auto newcomer = namedPeer(server, QStringLiteral("127.15.0.%1").arg(m + 1), QStringLiteral("honest-%1").arg(m + 1),
                                  100 + m);
        newcomer->socket->write(resumeOf(QStringLiteral("6#1#%1#2#").arg(newcomers[m])));
        auto neighbour = namedPeer(server, attacker.arg(1), QStringLiteral("neighbour-%1").arg(m + 1), 200 + m);
        neighbour->socket->write(resumeOf(QStringLiteral("6#1#%1#2#").arg(neighbours[m])));
        pump([] { return false; }, 100);
        int ownAt = -1, newcomerAt = -1, neighbourAt = -1;
        const auto attached = [](const Peer& p, qint32 id) {
            const auto r = recordOf(p);
            return r && r->SessionID == id;
        };
        for (int s = 0; s < 60; ++s) {
            pump([] { return false; }, 20);
            if (ownAt < 0 && own->answers > ownBefore) ownAt = s;
            if (newcomerAt < 0 && attached(*newcomer, newcomers[m])) newcomerAt = s;
            if (neighbourAt < 0 && attached(*neighbour, neighbours[m])) neighbourAt = s;
            // Every connection reports as a workstation does, so that none
            // is dropped for silence.
            if (s % 10 == 0) {
                // Those resuming a running session report it running: a
                // report of no session, kept while the resume waits, would
                // end it as soon as it is resumed.
                const QByteArray state = protocol::encode(protocol::in::WorkstationState, {QStringLiteral("2")});
                const QByteArray running = protocol::encode(protocol::in::WorkstationState, {QStringLiteral("6")});
                own->socket->write(state);
                for (Peer* p : {newcomer.get(), neighbour.get()}) p->socket->write(running);
                for (auto& p : peers)
                    if (!p->closed) p->socket->write(state);
            }
            appclock::advance(1000);
            lookupthrottle::releaseDue();
            server.tmrStateUpdade_Timer();
        }
        pump([] { return false; }, 100);
        const int minute = lookupthrottle::failedInAll() - verdicts;
        verdicts += minute;
        const auto shown = [](int at) { return at < 0 ? QByteArray(">60") : QByteArray::number(at); };
        std::printf("  minute %d: %d guesses with a verdict (%.2f a second), %d waiting; the regular answered after %s "
                    "s, the newcomer resumed after %s s, the workstation on the attacker's address after %s s\n",
                    m + 1, minute, minute / 60.0, lookupthrottle::waiting(), shown(ownAt).constData(),
                    shown(newcomerAt).constData(), shown(neighbourAt).constData());
        ownWaits.push_back(ownAt < 0 ? 61 : ownAt);
        newcomerWaits.push_back(newcomerAt < 0 ? 61 : newcomerAt);
        neighbourWaits.push_back(neighbourAt < 0 ? 61 : neighbourAt);
    }
    int closed = 0;
    for (auto& p : peers) closed += p->closed ? 1 : 0;
    const auto most = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    std::printf("  %d guesses sent, %d with a verdict (%d at once, then %.2f a second), %d still waiting; connections "
                "closed for what they left waiting: %d of %d; longest waits: regular %.0f s, newcomer %.0f s, "
                "workstation on the attacker's address %.0f s\n",
                sent, verdicts, first, (verdicts - first) / (minutes * 60.0), lookupthrottle::waiting(), closed,
                static_cast<int>(peers.size()), most(ownWaits), most(newcomerWaits), most(neighbourWaits));
    if (qEnvironmentVariableIsSet("BENCH_LOG")) std::printf("%s\n", qPrintable(env.logText().right(3000)));
    peers.clear();
    lookupthrottle::reset();
    appclock::reset();
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Card guesses on the workstation link, and their cost"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("steps"),
                            QStringLiteral("rate, paced, attacks, honest, close, cost, resumes (default: all)"));
    const QCommandLineOption minutes(QStringLiteral("minutes"), QStringLiteral("Minutes of the program's clock."),
                                     QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption only(QStringLiteral("only"), QStringLiteral("Only the peers whose name starts so."),
                                  QStringLiteral("name"));
    const QCommandLineOption draws(QStringLiteral("draws"), QStringLiteral("Draws of an honest café's busiest ten minutes."),
                                   QStringLiteral("n"), QStringLiteral("20"));
    p.addOptions({minutes, only, draws});
    p.process(app);
    QStringList steps = p.positionalArguments();
    if (steps.isEmpty())
        steps = {QStringLiteral("rate"),  QStringLiteral("paced"), QStringLiteral("attacks"), QStringLiteral("honest"),
                 QStringLiteral("close"), QStringLiteral("cost"),  QStringLiteral("resumes")};
    const int m = std::clamp(p.value(minutes).toInt(), 1, 30);
    int result = 0;
    if (steps.contains(QLatin1String("rate"))) {
        for (const Scenario& sc : {Scenario{"one connection, 20,000", 1, 1, 20000}, Scenario{"one connection, 500", 1, 1, 500},
                                   Scenario{"100 connections of one address, 2,000 each", 1, 100, 2000},
                                   Scenario{"100 connections of one address, 20 each", 1, 100, 20},
                                   Scenario{"20 addresses, 500 each", 20, 1, 500}, Scenario{"20 addresses, 20,000 each", 20, 1, 20000}})
            if (!p.isSet(only) || QString::fromLatin1(sc.name).startsWith(p.value(only)))
                result = std::max(result, runScenario(sc, m));
    }
    if (steps.contains(QLatin1String("paced"))) {
        for (const auto& [name, addresses, waiting] :
             {std::tuple{"20 addresses waiting for each answer, ten a minute each", 20, true},
              std::tuple{"1,100 addresses, ten a minute each", 1100, false}})
            if (!p.isSet(only) || QString::fromLatin1(name).startsWith(p.value(only)))
                result = std::max(result, runPaced(name, addresses, waiting, m));
    }
    if (steps.contains(QLatin1String("attacks"))) {
        for (const Attack& attack :
             {Attack{"100 fresh addresses, a guess each", 100, 0, 0},
              Attack{"a copy of the regular on another address failing four, then 100 fresh addresses", 100, 0, 0, 0, true},
              Attack{"50 named connections spending the trusted share, 20 fresh addresses", 20, 50, 0},
              Attack{"an address shared with 5 attackers", 0, 0, 5}, Attack{"an address shared with 20 attackers", 0, 0, 20},
              Attack{"an address shared with 40 attackers", 0, 0, 40},
              Attack{"regular identities of one card on one address, 30 connections", 0, 0, 30, 1},
              Attack{"forty regular identities on one address, 30 connections", 0, 0, 30, 40}})
            if (!p.isSet(only) || QString::fromLatin1(attack.name).startsWith(p.value(only)))
                result = std::max(result, runAttack(attack, m));
    }
    if (steps.contains(QLatin1String("honest"))) {
        result = std::max(result, runHonest(std::clamp(p.value(draws).toInt(), 1, 100)));
        result = std::max(result, runHonestRegulars(std::clamp(p.value(draws).toInt(), 1, 100)));
    }
    if (steps.contains(QLatin1String("close"))) result = std::max(result, closeMode());
    if (steps.contains(QLatin1String("cost"))) result = std::max(result, cost());
    if (steps.contains(QLatin1String("resumes"))) {
        for (const auto& [name, addresses] : {std::pair{"ended resumes from one address", 1},
                                              std::pair{"ended resumes from 20 addresses", 20}})
            if (!p.isSet(only) || QString::fromLatin1(name).startsWith(p.value(only)))
                result = std::max(result, runResumes(name, addresses, m));
    }
    return result;
}
