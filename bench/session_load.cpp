// Load on the session engine: 150 workstations over loopback, each running a
// card session and reporting its state and remaining credit once a second.
// Prints medians of
//   - the write-back of every running session (one transaction per tick),
//     beside the same rows written by a plain prepared-statement loop on the
//     same connection;
//   - a session request ("SessionOpen") until its "SessionID" arrives, beside
//     a plain loopback request and answer of the same size;
// and the ratios. Goals: write-back under 5 ms and within 2x its baseline;
// round trip under 5 ms.
//
// The workstations live in a thread of their own so that the server's thread
// does only the server's work.
//
//   build/bench/bench_session_load

#include "core/constants.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "server/protocol.h"
#include "server/session_engine.h"
#include "server/session_writeback.h"
#include "server/traffic_boxes.h"
#include "server/workstation_server.h"
#include "support/db_fixture.h"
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
#include <sqlite3.h>
#include <vector>

namespace {

using bench::median;
using bench::onFarm;
using bench::print;
using bench::pump;

// Client 0 is the probe, so the farm opens kWorkstations + 1 sockets, but only clients 1 to
// kWorkstations open sessions and send reports.
constexpr int kWorkstations = 150;
// Cards are numbered from kFirstCard + 1. Session client i takes card kFirstCard + i (100001 to
// 100150), and probe round i takes kFirstCard + kWorkstations + i (100151 to 100250), so every
// SessionOpen names a card no session holds yet.
constexpr int kFirstCard = 100000;
constexpr int kProbeCards = 100;

QByteArray frame(const char* tag, const QStringList& fields) { return protocol::encode(tag, fields); }

// The workstations. Client 0 is the probe that measures round trips; the
// others open their sessions and report once a second.
class Farm : public QObject {
public:
    // These counters are written on the farm's thread and polled by main through pump, so they are
    // atomics. pushed counts clients whose initial push is complete; sessions counts SessionID
    // answers to clients 1 and up.
    std::atomic<int> pushed{0}, sessions{0};
    std::atomic<bool> answered{false};
    // onProbeData stores roundTripNs before it sets answered, so main reads a finished value once
    // answered is true.
    std::atomic<qint64> roundTripNs{0};

    void connectAll(quint16 port) {
        // Every element exists before any socket connects. Each readyRead handler captures its
        // index, not a reference, so it reaches its own Client.
        clients.resize(kWorkstations + 1);
        for (int i = 0; i <= kWorkstations; ++i) {
            Client& c = clients[i];
            c.socket = new QTcpSocket(this);
            connect(c.socket, &QTcpSocket::readyRead, this, [this, i] { onData(i); });
            c.socket->connectToHost(QHostAddress::LocalHost, port);
        }
    }
    // Each client sends name, computer name and SessionOpen in one write. The fourth ComputerName
    // field ends in i as four hex digits, e.g. i = 26 gives "02000000001a". Client 0 sends nothing
    // and so holds no session, which main relies on to find the probe.
    void openSessions() {
        for (int i = 1; i <= kWorkstations; ++i) {
            Client& c = clients[i];
            c.socket->write(frame(protocol::in::WorkstationName, {QStringLiteral("PC-%1").arg(i)}) +
                            frame(protocol::in::ComputerName, {QStringLiteral("pc%1").arg(i), "u", "0", QStringLiteral("02000000%1").arg(i, 4, 16, QLatin1Char('0'))}) +
                            frame(protocol::in::SessionOpen, {"2", "", QString::number(kFirstCard + i), "2"}));
        }
    }
    void startReports() {
        for (int i = 1; i <= kWorkstations; ++i) {
            auto* timer = new QTimer(this);
            timers.push_back(timer);
            QTcpSocket* s = clients[i].socket;
            // Each client keeps its own credit, starting at 1.0 and dropping by 1/86400 per
            // report. RemainingTime carries the credit and ConnectedTime carries 1 minus it, both
            // printed with 17 significant digits.
            auto credit = std::make_shared<double>(1.0);
            connect(timer, &QTimer::timeout, s, [s, credit] {
                *credit -= 1.0 / 86400;
                s->write(frame(protocol::in::WorkstationState, {"6"}) +
                         frame(protocol::in::RemainingTime, {QString::number(*credit, 'g', 17)}) +
                         frame(protocol::in::ConnectedTime, {QString::number(1.0 - *credit, 'g', 17)}));
            });
            // Starts are staggered by i * 1000 / kWorkstations ms (i = 75 starts at 500 ms), so
            // the reports spread over each second instead of arriving together.
            QTimer::singleShot(i * 1000 / kWorkstations, timer, [timer] { timer->start(1000); });
        }
    }
    // Sends `bytes` on the probe's socket (or on `socket`) and times it until
    // `answer` arrives.
    void probe(QTcpSocket* socket, const QByteArray& bytes, const QByteArray& answer) {
        // A null socket means client 0. The buffer and flag are cleared before the write so that
        // bytes or an answer from an earlier round cannot end this one. The clock starts before
        // the write, so the send is timed too.
        probeSocket = socket ? socket : clients[0].socket;
        awaited = answer;
        probeBuffer.clear();
        answered = false;
        probeTimer.start();
        probeSocket->write(bytes);
    }
    QTcpSocket* newSocket(quint16 port) {
        auto* s = new QTcpSocket(this);
        // A socket made here passes its data on only while it is the probe socket; main uses one
        // as the client of the bare loopback server.
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            const QByteArray bytes = s->readAll();
            if (s == probeSocket) onProbeData(bytes);
        });
        s->connectToHost(QHostAddress::LocalHost, port);
        return s;
    }
    void closeAll() {
        // Timers go before sockets, because each timer's handler writes to a socket.
        for (auto* t : timers) delete t;
        timers.clear();
        for (auto& c : clients) delete c.socket;
        clients.clear();
    }

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        // head collects bytes only until the initial push is complete; pushed turns true once and
        // stays true.
        QByteArray head;
        bool pushed = false;
    };
    void onData(int i) {
        Client& c = clients[i];
        const QByteArray bytes = c.socket->readAll();
        // Probe data is passed on before the push check, so a round trip is timed whatever state
        // the client is in.
        if (c.socket == probeSocket) onProbeData(bytes);
        if (c.pushed) {
            // i > 0 keeps the probe's own SessionID answers out of the count that main waits on.
            if (i > 0 && bytes.contains(protocol::out::SessionID)) ++sessions;
            return;
        }
        c.head += bytes;
        const qsizetype at = c.head.indexOf(protocol::out::KorvexConstants);
        // The end tag is searched from the KorvexConstants position, so an end tag from an earlier
        // frame does not complete the push.
        if (at >= 0 && c.head.indexOf(protocol::kEndTag, at) >= 0) {
            c.pushed = true;
            c.head.clear();
            ++pushed;
        }
    }
    void onProbeData(const QByteArray& bytes) {
        probeBuffer += bytes;
        // answered is checked first, so only the first match of a round sets roundTripNs.
        if (!answered && probeBuffer.contains(awaited)) {
            roundTripNs = probeTimer.nsecsElapsed();
            answered = true;
        }
    }

    std::vector<Client> clients;
    std::vector<QTimer*> timers;
    QTcpSocket* probeSocket = nullptr;
    QByteArray awaited, probeBuffer;
    QElapsedTimer probeTimer;
};

