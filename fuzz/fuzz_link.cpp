// Random bytes into the receive side of the workstation link: cutting at end
// tags, decoding, and the handling of every inbound message, arriving in
// pieces as a socket would deliver them. The workstation is connected (a
// loopback socket pair, made anew when the server closed it) and the
// database holds a card, a member and an open card session, so that session
// requests are decided and stored, sessions resumed, and the half-second
// write-back pass, run after each arrival that held a state report and at
// the end, writes and ends them. fuzz/corpus
// holds one well-formed message of each inbound kind and whole sessions.
#include "fuzz_link.h"

#include "core/app_error.h"
#include "core/constants.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/db_open.h"
#include "database/journal.h"
#include "server/link_dispatch.h"
#include "server/lookup_throttle.h"
#include "server/protocol.h"
#include "server/server_hooks.h"
#include "server/session_engine.h"
#include "server/session_writeback.h"
#include "server/traffic_boxes.h"
#include "server/workstation_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The accounts of the corpus: card 900001 and member "fuzz" (password "pw"),
// each with days of credit, and session 1, open on the card, for resumes: it
// ran on the corpus's computer "sim-01", the only one that may resume it.
constexpr qint32 kSeededSession = 1;
const char* const kFreshAccounts =
    "BEGIN;"
    "UPDATE cards SET time_credit = 30, active = -1, date_expiry = 80000, unlimited_play = 0 WHERE ID = 900001;"
    "UPDATE clients SET passwd = 'pw', time_credit = 30, active = -1, date_expiry = 80000, unlimited_play = 0 "
    "WHERE login = 'fuzz';"
    "UPDATE journ_sessions SET date_end = NULL, computer_name = 'sim-01', workstation_name = NULL, time_connected = 0, "
    "time_connected_offpeak = 0, time_disconnected = 0 WHERE ID = 1;"
    "COMMIT;";

void seed() {
    dbMain.exec(QStringLiteral(
        "INSERT INTO cards (ID, time_credit, active, date_expiry, date_creation, unlimited_play, type) "
        "VALUES (900001, 30, -1, 80000, 45000, 0, 'std');"
        "INSERT INTO clients (login, passwd, time_credit, active, date_expiry, date_creation, unlimited_play, full_name) "
        "VALUES ('fuzz', 'pw', 30, -1, 80000, 45000, 0, 'Fuzz');"
        "INSERT INTO journ_sessions (ID, card_id, client_login, date_start, type, login, computer_name) "
        "VALUES (1, 900001, '', 45000, 2, '', 'sim-01');"));
}

// Answers every box with its default button: no window opens.
class DefaultAnswers final : public modMessageManager::Presenter {
public:
    qint16 show(const modMessageManager::MessageBoxSpec& box) override {
        return box.buttons == modMessageManager::Buttons::YesNo ? modMessageManager::kNo : modMessageManager::kOK;
    }
};

// The workstation's end of the link reads and drops what the server sends.
struct Link {
    QTcpServer listener;
    QTcpSocket workstation;
    QPointer<QTcpSocket> server;

    QTcpSocket* connected() {
        if (server && server->state() == QAbstractSocket::ConnectedState) return server;
        delete server;
        workstation.abort();
        workstation.connectToHost(QHostAddress(QHostAddress::LocalHost), listener.serverPort());
        if (!workstation.waitForConnected(2000) || !listener.waitForNewConnection(2000)) std::abort();
        server = listener.nextPendingConnection();
        return server;
    }
    void drain() {
        for (int i = 0; i < 64 && server && server->bytesToWrite() > 0; ++i) {
            server->flush();
            workstation.waitForReadyRead(0);
            workstation.readAll();
        }
        workstation.readAll();
    }
};

Link* theLink = nullptr;

template <class F>
void allowingTheDocumentedFailure(F&& f) {
    try {
        f();
    } catch (const AppError& e) {
        if (e.number != kRaisedErrorNumber) std::abort();  // only the documented failure may leave it
    }
}

void writeBack() {
    allowingTheDocumentedFailure([] { modFunctionsDB::subUpdateSessions(); });
}

}  // namespace

namespace fuzzlink {
int sessionsOpened() {
    return dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions WHERE ID > ?"), kSeededSession).toInt();
}
}  // namespace fuzzlink

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    static DefaultAnswers answers;
    modMessageManager::setPresenter(&answers);
    strDataFolder = home.path();
    strLogFilePath = home.path() + QStringLiteral("/fuzz.log");
    intModifyLockdown = 0;  // no lock-down attempts towards reported computers
    intLogURLs = 1;
    intActivateCards = intActivateClients = intActivateSelfService = 1;
    conConstRecord.srvConfirmPostpaidSessions = 0;  // a post-paid session needs no operator
    serverHooks().addEvent = [](qint32, qint32, qint32, const QString&, qint32, const QString&, qint32) {};
    serverHooks().addURL = [](qint32, qint32, const QString&, const QString&, qint32, const QString&,
                              const QString&) {};
    // A plain database: the key adds nothing the link could reach.
    strDBPath = home.path() + QStringLiteral("/fuzz.mdb");
    strDBBackupPath = home.path();
    strDBPassword.clear();
    blnDBOpen = modFunctionsDB::subInitDB();
    if (!blnDBOpen) {
        std::fprintf(stderr, "fuzz_link: the database did not open (see %s)\n", qPrintable(strLogFilePath));
        std::abort();
    }
    seed();
    theLink = new Link;
    if (!theLink->listener.listen(QHostAddress(QHostAddress::LocalHost), 0)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Failures write log lines and sessions rows: start both afresh now and then.
    static int runs = 0;
    if (++runs % 5000 == 0) {
        QFile::remove(strLogFilePath);
        dbMain.exec(QStringLiteral("DELETE FROM journ_income; DELETE FROM journ_sessions WHERE ID > 1;"));
    }
    dbMain.exec(QString::fromLatin1(kFreshAccounts));
    lookupthrottle::reset();

    auto record = std::make_shared<clsWorkstation>();
    record->Key = QStringLiteral("Key: 1");
    record->Cnx = theLink->connected();
    colWorkstations.add(record->Key, record);

    // The first byte chooses the size of the pieces the rest arrives in.
    const size_t piece = size ? 1 + data[0] % 64 : 1;
    const char* bytes = reinterpret_cast<const char*>(data) + (size ? 1 : 0);
    const size_t length = size ? size - 1 : 0;
    for (size_t at = 0; at < length; at += piece) {
        record->CnxIncomingBuffer.append(bytes + at, static_cast<qsizetype>(std::min(piece, length - at)));
        const QByteArray& buffer = record->CnxIncomingBuffer;
        const bool stateReport = buffer.contains(protocol::in::WorkstationState) && buffer.contains(protocol::kEndTag);
        allowingTheDocumentedFailure([&] { modFunctions::subWorkstationProcessData(*record); });
        if (record->CnxIncomingBuffer.size() > WorkstationServer::kMaxPendingBytes)
            break;  // the server closes such a connection
        // The half-second tick's pass after an arrival that held a state
        // report, and once at the end: what was reported is written, and a
        // session reported over ends.
        if (stateReport) writeBack();
    }
    writeBack();
    theLink->drain();

    colWorkstations.clear();
    colKnownWorkstations.clear();
    colStatusBarMessages.clear();
    trafficboxes::clear();
    return 0;
}
