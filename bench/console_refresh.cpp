// The workstation console under load: 150 places, 150 workstations
// connected over loopback in every state and session kind, offscreen.
// Prints medians (and the 99th percentile of the refresh) of
//   - one refresh of the tile area with the detail panel of a selected tile,
//     with the group console's lines, and with the panel of a workstation
//     whose chat holds 600 lines,
//   - rebuilding the tile area from 24 to 150 places,
//   - a console command reaching the 150 workstations,
// each beside a bare baseline from the same run: the same texts, pictures
// and tooltips set on 150 plain label sets; the same bytes written to the
// same sockets by a plain loop; and
//   - a change of the tile size at 150 places, tile 137 chosen and focused:
//     without a screen reader; with one listening in the program (each
//     notice read as the accessibility bridge reads it, the notices counted
//     by kind); and, where Qt's bridge to the accessibility bus is active
//     (under xvfb-run dbus-run-session, QT_QPA_PLATFORM=xcb and
//     QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), with a reader on that bus
//     (screen_reader.py, the system's Python with its GObject bindings):
//     from the change until the reader has read what every notice names.

#include "bench_support.h"
#include "console/console.h"
#include "console/console_pictures.h"
#include "console/uc_workstation.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/user.h"
#include "core/workstation.h"
#include "server/known_workstations.h"
#include "server/protocol.h"
#include "server/server_hooks.h"
#include "support/db_fixture.h"
#include "support/link_fixture.h"
#include "support/temp_env.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

using bench::median;
using bench::onFarm;
using bench::print;
using bench::pump;

constexpr int kPlaces = 150;

// The workstations: each connects, reports its names and its state and
// session kind, and reads what it is sent.
class Farm : public QObject {
public:
    std::atomic<int> connected{0};
    void connectAll(quint16 port) {
        using namespace protocol::in;
        for (int i = 1; i <= kPlaces; ++i) {
            auto* s = new QTcpSocket(this);
            sockets.push_back(s);
            // A workstation program reports its names and state at once
            // after it connects, before its configuration push arrives.
            connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
            connect(s, &QTcpSocket::connected, this, [this, s, i] {
                ++connected;
                report(s, i);
            });
            s->connectToHost(QHostAddress::LocalHost, port);
        }
    }
    void report(QTcpSocket* s, int i) {
        using namespace protocol::in;
        const QString n = QString::number(i);
        const qint16 state = static_cast<qint16>(i % 12);
        const qint16 type = state >= 4 ? static_cast<qint16>(1 + i % 5) : 0;
        QByteArray bytes = protocol::encode(WorkstationName, {QStringLiteral("PC-%1").arg(i, 3, 10, QLatin1Char('0'))}) +
                           protocol::encode(ComputerName, {QStringLiteral("pc") + n, QStringLiteral("user"),
                                                           QStringLiteral("0"),
                                                           QStringLiteral("0200000%1").arg(i, 5, 16, QLatin1Char('0'))}) +
                           protocol::encode(WorkstationState, {QString::number(state)});
        if (type > 0)
            bytes += protocol::encode(SessionType, {QString::number(type)}) +
                     protocol::encode(ConnectedTime, {QStringLiteral("0.01")}) +
                     protocol::encode(RemainingTime, {QStringLiteral("0.02")}) +
                     protocol::encode(RemTimeAparent, {QStringLiteral("0.02")});
        s->write(bytes);
    }
    void closeAll() {
        for (auto* s : sockets) delete s;
        sockets.clear();
    }

private:
    std::vector<QTcpSocket*> sockets;
};

// What the tile of a place shows, for the baseline.
struct TileTexts {
    QString caption, stateText, computer, customerId, customerInfo;
    int state, sessionMark, badge;
};