// The bare write-back: the same three updates per session (its row, what it
// used off its card, its count) by a plain loop of prepared statements, in
// one transaction on the same connection.
double bareWriteBack(const std::vector<std::shared_ptr<clsWorkstation>>& sessions) {
    // It runs on dbMain's own handle, so the baseline shares the connection, cache and schema that
    // subUpdateSessions uses. Preparing and finalizing stay outside the timed span.
    sqlite3* db = dbMain.handle();
    sqlite3_stmt *row = nullptr, *card = nullptr, *count = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE journ_sessions SET card_id = ?, client_login = ?, type = ?, computer_name = ?, "
                       "workstation_name = ?, time_connected = ?, time_connected_offpeak = ?, time_disconnected = ? WHERE ID = ?",
                       -1, &row, nullptr);
    sqlite3_prepare_v2(db, "UPDATE cards SET time_credit = MAX(0, COALESCE(time_credit, 0) - ?) WHERE ID = ?", -1, &card,
                       nullptr);
    sqlite3_prepare_v2(db, "UPDATE session_counts SET count = ?, counted_at = ? WHERE session_id = ?", -1, &count, nullptr);
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& w : sessions) {
        const QByteArray pc = w->ComputerName.toUtf8(), name = w->WorkstationName.toUtf8();
        sqlite3_bind_int(row, 1, w->CurrentCard->ID);
        // client_login is bound as an empty literal; SQLITE_STATIC is enough for a string literal.
        sqlite3_bind_text(row, 2, "", 0, SQLITE_STATIC);
        sqlite3_bind_int(row, 3, w->SessionType);
        // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on how long
        // pc and name live.
        sqlite3_bind_text(row, 4, pc.constData(), int(pc.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(row, 5, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(row, 6, w->ConnectedTime);
        sqlite3_bind_double(row, 7, w->ConnectedTimeOffPeak);
        sqlite3_bind_double(row, 8, w->DisconnectedTime);
        sqlite3_bind_int(row, 9, w->SessionID);
        sqlite3_step(row);
        // Resetting keeps the bindings, and each iteration binds every parameter again before it
        // steps.
        sqlite3_reset(row);
        // Each card loses 1/86400, the same amount each farm report takes off its credit.
        sqlite3_bind_double(card, 1, 1.0 / 86400);
        sqlite3_bind_int(card, 2, w->CurrentCard->ID);
        sqlite3_step(card);
        sqlite3_reset(card);
        sqlite3_bind_double(count, 1, w->CurrentCard->TimeCredit);
        sqlite3_bind_double(count, 2, w->Counted.CountedAt);
        sqlite3_bind_int(count, 3, w->SessionID);
        sqlite3_step(count);
        sqlite3_reset(count);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_finalize(row);
    sqlite3_finalize(card);
    sqlite3_finalize(count);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TempEnv env;
    TestDatabase db(env);
    if (!db.open()) {
        std::fprintf(stderr, "database does not open\n");
        return 1;
    }
    // The probe is the 151st workstation, so both limits are raised by one to let it connect.
    lngWorkstationCount = kWorkstations + 1;
    conConstRecord.srvMaxNumWksns = kWorkstations + 1;
    strInterfaceLanguage = QStringLiteral("rorizarur_en");
    intRatioOffPeak = intRatioDisconnected = 100;
    {
        // One transaction inserts all 250 cards with time_credit 1, IDs from kFirstCard + 1 to
        // kFirstCard + 250.
        sqlite::Transaction tr(dbMain);
        for (int i = 1; i <= kWorkstations + kProbeCards; ++i)
            dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_expiry, unlimited_play) "
                                      "VALUES (?, 1, -1, 50000, 0)"),
                       kFirstCard + i);
        tr.commit();
    }

    WorkstationServer server;
    if (!bench::listenOnLoopback(server)) return 1;
    QThread farmThread;
    Farm farm;
    farm.moveToThread(&farmThread);
    farmThread.start();

    onFarm(farm, [&] { farm.connectAll(server.listeningPort()); });
    // The count includes the probe: all 151 clients must have their initial push before any
    // session opens.
    pump([&] { return farm.pushed == kWorkstations + 1; });
    onFarm(farm, [&] { farm.openSessions(); });
    pump([&] { return farm.sessions == kWorkstations; });
    onFarm(farm, [&] { farm.startReports(); });
    // The last client's timer starts at 150 * 1000 / 150 = 1000 ms and first fires at 2000 ms, so
    // 2500 ms leaves 500 ms spare.
    pump([] { return false; }, 2500);  // every workstation has reported state 6

    // Only sessions that sessionRunning accepts are written by the bare loop, so both sides write
    // the same rows.
    std::vector<std::shared_ptr<clsWorkstation>> running;
    for (const auto& e : colWorkstations)
        if (sessionengine::sessionRunning(*e.item)) running.push_back(e.item);

    // 1. The write-back beside its bare loop, alternating.
    std::vector<double> tick, tickBare;
    for (int i = 0; i < 400; ++i) {
        QElapsedTimer t;
        t.start();
        modFunctionsDB::subUpdateSessions();
        tick.push_back(t.nsecsElapsed() / 1e6);
        tickBare.push_back(bareWriteBack(running));
        // The 2 ms pump between rounds lets queued reports reach the server, so the sessions keep
        // changing during the loop.
        pump([] { return false; }, 2);
    }

    // 2. Session request to SessionID on the probe, beside a plain loopback
    // request and answer of the same size.
    QTcpServer bare;
    // Port 0 lets the system choose a free port, and serverPort reports it.
    bare.listen(QHostAddress::LocalHost, 0);
    const QByteArray bareAnswer = frame(protocol::out::SessionID, {"123456"});
    QObject::connect(&bare, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = bare.nextPendingConnection())
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &bareAnswer] {
                // The bare server answers once a read holds the end tag, with a SessionID frame,
                // so both answers are frames of the same kind.
                if (s->readAll().contains(protocol::kEndTag)) s->write(bareAnswer);
            });
    });
    QTcpSocket* bareClient = nullptr;
    onFarm(farm, [&] { bareClient = farm.newSocket(bare.serverPort()); });
    // Probing starts only after the bare client is connected, so no round includes connection
    // setup.
    pump([&] { return bareClient->state() == QAbstractSocket::ConnectedState; });
    std::shared_ptr<clsWorkstation> probe;  // the one workstation without a session
    for (const auto& e : colWorkstations)
        if (!sessionengine::holdsSession(*e.item)) probe = e.item;

    std::vector<double> open, openBare;
    for (int i = 1; i <= kProbeCards; ++i) {
        const QByteArray request = frame(protocol::in::SessionOpen, {"2", "", QString::number(kFirstCard + kWorkstations + i), "2"});
        onFarm(farm, [&] { farm.probe(nullptr, request, protocol::out::SessionID); });
        pump([&] { return farm.answered.load(); });
        open.push_back(farm.roundTripNs / 1e6);
        // Closing the probe's session before the next request lets every SessionOpen start from no
        // session. The close runs between the two timed spans, so it is in neither.
        if (probe) modFunctions::subSessionClose(*probe);
        onFarm(farm, [&] { farm.probe(bareClient, request, bareAnswer); });
        pump([&] { return farm.answered.load(); });
        openBare.push_back(farm.roundTripNs / 1e6);
        pump([] { return false; }, 5);
    }

    std::printf("sessions running: %zu of %d\n", running.size(), kWorkstations);
    print("write-back of every running session, one tick", median(tick), median(tickBare), "< 5 ms, ratio <= 2");
    print("SessionOpen to SessionID round trip", median(open), median(openBare), "< 5 ms");

    // Sockets and timers are deleted on the farm's thread before that thread is stopped.
    onFarm(farm, [&] { farm.closeAll(); });
    farmThread.quit();
    farmThread.wait();
    trafficboxes::clear();
    return 0;
}
