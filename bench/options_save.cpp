// A whole Save of the options dialog with 150 workstations connected over
// loopback (no lock-down or database change), the six message and logo files
// present and sent. Prints the median of
//   - the Save itself (until the dialog has closed),
//   - the Save until every workstation has received its whole push,
// beside a bare baseline from the same run (the same push bytes written to
// the same sockets by a plain loop, until received) and the ratio; and the
// longest gap between two ticks of the half-second state timer meanwhile.
//
// The workstations live in a thread of their own, each reading what it is
// sent and reporting its state once a second.

#include "core/constants.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/journal.h"
#include "options/frm_options.h"
#include "server/admission.h"
#include "server/link_send.h"
#include "server/protocol.h"
#include "server/workstation_server.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"
#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

using bench::median;
using bench::onFarm;
using bench::pump;

constexpr int kWorkstations = 150;

class Farm : public QObject {
public:
    std::atomic<qint64> received{0};
    std::atomic<int> pushed{0};

    void connectAll(quint16 port) {
        const QByteArray state = protocol::encode(protocol::in::WorkstationState, {QStringLiteral("2")});
        for (int i = 0; i < kWorkstations; ++i) {
            auto* s = new QTcpSocket(this);
            sockets.push_back(s);
            auto* seen = new QByteArray;
            connect(s, &QTcpSocket::readyRead, this, [this, s, seen] {
                const QByteArray bytes = s->readAll();
                received += bytes.size();
                if (pushed < kWorkstations) {
                    *seen += bytes;
                    if (seen->contains(protocol::out::KorvexConstants)) {
                        ++pushed;
                        seen->clear();
                        seen->squeeze();
                        *seen = QByteArray(1, '\0');
                    }
                }
            });
            connect(s, &QObject::destroyed, this, [seen] { delete seen; });
            s->connectToHost(QHostAddress::LocalHost, port);
            auto* timer = new QTimer(this);
            timers.push_back(timer);
            connect(timer, &QTimer::timeout, s, [s, state] { s->write(state); });
            QTimer::singleShot(i * 1000 / kWorkstations, timer, [timer] { timer->start(1000); });
        }
    }
    void closeAll() {
        for (auto* t : timers) delete t;
        timers.clear();
        for (auto* s : sockets) delete s;
        sockets.clear();
    }

private:
    std::vector<QTcpSocket*> sockets;
    std::vector<QTimer*> timers;
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// The bytes Save sends one workstation: the configuration, then the six files.
QByteArray pushBytes() {
    QByteArray bytes = configpush::configurationMessages();
    const std::pair<const QString*, int> files[] = {{&strMsgPathBlocked, 1}, {&strMsgPathIntro, 0}, {&strLogoPath, 5},
                                                    {&strMsgPathNoCredit, 2}, {&strMsgPathSessionEnd, 3}, {&strMsgPathSessionPaused, 4}};
    for (const auto& [path, kind] : files) {
        QFile f(*path);
        f.open(QIODevice::ReadOnly);
        bytes += QByteArray(protocol::out::FileSend) + QByteArray::number(kind) + protocol::kSeparator + f.readAll() +
                 protocol::kEndTag;
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TempEnv env;
    modFunctions::subGetSystemSettings();
    TestDatabase db(env);
    if (!db.open()) return 1;
    conConstRecord.srvMaxNumWksns = kWorkstations;
    lngWorkstationCount = kWorkstations;
    strAdminPassword.clear();
    intCnxTestActive = 0;
    intModifyMsgLogoFiles = 1;
    // The message files as the workstations show them, and a logo.
    QByteArray message = "{\\rtf1\\ansi\\ansicpg874{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs28 ";
    while (message.size() < 8000) message += "\\'ca\\'c7\\'d1\\'ca\\'b4\\'d5 Welcome to the cafe\\par ";
    message += "}";
    for (const QString* path : {&strMsgPathIntro, &strMsgPathBlocked, &strMsgPathNoCredit, &strMsgPathSessionEnd,
                                &strMsgPathSessionPaused})
        writeFile(*path, message);
    QImage logo(200, 120, QImage::Format_RGB32);
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x) logo.setPixel(x, y, qRgb(x, y * 2, (x * y) & 255));
    logo.save(strLogoPath);

    WorkstationServer server;
    if (!bench::listenOnLoopback(server)) return 1;
    QThread farmThread;
    Farm farm;
    farm.moveToThread(&farmThread);
    farmThread.start();
    onFarm(farm, [&] { farm.connectAll(server.listeningPort()); });
    pump([&] { return farm.pushed == kWorkstations && colWorkstations.count() == kWorkstations; });
    const int connected = colWorkstations.count();

    // The half-second tick runs as in the program; its gaps are watched.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longestGap = 0;
    bool watching = false;
    QObject::connect(&server.tmrStateUpdade, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (watching) longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    server.tmrStateUpdade.start();
    pump([] { return false; }, 1500);

    const QByteArray bytes = pushBytes();
    const qint64 perRound = qint64(bytes.size()) * kWorkstations;
    std::vector<double> save, delivered, bare;
    for (int round = 0; round < 7; ++round) {
        frmOptions dialog;
        watching = true;
        const qint64 before = farm.received;
        QElapsedTimer t;
        t.start();
        dialog.cmdSave->click();
        save.push_back(t.nsecsElapsed() / 1e6);
        // Heartbeats and answers travel too: at least the push must arrive.
        pump([&] { return farm.received - before >= perRound; });
        delivered.push_back(t.nsecsElapsed() / 1e6);
        watching = false;
        pump([] { return false; }, 300);

        const qint64 bareBefore = farm.received;
        t.restart();
        for (const auto& e : colWorkstations) e.item->Cnx->write(bytes);
        pump([&] { return farm.received - bareBefore >= perRound; });
        bare.push_back(t.nsecsElapsed() / 1e6);
        pump([] { return false; }, 300);
    }

    std::printf("workstations connected: %d of %d, push per workstation %lld bytes\n", connected, kWorkstations,
                static_cast<long long>(bytes.size()));
    bench::print("Save (until the dialog closed)", median(save), median(bare), "< 2000 ms");
    bench::print("Save until every push was received", median(delivered), median(bare), "< 2000 ms");
    std::printf("%-52s %9lld ms   (goal <= 1000 ms)\n", "longest gap of the half-second tick during Saves",
                static_cast<long long>(longestGap));

    server.tmrStateUpdade.stop();
    onFarm(farm, [&] { farm.closeAll(); });
    farmThread.quit();
    farmThread.wait();
    colWorkstations.clear();
    return 0;
}
