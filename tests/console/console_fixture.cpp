#include "console_fixture.h"

#include "core/settings.h"
#include "core/statusbar.h"
#include "core/user.h"
#include "dialogs/dialog_openers.h"
#include "server/magic_packet.h"

#include <QFrame>
#include <QMenuBar>
#include "core/twips.h"
#include <QNetworkDatagram>

// The base SetUp runs first, so the link and database exist before the console globals are put
// back to a known state for this test.
void ConsoleTest::SetUp() {
    SessionTest::SetUp();
    intModifyLockdown = 0;
    lngWorkstationSize = 1;
    blnConsoleActive = true;
    objSelectedWorkstation = std::make_shared<clsWorkstation>();
    objCurrentUser = clsUser{};
    objCurrentUser.login = QStringLiteral("somchai");

    window = std::make_unique<QMainWindow>();
    auto* client = new QWidget(window.get());
    window->setCentralWidget(client);
    window->resize(800, 600);
    fraFunctions1 = new QFrame(client);
    fraFunctions1->setObjectName(QStringLiteral("fraFunctions_1"));
    // The frame is placed in twips before designWorkstationsPage runs, so the page lays out inside
    // a frame of known size.
    twips::place(fraFunctions1, 120, 435, 9570, 5535);
    tabs = new QWidget(client);
    tabs->setFocusPolicy(Qt::StrongFocus);
    console::designWorkstationsPage(page, fraFunctions1, lbl);
    QMenu* menu = window->menuBar()->addMenu(QStringLiteral("Workstations"));
    console::designWorkstationMenus(page, menu, window.get());
    QMenu* mode = window->menuBar()->addMenu(QStringLiteral("Mode"));
    mnuFunctions1 = mode->addAction(QStringLiteral("Workstations"));
    mnuFunctions1->setCheckable(true);
    mnuFunctions1->setChecked(true);

    startMenu = new QMenu(window.get());
    startFirst = startMenu->addAction(QStringLiteral("first"));
    startMenu->addSeparator();
    // The items are keyed from 1. Only item 1 starts visible and none starts enabled.
    for (int i = 1; i <= 20; ++i) {
        QAction* a = startMenu->addAction(QString());
        a->setVisible(i == 1);
        a->setEnabled(false);
        startItems.insert(i, a);
    }
    startCommand = new QAction(window.get());
    startButton = new QPushButton(client);
    startTwin = new QAction(window.get());

    // attach receives the page already designed above. setDefaultButton records the button the
    // console makes default, so tests can read it from defaultButton.
    console::ConsoleHost host;
    host.window = window.get();
    host.fraFunctions1 = fraFunctions1;
    host.mnuFunctions1 = mnuFunctions1;
    host.mnuCrdStartSessionFirstCilent = startFirst;
    host.mnuCrdStartSessionWorkstation = startItems;
    host.startSessionCommands = {startCommand, startButton};
    host.startSessionTwins = {startTwin};
    host.setDefaultButton = [this](QPushButton* b) { defaultButton = b; };
    console = console::attach(page, host);
    window->show();

    // Instead of opening a dialog, each opener appends "recharge <type>" or "history <type>" to
    // dialogsOpened.
    dialogs::openers().showRecharge = [this](QWidget*, qint32 type) {
        dialogsOpened << QStringLiteral("recharge %1").arg(type);
    };
    dialogs::openers().showCardHistory = [this](QWidget*, qint32 type) {
        dialogsOpened << QStringLiteral("history %1").arg(type);
    };
}

// The console is deleted while the window, which owns every widget of the page through
// fraFunctions1, still exists.
void ConsoleTest::TearDown() {
    dialogs::resetOpeners();
    delete console;
    console = nullptr;
    window.reset();
    objSelectedWorkstation = std::make_shared<clsWorkstation>();
    objCurrentUser = clsUser{};
    SessionTest::TearDown();
}

void ConsoleTest::places(int count, int size) {
    lngWorkstationCount = count;
    lngWorkstationSize = size;
    // subInitWorkstations rebuilds the tiles from the count and size just set, so tile() is only
    // meaningful after places().
    console->subInitWorkstations();
}

// Pads n to two upper-case hexadecimal digits: n = 10 gives "02000000000A", and n = 7 gives
// "020000000007".
QString ConsoleTest::defaultMac(int n) { return QStringLiteral("0200000000%1").arg(n, 2, 16, QLatin1Char('0')).toUpper(); }

std::unique_ptr<FakeWorkstation> ConsoleTest::station(int n, const QString& mac) {
    auto w = connectWorkstation();
    const QString number = QString::number(n);
    // Both frames go out in one send. The ComputerName fields are the computer name, a user, "0"
    // and the adapter address.
    send(*w, msg(protocol::in::WorkstationName, {QStringLiteral("PC-") + number}) +
                 msg(protocol::in::ComputerName, {QStringLiteral("pc") + number, QStringLiteral("user"),
                                                  QStringLiteral("0"), mac.isEmpty() ? defaultMac(n) : mac}));
    // Drops the server's replies to the names, so tags() sees only the traffic that follows.
    w->clearReceived();
    return w;
}

void ConsoleTest::report(FakeWorkstation& w, int state, int sessionType) {
    QByteArray bytes = msg(protocol::in::WorkstationState, {QString::number(state)});
    // With a type of 0 or less no SessionType frame is sent, and the station keeps whatever type
    // it reported before.
    if (sessionType > 0) bytes += msg(protocol::in::SessionType, {QString::number(sessionType)});
    send(w, bytes);
    w.clearReceived();
}

QList<QByteArray> ConsoleTest::tags(const FakeWorkstation& w) {
    QList<QByteArray> out;
    QByteArray rest = w.received();
    protocol::Frame frame;
    // takeFrame consumes rest one frame at a time. Heartbeat and date frames are skipped because
    // they arrive on timers and would make tag lists depend on timing.
    while (protocol::takeFrame(rest, frame))
        if (frame.tag != protocol::out::ServerHeartBeat && frame.tag != protocol::out::ServerDate) out << frame.tag;
    return out;
}

MagicPacketCatcher::MagicPacketCatcher() {
    // Port 0 lets the system choose a free port, and the environment variable hands that port to
    // clsMagicPacket.
    socket_.bind(QHostAddress(QHostAddress::LocalHost), 0);
    qputenv(clsMagicPacket::kLoopbackSwitch, QByteArray::number(socket_.localPort()));
}

MagicPacketCatcher::~MagicPacketCatcher() { qunsetenv(clsMagicPacket::kLoopbackSwitch); }

QStringList MagicPacketCatcher::addresses() {
    FakeWorkstation::settle(30);
    while (socket_.hasPendingDatagrams()) {
        const QByteArray data = socket_.receiveDatagram().data();
        // Only packets of the expected size that open with six 0xFF bytes count. Bytes 6 to 11
        // hold the first copy of the address, and got_ keeps growing across calls.
        if (data.size() == clsMagicPacket::kPacketSize && data.startsWith(QByteArray(6, char(0xFF))))
            got_ << QString::fromLatin1(data.mid(6, 6).toHex().toUpper());
    }
    return got_;
}
