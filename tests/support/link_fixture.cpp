/*
 * Resets the program's global settings and state before each link test, and starts a workstation
 * server on loopback with system-chosen ports. Server hooks record the events and the client
 * password writes the server reports. The helpers connect fake workstations and wait on replies: a
 * round trip through ServerDate marks that the server has handled everything sent before it.
 * TearDown removes the server first and the database last.
 */
#include "support/link_fixture.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "server/known_workstations.h"
#include "server/shown_places.h"
#include "server/link_send.h"
#include "server/lookup_throttle.h"
#include "server/server_hooks.h"
#include "server/traffic_boxes.h"

#include <QHostAddress>

// Puts the global settings listed here back to fixed values, so one test's changes do not carry
// into the next. The file paths are built from strDataFolder, so it must be set first.
void applyDefaultSettings() {
    conConstRecord = clsConstRecord{};
    objCurrentUser = clsUser{};
    lngWorkstationCount = 24;
    strAdminPassword.clear();
    strMonetarySymbol = QStringLiteral("฿");
    strMonetaryFormat = QStringLiteral("# ### ##0.#0 </currSymbol>");
    strInterfaceLanguage = QStringLiteral("rorizarur_en");
    intInterfaceLanguageCharset = 0;
    intStartForceConnected = 0;
    intActivateSelfService = 1;
    intActivateCards = 1;
    intActivateClients = 1;
    intUsageDefault = 2;
    intFollowInterval = 5;
    intHideCardNumber = 0;
    intLogURLs = 0;
    intEnablePause = 0;
    intDefaultState = 2;
    intDefaultMode = 1;
    intModifyLockdown = 1;
    intModifyMsgLogoFiles = 0;
    strLogoPath = strDataFolder + QStringLiteral("/logo.png");
    strMsgPathIntro = strDataFolder + QStringLiteral("/intro.rtf");
    strMsgPathBlocked = strDataFolder + QStringLiteral("/blocked.rtf");
    strMsgPathNoCredit = strDataFolder + QStringLiteral("/nocredit.rtf");
    strMsgPathSessionEnd = strDataFolder + QStringLiteral("/sessionend.rtf");
    strMsgPathSessionPaused = strDataFolder + QStringLiteral("/sessionpaused.rtf");
    strDBPath = strDataFolder + QStringLiteral("/rorizarur.mdb");
    strServerComputerName = QStringLiteral("counter");
    strServerMacAddress.clear();
    lngServerPort = 4646;
    blnAutoWksnConnection = true;
    intPostPaidMode = 1;
    intPostPaidSubMode = 2;
    dblPostPaidEndTimeIncrement = dblPostPaidBaseTimeIncrement = dblPostPaidMinBilledTime = 5.0 / 1440;
    intRatioDisconnected = 100;
    intRatioOffPeak = 100;
    dblOffPeakStart = 20.0 / 24;
    dblOffPeakStop = 7.0 / 24;
    intCrdMsgActive = 1;
    intCrdMsgDelay1 = 5;
    intCrdMsgDelay2 = 2;
    intSelfServMsgActive = 0;
    sngSelfServMsgBalanceDelta = 0;
    intCnxTestActive = 0;  // tests switch it on with a loopback host
    strCnxTestServer = QStringLiteral("127.0.0.1");
    strCnxTestPort = QStringLiteral("80");
    intCnxTestNotify = 1;
    intCleanupAlignIcons = 1;
    intCleanupDocHistory = 1;
    intCleanupBackground = 0;
    strCleanupBackgroundPath.clear();
    intCleanupIESettings = 1;
    intCleanupIEHomePage = 1;
    strCleanupIEHomePagePath = QStringLiteral("about:blank");
    intCleanupIMSettings = 1;
    intBatchStartEnabled = 0;
    intBatchEndEnabled = 0;
    strBatchStartPath = strDataFolder + QStringLiteral("/session_batch_start.bat");
    strBatchEndPath = strDataFolder + QStringLiteral("/session_batch_end.bat");
    intBatchWindowStyle = 1;
    intForbidIE = intForbidMozilla = intForbidNetscape = intForbidOE = 1;
    arrForbiddenApps.clear();
    arrMacAddresses.clear();
}

// Opens the database after the defaults are applied. The server starts only after the lists are
// cleared and the recording hooks are installed, so it starts against empty state.
void LinkTest::SetUp() {
    db = std::make_unique<TestDatabase>(env);
    applyDefaultSettings();
    ASSERT_TRUE(db->open());
    blnServerRunning = false;
    blnInternetConnected = false;
    colWorkstations.clear();
    colKnownWorkstations.clear();
    knownworkstations::forgetPendingSave();
    knownworkstations::forgetRun();
    shownplaces::forget();
    colStatusBarMessages.clear();
    trafficboxes::clear();
    filetransfer::resetReports();
    lookupthrottle::reset();
    resetServerHooks();
    serverHooks().addEvent = [this](qint32 type, qint32 session, qint32 card, const QString& login, qint32 income,
                                    const QString& label, qint32 level) {
        events << RecordedEvent{type, session, card, login, income, label, level};
    };
    serverHooks().updateClientPassword = [this](const QString& login, double, const QString& password) {
        clientRowWrites << login + u'/' + password;
        return true;
    };

    startServer();
}

