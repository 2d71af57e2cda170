// Guessing cards on the workstation link, and what the look-ups cost.
//
//   bench_link_lookups [rate] [cost] [--minutes 3] [--only "20 addresses"]
//
// rate: a database of 1,000 cards among the 900,000 numbers (two in three
// usable), a server on loopback with 150 places, and peers that send
// "CheckCardBalance" for random numbers without waiting for the answers:
//   one connection, 20,000 in one write, and 500;
//   100 connections of one address, 2,000 each in one write, and 20 each;
//   20 addresses, 500 each in one write, and 20,000 each.
// The program's clock is moved a second at a time (the answers' pace is the
// program's, not the machine's); prints the answers each minute of it, the
// usable cards the answers told, the connections closed for what they left
// waiting, and the wall time the server took.
//
// cost: what one look-up's throttle costs (µs) with no address counted and
// after 20,000 addresses failed once each; what one answer costs the
// connection's output (closing its gate and sending it, then opening it)
// with 5,000 and 25,000 answers waiting on the connection.

#include "core/clock.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "server/link_send.h"
#include "server/lookup_throttle.h"
#include "server/protocol.h"
#include "server/workstation_server.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"
#include "bench_support.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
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
    int answers = 0;
    int usable = 0;
    bool closed = false;

    void read() {
        buffer += socket->readAll();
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

struct Scenario {
    const char* name;
    int addresses;
    int connectionsEach;
    int lookupsEach;
};

int runScenario(const Scenario& sc, int minutes) {
    TempEnv env;
    TestDatabase db(env);
    if (!db.open()) return 1;
    bench::linkWithoutDatabase(150);
    blnDBOpen = true;
    // 1,000 cards among the numbers from 100,000 to 999,999: two in three
    // usable, the rest without credit or not active.
    {
        sqlite::Transaction tr(dbMain);
        QRandomGenerator cards(7);
        for (int i = 0; i < 1000; ++i) {
            const qint32 id = 100000 + static_cast<qint32>(cards.bounded(900000));
            dbMain.run(QStringLiteral("INSERT OR IGNORE INTO cards (ID, time_credit, active, date_expiry, date_creation, "
                                      "unlimited_play, comment, type) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       id, i % 3 == 2 ? 0.0 : 0.5, true, 50000.0, 45000.0, false, QString(), QStringLiteral("std"));
        }
        tr.commit();
    }
    appclock::freezeMonotonic(1000000);
    lookupthrottle::reset();
    colWorkstations.clear();
    WorkstationServer server;
    if (!bench::listenOnLoopback(server)) return 1;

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

// ---------------------------------------------------------------- cost

double throttleMicros(const clsWorkstation& probe, int calls) {
    QElapsedTimer t;
    t.start();
    clsWorkstation w;
    w.Cnx = probe.Cnx;
    for (int i = 0; i < calls; ++i) {
        w.PeerAddress = QStringLiteral("10.200.%1.%2").arg((i >> 8) & 255).arg(i & 255);
        lookupthrottle::holdAnswer(w, false);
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
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { client.readAll(); });
    appclock::freezeMonotonic(1000000);

    lookupthrottle::reset();
    clsWorkstation probe;
    probe.Cnx = socket;
    const double empty = throttleMicros(probe, 20000);
    for (int i = 0; i < 20000; ++i) {
        clsWorkstation w;
        w.Cnx = socket;
        w.PeerAddress = QStringLiteral("10.100.%1.%2").arg(i >> 8).arg(i & 255);
        lookupthrottle::holdAnswer(w, true);
    }
    const double full = throttleMicros(probe, 20000);
    std::printf("a look-up's throttle: %.2f us with no address counted, %.2f us after 20,000 addresses failed "
                "(%d counted)\n",
                empty, full, lookupthrottle::addressesCounted());
    lookupthrottle::reset();

    const QByteArray answer = protocol::encode(protocol::out::SessionNOK, {QStringLiteral("1")});
    for (const int heldCount : {5000, 25000}) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < heldCount; ++i) {
            linkoutput::closeGate(socket);
            linkoutput::send(socket, answer);
        }
        const double queued = t.nsecsElapsed() / 1000.0 / heldCount;
        t.restart();
        for (int i = 0; i < heldCount; ++i) linkoutput::openGate(socket);
        const double released = t.nsecsElapsed() / 1000.0 / heldCount;
        pump([&] { return socket->bytesToWrite() == 0; });
        std::printf("an answer with %d waiting: %.2f us to hold and send, %.2f us to let out\n", heldCount, queued,
                    released);
    }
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
    p.addPositionalArgument(QStringLiteral("steps"), QStringLiteral("rate, cost (default: both)"));
    const QCommandLineOption minutes(QStringLiteral("minutes"), QStringLiteral("Minutes of the program's clock."),
                                     QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption only(QStringLiteral("only"), QStringLiteral("Only the peers whose name starts so."),
                                  QStringLiteral("name"));
    p.addOptions({minutes, only});
    p.process(app);
    QStringList steps = p.positionalArguments();
    if (steps.isEmpty()) steps = {QStringLiteral("rate"), QStringLiteral("cost")};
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
    if (steps.contains(QLatin1String("cost"))) result = std::max(result, cost());
    return result;
}