TileTexts textsOf(const clsWorkstation& r) {
    static const qint32 stateTexts[] = {10171, 10172, 10173, 10179, 10178, 10175, 10174, 10620, 10176, 10177, 10596, 10626};
    static const int pictures[] = {1, 1, 1, 1, 1, 2, 3, 3, 2, 2, 2, 2};
    static const int severities[] = {4, 4, 1, 3, 3, 1, 1, 1, 3, 3, 3, 1};
    TileTexts t;
    const int s = std::clamp<int>(r.State, 0, 11);
    t.caption = r.WorkstationName;
    t.stateText = modFunctions::funLoadResString(stateTexts[s]);
    t.computer = QStringLiteral("\\\\") + r.ComputerName;
    t.customerId = r.SessionType == 2 ? modFunctions::funLoadResString(10850) + QString::number(r.CurrentCard->ID)
                                      : QString();
    t.customerInfo = modFunctions::funLoadResString(10188) + u' ' + modGlobalFunctions::funFormatTime(r.RemainingTimeAparent);
    t.state = pictures[s];
    t.sessionMark = 1 + r.SessionType % 6;
    t.badge = severities[s];
    return t;
}

struct PlainTile {
    QLabel *name, *state, *picture, *mark, *badge;
};

// A screen reader listening: each notice read as the accessibility bridge
// reads it (the object told, its name, role and state, its place in its
// parent), and counted by kind.
namespace reader {
int notices = 0;
QMap<int, int> kinds;
void listen(QAccessibleEvent* event) {
    ++notices;
    ++kinds[int(event->type())];
    QAccessibleInterface* told = event->accessibleInterface();
    if (!told) return;
    (void)told->text(QAccessible::Name);
    (void)told->role();
    (void)told->state();
    if (QAccessibleInterface* parent = told->parent()) {
        (void)parent->indexOfChild(told);
        (void)parent->childCount();
    }
}
QString byKind() {
    QStringList parts;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        parts << QStringLiteral("0x%1: %2").arg(it.key(), 0, 16).arg(it.value() / 6);
    return parts.join(QStringLiteral(", "));
}
}  // namespace reader

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TempEnv env;
    TestDatabase db(env);
    applyDefaultSettings();
    if (!db.open()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    intModifyLockdown = 0;
    lngWorkstationCount = kPlaces;
    conConstRecord.srvMaxNumWksns = kPlaces;
    objCurrentUser.login = QStringLiteral("admin");
    objCurrentUser.AccessCards = objCurrentUser.AccessClients = objCurrentUser.AccessUnblock = true;
    serverHooks().addEvent = [](qint32, qint32, qint32, const QString&, qint32, const QString&, qint32) {};

    WorkstationServer server;
    if (!bench::listenOnLoopback(server)) return 1;

    // The workstations page on a window of its own.
    QMainWindow window;
    auto* client = new QWidget(&window);
    window.setCentralWidget(client);
    window.resize(1200, 900);
    auto* pageFrame = new QFrame(client);
    twips::place(pageFrame, 120, 435, 14000, 12000);
    console::WorkstationPage page;
    ControlArray<QLabel> lbl;
    console::designWorkstationsPage(page, pageFrame, lbl);
    console::designWorkstationMenus(page, window.menuBar()->addMenu(QStringLiteral("W")), &window);
    console::ConsoleHost host;
    host.window = &window;
    host.fraFunctions1 = pageFrame;
    auto* startMenu = new QMenu(&window);
    for (int i = 1; i <= 20; ++i) host.mnuCrdStartSessionWorkstation.insert(i, startMenu->addAction(QString()));
    console::WorkstationConsole* console = console::attach(page, host);
    window.show();
    console->subInitWorkstations();

    QThread farmThread;
    Farm farm;
    farm.moveToThread(&farmThread);
    farmThread.start();
    onFarm(farm, [&] { farm.connectAll(server.listeningPort()); });
    pump([&] { return colWorkstations.count() == kPlaces && colKnownWorkstations.count() == kPlaces; }, 60000);
    pump([] { return false; }, 1000);
    std::printf("workstations connected: %d, places known: %d of %d\n", colWorkstations.count(),
                colKnownWorkstations.count(), kPlaces);

    // The baseline's label sets.
    QWidget plain;
    std::vector<PlainTile> plainTiles;
    for (int i = 0; i < kPlaces; ++i)
        plainTiles.push_back({new QLabel(&plain), new QLabel(&plain), new QLabel(&plain), new QLabel(&plain),
                              new QLabel(&plain)});
    plain.show();

    // 1. The refresh, a tile selected and then the console; every record's
    // times move between refreshes, as the workstations' reports do.
    const auto advance = [] {
        for (const auto& e : colWorkstations) {
            e.item->RemainingTimeAparent = std::max(0.0, e.item->RemainingTimeAparent - 1.0 / 86400);
            e.item->ConnectedTime += 1.0 / 86400;
        }
    };
    std::vector<double> refreshPanel, refreshConsole, refreshChat, bare;
    const auto bareRefresh = [&] {
        QElapsedTimer t;
        t.start();
        for (int p = 1; p <= kPlaces; ++p) {
            const TileTexts x = textsOf(*modFunctions::funFindWorkstationByMac(*colKnownWorkstations.at(p)));
            const PlainTile& l = plainTiles[p - 1];
            l.name->setText(x.caption);
            l.name->setToolTip(x.computer);
            l.state->setText(x.stateText);
            l.state->setToolTip(x.customerInfo);
            l.picture->setPixmap(consolepictures::state(x.state));
            l.mark->setPixmap(consolepictures::sessionType(x.sessionMark));
            l.badge->setPixmap(consolepictures::status(x.badge));
            for (QLabel* pic : {l.picture, l.mark, l.badge}) pic->setToolTip(x.customerId);
        }
        bare.push_back(t.nsecsElapsed() / 1e6);
    };
    const auto refresh = [&](std::vector<double>& into) {
        advance();
        QElapsedTimer t;
        t.start();
        console->subUpdateUIWorkstations();
        into.push_back(t.nsecsElapsed() / 1e6);
    };
    console->ucWorkstations_Click(7);
    for (int i = 0; i < 400; ++i) {
        refresh(i < 200 ? refreshPanel : refreshConsole);
        if (i == 199) console->fraWksnConsole_Click();
        bareRefresh();
        QCoreApplication::processEvents();
    }
    // A member's session (place 8) selected, its chat as long as its bound
    // lets it grow (600 lines of some 100 characters), unchanged between
    // refreshes.
    std::shared_ptr<clsWorkstation> chatting = modFunctions::funFindWorkstationByMac(*colKnownWorkstations.at(8));
    chatting->ChatHistory.clear();
    for (int k = 0; k < 600; ++k)
        chatting->ChatHistory.append(QStringLiteral("12:%1:00 customer: line %2 ").arg(k % 60, 2, 10, QLatin1Char('0')).arg(k) +
                                     QString(80, u'x'));
    console->ucWorkstations_Click(8);
    for (int i = 0; i < 200; ++i) {
        refresh(refreshChat);
        bareRefresh();
        QCoreApplication::processEvents();
    }

    // 2. Rebuilding 24 to 150 places.
    std::vector<double> rebuild;
    for (int i = 0; i < 10; ++i) {
        lngWorkstationCount = 24;
        console->subInitWorkstations();
        lngWorkstationCount = kPlaces;
        QElapsedTimer t;
        t.start();
        console->subInitWorkstations();
        rebuild.push_back(t.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }

    // 3. A console command to all 150 (pause: every one in use).
    for (const auto& e : colWorkstations) e.item->State = 6;
    const QByteArray pause = protocol::encode(protocol::out::PauseWksn);
    std::vector<double> command, commandBare;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer t;
        t.start();
        console->cmdConsoleButtons_Click(5);
        command.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        for (const auto& e : colWorkstations) e.item->Cnx->write(pause);
        commandBare.push_back(t.nsecsElapsed() / 1e6);
        pump([] { return false; }, 5);
    }

    // 4. The tile size changed by the menu at 150 places, tile 137 chosen
    // and focused: without a screen reader, and with one listening (Qt's
    // accessibility on, every notice read as a reader's bridge reads it).
    console->mnuWksnSize_Click(1);
    console->ucWorkstations_Click(137);
    QApplication::setActiveWindow(&window);
    pump([&] { return window.isActiveWindow(); }, 2000);
    const auto sizeChanges = [&](std::vector<double>& into) {
        for (int i = 0; i < 6; ++i) {
            console->focusTile(console->selectedTile());
            QElapsedTimer t;
            t.start();
            console->mnuWksnSize_Click(i % 2 == 0 ? 2 : 1);
            QCoreApplication::processEvents();
            into.push_back(t.nsecsElapsed() / 1e6);
        }
    };
    std::vector<double> sizeQuiet, sizeRead;
    sizeChanges(sizeQuiet);
    // Qt tells a reader nothing while no accessibility bridge is active
    // (offscreen): the reader's figures need Qt's bridge to the bus.
    pump([] { return QAccessible::isActive(); }, 5000);
    const bool accessibilityOn = QAccessible::isActive();
    QAccessible::installUpdateHandler(reader::listen);
    sizeChanges(sizeRead);
    QAccessible::installUpdateHandler(nullptr);
    // A screen reader on the accessibility bus (Qt's bridge to it active:
    // Xvfb, D-Bus and the bus's launcher): from the change until the reader
    // has read what every notice names.
    std::vector<double> sizeBus;
    int busNotices = 0;
    QProcess busReader;
    if (accessibilityOn) {
        // The system's Python, which has its GObject bindings.
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                     : QStringLiteral("python3");
        busReader.start(python, {QStringLiteral(BENCH_DIR "/screen_reader.py")});
        QByteArray said;
        const auto line = [&](const char* start) {
            said += busReader.readAllStandardOutput();
            const qsizetype at = said.indexOf(start);
            if (at < 0) return false;
            const qsizetype end = said.indexOf('\n', at);
            if (end < 0) return false;
            busNotices = said.mid(at).split(' ').value(1).trimmed().toInt();
            said.remove(0, end + 1);
            return true;
        };
        const bool ready = [&] {
            pump([&] { return line("ready") || busReader.state() == QProcess::NotRunning; }, 10000);
            return busReader.state() == QProcess::Running;
        }();
        if (ready) pump([] { return false; }, 500);  // the bridge hears of the reader
        for (int i = 0; ready && i < 6; ++i) {
            console->focusTile(console->selectedTile());
            pump([] { return false; }, 300);
            said += busReader.readAllStandardOutput();
            said.clear();
            const int before = busNotices;
            QElapsedTimer t;
            t.start();
            console->mnuWksnSize_Click(i % 2 == 0 ? 2 : 1);
            pump([&] { return line("quiet"); }, 60000);
            sizeBus.push_back(t.nsecsElapsed() / 1e6 - 100);
            if (i == 5) busNotices -= before;
        }
        busReader.kill();
        busReader.waitForFinished();
    }
    const bool focusKept = QApplication::focusWidget() == console->ucWorkstations[137];

    print("refresh, 150 tiles + detail panel (median)", median(refreshPanel), median(bare), "< 5 ms, 2x");
    print("refresh, 150 tiles + detail panel (99th pct)", bench::percentile(refreshPanel, 99), bench::percentile(bare, 99), "< 15 ms");
    print("refresh, 150 tiles + panel with a 600-line chat (median)", median(refreshChat), median(bare), "< 5 ms, 2x");
    print("refresh, 150 tiles + console lines (median)", median(refreshConsole), median(bare), "< 5 ms, 2x");
    print("refresh, 150 tiles + console lines (99th pct)", bench::percentile(refreshConsole, 99), bench::percentile(bare, 99), "< 15 ms");
    print("rebuild of the tile area, 24 to 150 places", median(rebuild), 0, "< 300 ms");
    print("console command to 150 workstations", median(command), median(commandBare), "< 20 ms");
    print("tile size changed at 150 places, no screen reader", median(sizeQuiet), 0, "< 300 ms");
    if (accessibilityOn) {
        print("tile size changed at 150 places, a screen reader listening", median(sizeRead), median(sizeQuiet),
              "near the rebuild's own cost");
        std::printf("  notices a reader got a change: %d (%s); focus on tile 137 after: %s\n", reader::notices / 6,
                    qPrintable(reader::byKind()), focusKept ? "yes" : "no");
    }
    if (sizeBus.empty())
        std::printf("tile size changed with a screen reader: skipped (%s: see docs/console.md, \"Benchmark\")\n",
                    accessibilityOn ? "no Python with its GObject bindings" : "no accessibility bridge");
    else
        print("tile size changed, a screen reader on the bus", median(sizeBus), median(sizeQuiet), "near the rebuild's own cost"),
            std::printf("  notices the reader read in the last change: %d\n", busNotices);

    delete console;
    onFarm(farm, [&] { farm.closeAll(); });
    farmThread.quit();
    farmThread.wait();
    colWorkstations.clear();
    return 0;
}