// Port 0 lets the system pick free ports, and listeningPort() tells clients which one.
void LinkTest::startServer() {
    server = std::make_unique<WorkstationServer>();
    WorkstationServer::Endpoints ends;
    ends.bindAddress = QHostAddress(QHostAddress::LocalHost);
    ends.tcpPort = 0;
    ends.discoveryPort = 0;
    server->setEndpoints(ends);
    server->subInitServer();
    ASSERT_TRUE(server->isListening());
}

// A short settle lets the sockets' last events run before the hooks are reset and the database is
// closed.
void LinkTest::TearDown() {
    server.reset();
    colWorkstations.clear();
    colKnownWorkstations.clear();
    colStatusBarMessages.clear();
    trafficboxes::clear();
    FakeWorkstation::settle(5);
    resetServerHooks();
    appclock::reset();
    db.reset();
}

// Waits until the server's constants message has fully arrived (its tag, then an end marker after
// it), and lets any further greeting settle. It then clears received, so the test sees only what
// follows.
std::unique_ptr<FakeWorkstation> LinkTest::connectWorkstation() {
    auto w = std::make_unique<FakeWorkstation>(server->listeningPort());
    EXPECT_TRUE(w->connectToServer());
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] {
        const qsizetype at = w->received().indexOf(protocol::out::KorvexConstants);
        return at >= 0 && w->received().indexOf(E, at) >= 0;
    }));
    FakeWorkstation::settle(20);
    w->clearReceived();
    return w;
}

std::shared_ptr<clsWorkstation> LinkTest::record(int n) const {
    return colWorkstations.item(QStringLiteral("Key: ") + QString::number(n));
}

// Appends a ServerDate request to the bytes. One more ServerDate reply than before marks that the
// server has answered it, after handling what came first.
void LinkTest::sendAndWait(FakeWorkstation& w, const QByteArray& bytes) {
    const int before = w.count(protocol::out::ServerDate);
    w.sendRaw(bytes + QByteArray(protocol::in::ServerDate) + E);
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return w.count(protocol::out::ServerDate) > before; }));
}

QList<qint32> LinkTest::eventTypes() const {
    QList<qint32> types;
    for (const auto& e : events) types << e.type;
    return types;
}

// Reads the session id from the SessionID reply, between the tag and the next end marker. Returns
// 0 when no reply comes.
qint32 LinkTest::openPostPaidSession(FakeWorkstation& w) {
    w.send(protocol::in::SessionOpen, {"1", "", "", "2"});
    if (!w.waitForReceived(protocol::out::SessionID)) return 0;
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return w.received().endsWith(E); }));
    const QByteArray& got = w.received();
    const qsizetype at = got.indexOf(protocol::out::SessionID) + protocol::kTagLength;
    const qint32 id = got.mid(at, got.indexOf(E, at) - at).toInt();
    w.clearReceived();
    return id;
}

// Reads the session's date_end straight from the journal table.
QVariant LinkTest::sessionEnd(qint32 id) const {
    return dbMain.scalar(QStringLiteral("SELECT date_end FROM journ_sessions WHERE ID = ?"), id);
}

// Waits up to 2 s for queued traffic boxes to be shown, then lets their events run.
void LinkTest::flushBoxes() {
    FakeWorkstation::waitUntil([] { return trafficboxes::pending() == 0; }, 2000);
    FakeWorkstation::settle(10);
}

// Binds the client to the given local address first, so the server sees the connection come from
// it. Returns null if the bind, the connection or the server's greeting fails.
std::unique_ptr<FakeWorkstation> LinkTest::connectFrom(const char* address) {
    auto from = std::make_unique<FakeWorkstation>(server->listeningPort());
    if (!from->socket().bind(QHostAddress(QString::fromLatin1(address))) || !from->connectToServer() ||
        !from->waitForReceived(protocol::out::KorvexConstants))
        return nullptr;
    return from;
}

// Each peer is closed, and the count must drop back to where it started before the next one
// connects. So at most one extra workstation is connected at a time.
void LinkTest::connectSendAndClose(int count, const std::function<QString(int)>& addressOf,
                                   const std::function<QByteArray(int)>& textOf) {
    const int before = colWorkstations.count();
    for (int i = 1; i <= count; ++i) {
        auto peer = connectFrom(addressOf(i).toLatin1().constData());
        ASSERT_TRUE(peer);
        sendAndWait(*peer, QByteArray(protocol::in::MessageSend) + textOf(i) + E);
        peer->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return colWorkstations.count() == before; }));
    }
}
