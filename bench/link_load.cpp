// Load on the workstation link: 150 workstations connected over loopback,
// each reporting its state once a second. Prints medians of
//   - the state tick (liveness and heartbeat),
//   - the configuration push to a connected workstation,
//   - 150 workstations connecting at once until all are admitted and pushed,
// each beside a bare baseline from the same run (the same bytes written to
// the same sockets by a plain loop) and the ratio.
//
// The workstations live in a thread of their own so that the server's thread
// does only the server's work.

#include "core/constants.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/journal.h"
#include "server/admission.h"
#include "server/protocol.h"
#include "server/server_hooks.h"
#include "server/traffic_boxes.h"
#include "server/workstation_server.h"
#include "support/temp_env.h"
#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

using bench::median;
using bench::onFarm;
using bench::print;
using bench::pump;

constexpr int kWorkstations = 150;

// The workstations: connect, count complete pushes, report state "2" once a
// second each (spread over the second).
class Farm : public QObject {
public:
    std::atomic<int> connected{0}, pushed{0};

    void connectAll(quint16 port) {
        clients.resize(kWorkstations);
        for (int i = 0; i < kWorkstations; ++i) {
            Client& c = clients[i];
            c.socket = new QTcpSocket(this);
            connect(c.socket, &QTcpSocket::connected, this, [this] { ++connected; });
            connect(c.socket, &QTcpSocket::readyRead, this, [this, i] {
                Client& c = clients[i];
                const QByteArray bytes = c.socket->readAll();
                if (c.pushed) return;
                c.head += bytes;
                const qsizetype at = c.head.indexOf(protocol::out::KorvexConstants);
                if (at >= 0 && c.head.indexOf(protocol::kEndTag, at) >= 0) {
                    c.pushed = true;
                    c.head.clear();
                    ++pushed;
                }
            });
            c.socket->connectToHost(QHostAddress::LocalHost, port);
        }
    }
    void startReports() {
        const QByteArray state = protocol::encode(protocol::in::WorkstationState, {QStringLiteral("2")});
        for (int i = 0; i < static_cast<int>(clients.size()); ++i) {
            auto* timer = new QTimer(this);
            timers.push_back(timer);
            QTcpSocket* s = clients[i].socket;
            connect(timer, &QTimer::timeout, s, [s, state] { s->write(state); });
            QTimer::singleShot(i * 1000 / kWorkstations, timer, [timer] { timer->start(1000); });
        }
    }
    void closeAll() {
        for (auto* t : timers) delete t;
        timers.clear();
        for (auto& c : clients) delete c.socket;
        clients.clear();
        connected = 0;
        pushed = 0;
    }

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        QByteArray head;
        bool pushed = false;
    };
    std::vector<Client> clients;
    std::vector<QTimer*> timers;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TempEnv env;
    bench::linkWithoutDatabase(kWorkstations);

    WorkstationServer server;
    if (!bench::listenOnLoopback(server)) return 1;

    QThread farmThread;
    Farm farm;
    farm.moveToThread(&farmThread);
    farmThread.start();

    // Bare baseline server: accepts and writes the push bytes in a plain loop.
    QTcpServer bare;
    bare.setListenBacklogSize(512);
    bare.listen(QHostAddress::LocalHost, 0);
    std::vector<QTcpSocket*> bareSockets;
    QObject::connect(&bare, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = bare.nextPendingConnection()) {
            bareSockets.push_back(s);
            s->write(configpush::configurationMessages());
        }
    });

    // 1. Storm: 150 at once, admitted and pushed.
    std::vector<double> storm, stormBare;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        onFarm(farm, [&] { farm.connectAll(server.listeningPort()); });
        pump([&] { return farm.pushed == kWorkstations && colWorkstations.count() == kWorkstations; });
        storm.push_back(t.nsecsElapsed() / 1e6);
        if (round < 4) {
            onFarm(farm, [&] { farm.closeAll(); });
            pump([] { return colWorkstations.isEmpty(); });
        }

        QElapsedTimer b;
        // Baseline on a second farm so the server's workstations stay.
        Farm bareFarm;
        QThread bareThread;
        bareFarm.moveToThread(&bareThread);
        bareThread.start();
        b.start();
        onFarm(bareFarm, [&] { bareFarm.connectAll(bare.serverPort()); });
        pump([&] { return bareFarm.pushed == kWorkstations; });
        stormBare.push_back(b.nsecsElapsed() / 1e6);
        onFarm(bareFarm, [&] { bareFarm.closeAll(); });
        for (auto* s : bareSockets) s->deleteLater();
        bareSockets.clear();
        bareThread.quit();
        bareThread.wait();
    }
    const int admitted = colWorkstations.count();

    // 2. State reports once a second, then the tick.
    onFarm(farm, [&] { farm.startReports(); });
    pump([] { return false; }, 1500);
    const QByteArray beat = protocol::encode(protocol::out::ServerHeartBeat);
    std::vector<double> tick, tickBare;
    for (int i = 0; i < 400; ++i) {
        QElapsedTimer t;
        t.start();
        server.tmrStateUpdade_Timer();
        tick.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        for (const auto& e : colWorkstations) e.item->Cnx->write(beat);
        tickBare.push_back(t.nsecsElapsed() / 1e6);
        pump([] { return false; }, 5);
    }

    // 3. The push to one connected workstation.
    std::vector<double> push, pushBare;
    for (int i = 0; i < 100; ++i) {
        const auto& w = colWorkstations.at(1 + i % colWorkstations.count());
        QElapsedTimer t;
        t.start();
        modFunctions::funWorkstationInit(*w, false);
        push.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        w->Cnx->write(configpush::configurationMessages());
        pushBare.push_back(t.nsecsElapsed() / 1e6);
        pump([] { return false; }, 5);
    }

    std::printf("workstations admitted: %d of %d\n", admitted, kWorkstations);
    print("150 connecting at once, admitted and pushed", median(storm), median(stormBare), "< 2000 ms");
    print("state tick (liveness + heartbeat), 150 wksn", median(tick), median(tickBare), "< 2 ms");
    print("configuration push to one workstation", median(push), median(pushBare), "< 20 ms");

    onFarm(farm, [&] { farm.closeAll(); });
    farmThread.quit();
    farmThread.wait();
    trafficboxes::clear();
    return 0;
}
