#include "link_rig.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/db_open.h"
#include "database/journal.h"
#include "database/schema.h"
#include "platform/peer_gone.h"
#include "server/account_lookup.h"
#include "server/lookup_throttle.h"
#include "server/protocol.h"
#include "server/recharges.h"
#include "server/server_hooks.h"
#include "server/session_payment.h"
#include "server/session_writeback.h"
#include "server/traffic_boxes.h"
#include "server/workstation_server.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <linux/sockios.h>
#include <memory>
#include <poll.h>
#include <sys/ioctl.h>
#include <vector>

namespace fuzzlink {

namespace {

// The rig's folder (settings, database, log): removed at the end of the
// process, and before an abort, which runs no destructor.
std::unique_ptr<QTemporaryDir> home;

// Cards 900001 and 900002, member "fuzz" (password "pw"), and four sessions
// that ran and were closed: 1 card 900001 on sim-01, 2 member on sim-02, 3
// post-paid on sim-03 (7.00, paid), 4 post-paid on sim-01 (6.00, owed).
// Sessions the inputs open are numbered from 5.
constexpr qint32 kSeededSessions = 4;
const char* const kSeed =
    "BEGIN;"
    "DELETE FROM cards; DELETE FROM clients; DELETE FROM journ_sessions; DELETE FROM journ_income;"
    "DELETE FROM session_counts; DELETE FROM session_sales;"
    "DELETE FROM sqlite_sequence WHERE name IN ('journ_sessions', 'journ_income');"
    "INSERT INTO cards (ID, time_credit, active, date_expiry, date_creation, unlimited_play, type) "
    "VALUES (900001, 30, -1, 80000, 45000, 0, 'std'), (900002, 30, -1, 80000, 45000, 0, 'std');"
    "INSERT INTO clients (login, passwd, time_credit, active, date_expiry, date_creation, unlimited_play, full_name) "
    "VALUES ('fuzz', 'pw', 30, -1, 80000, 45000, 0, 'Fuzz');"
    "INSERT INTO journ_sessions (ID, card_id, client_login, date_start, date_end, type, login, computer_name, "
    "workstation_name, time_connected, time_connected_offpeak, time_disconnected) VALUES "
    "(1, 900001, '', 45000, 45000.1, 2, '', 'sim-01', 'SIM-01', 0.1, 0, 0),"
    "(2, 0, 'fuzz', 45000, 45000.1, 4, '', 'sim-02', 'SIM-02', 0.1, 0, 0),"
    "(3, 0, '', 45000, 45000.1, 1, '', 'sim-03', 'SIM-03', 0.1, 0, 0),"
    "(4, 0, '', 45000, 45000.1, 1, '', 'sim-01', 'SIM-01', 0.1, 0, 0);"
    "INSERT INTO journ_income (ID, session_id, Type, date_stamp, income, Time, paid, login) VALUES "
    "(1, 3, 1, 45000.1, 7, 0.1, -1, ''), (2, 4, 1, 45000.1, 6, 0.1, 0, '');"
    "COMMIT;";

// Every run starts at the same moment; only the steps move the clocks.
constexpr double kStartDay = 45001.5;
constexpr qint64 kStartMs = 1000000;
// Connections the target keeps open at most, well below the limit of places.
constexpr int kMaxLinks = 8;
constexpr int kPlaces = 16;

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "fuzz_link: %s\n", what);
    removeRigFolder();
    std::abort();
}

template <class F>
void allowingTheDocumentedFailure(F&& f) {
    try {
        f();
    } catch (const AppError& e) {
        if (e.number != kRaisedErrorNumber) fatal("a failure other than error 4646 left the server");
    }
}

// Answers every box with its default button: no window opens.
class DefaultAnswers final : public modMessageManager::Presenter {
public:
    qint16 show(const modMessageManager::MessageBoxSpec& box) override {
        return box.buttons == modMessageManager::Buttons::YesNo ? modMessageManager::kNo : modMessageManager::kOK;
    }
};

// Bytes the system holds for the socket and has not sent yet. On loopback
// what is sent is in the peer's receive queue when the send returns (the
// acknowledgement may come much later).
int unsent(const QTcpSocket& s) {
    int n = 0;
    return ::ioctl(static_cast<int>(s.socketDescriptor()), SIOCOUTQNSD, &n) == 0 ? n : 0;
}

bool connected(const QTcpSocket* s) { return s && s->state() == QAbstractSocket::ConnectedState; }

// The recharge dialog's sale of an hour to the card or member of the
// workstation's session (the account as the lists hold it, its credit after
// the sale), handed to the workstation that runs a session on it.
void sellAnHour(const clsWorkstation& w) {
    constexpr double kHour = 1.0 / 24;
    // The account as its list holds it, with its values after the sale.
    const auto afterSale = [](auto& account, const char* table, const char* key, const QVariant& id) {
        const auto r = dbMain.query(
            QStringLiteral("SELECT time_credit, date_expiry, unlimited_play FROM %1 WHERE %2 = ?").arg(table, key), id);
        if (r.count() != 1) return;
        account.TimeCredit = r.value(0, 0).toDouble() + kHour;
        account.DateExpiry = r.value(0, 1).toDouble();
        account.UnlimitedPlay = r.value(0, 2).toInt() != 0;
    };
    const QString label = QStringLiteral("1 hour");
    if (w.SessionType == 2) {
        clsCard card;
        card.ID = w.CurrentCard->ID;
        afterSale(card, "cards", "ID", card.ID);
        modFunctions::subCardRecharge(card, 25, kHour, label,
                                      sessionengine::workstationAt(modFunctions::funCardInUse(card, true)));
    } else if (w.SessionType == 4) {
        clsClient member;
        member.login = w.CurrentClient->login;
        afterSale(member, "clients", "login", member.login);
        modFunctions::subClientRecharge(member, 25, kHour, label,
                                        sessionengine::workstationAt(modFunctions::funClientInUse(member, true)));
    }
}

// The account of the session the record holds; empty when it holds none.
Account sessionAccount(const clsWorkstation& w) {
    if (w.SessionID <= 0) return {};
    if (w.SessionType == 2) return cardAccount(w.CurrentCard->ID);
    if (w.SessionType == 4) return memberAccount(w.CurrentClient->login);
    return {};
}

double dayOr(const QString& text, double otherwise) {
    try {
        return protocol::readDay(text);
    } catch (const AppError&) {
        return otherwise;
    }
}

// What a workstation reports in the messages of `bytes` (what the server
// holds of it first), as the rules need it: its computer names, the credits
// it reports, the accounts it asks sessions for and the sessions it resumes.
void readReports(QByteArray bytes, const QList<Account>& accounts, bool paused, Actor& actor) {
    protocol::Frame frame;
    const qsizetype firstCredit = actor.credits.size();
    while (protocol::takeFrame(bytes, frame)) {
        const QStringList f = protocol::splitFields(protocol::fromWire(frame.payload));
        const auto at = [&f](int i) { return i < f.size() ? f.at(i) : QString(); };
        const QByteArrayView tag(frame.tag);
        if (tag == QByteArrayView(protocol::in::ComputerName)) {
            if (!f.isEmpty())
                actor.computerNames << dbschema::fitted(QStringLiteral("journ_sessions"), QStringLiteral("computer_name"), f.first());
        } else if (tag == QByteArrayView(protocol::in::RemainingTime)) {
            actor.credits << Actor::Credit{accounts, dayOr(protocol::fromWire(frame.payload), INFINITY), paused};
        } else if (tag == QByteArrayView(protocol::in::ForceCardUpdate)) {
            actor.credits << Actor::Credit{accounts, dayOr(at(0), INFINITY), paused};
        } else if (tag == QByteArrayView(protocol::in::WorkstationState)) {
            paused = false;
        } else if (tag == QByteArrayView(protocol::in::SessionOpen)) {
            if (at(0).trimmed() == QLatin1String("2") && protocol::isNumeric(at(2)))
                actor.requested << cardAccount(static_cast<qint32>(at(2).toDouble()));
            else if (at(0).trimmed() == QLatin1String("4"))
                actor.requested << memberAccount(at(2));
        } else if (tag == QByteArrayView(protocol::in::SessionResume)) {
            // Its fields are cut at every "#".
            const QStringList r =
                modGlobalFunctions::funSplitString(protocol::fromWire(frame.payload), QStringLiteral("#"));
            const auto field = [&r](int i) { return i < r.size() ? r.at(i) : QString(); };
            if (protocol::isNumeric(field(2)))
                actor.resumes << Actor::Resume{static_cast<qint32>(field(2).toDouble()), field(1) == QLatin1String("0"),
                                               dayOr(field(10), 0)};
        }
        // A request or a resume sets the state too.
        if (tag == QByteArrayView(protocol::in::SessionOpen) || tag == QByteArrayView(protocol::in::SessionResume)) {
            paused = false;
            for (qsizetype i = firstCredit; i < actor.credits.size(); ++i) actor.credits[i].paused = false;
        }
    }
}

// A credit report of a paused session, which the reference run leaves out.
bool pausedCredit(const clsWorkstation& w, const QByteArray& message) {
    if (w.SessionID <= 0 || w.State < 9 || w.State > 11) return false;
    QByteArray bytes = w.CnxIncomingBuffer + message;
    protocol::Frame frame;
    if (!protocol::takeFrame(bytes, frame) || !bytes.isEmpty()) return false;
    return frame.tag == QByteArrayView(protocol::in::RemainingTime) ||
           frame.tag == QByteArrayView(protocol::in::ForceCardUpdate);
}

class Run {
public:
    explicit Run(Variant variant) : variant_(variant) {}
    Outcome go(const Script& script);

private:
    struct Peer {
        QTcpSocket* link = nullptr;
        std::shared_ptr<clsWorkstation> record;  // of the last connection, kept when it is gone
        // The reference run: what was sent of a message not yet complete, and on which link.
        QByteArray pending;
        const QTcpSocket* pendingLink = nullptr;
    };

    void step(const std::function<Actor()>& body);
    void settle(const std::function<bool()>& until = {});
    bool quiet() const;
    void waitForSockets() const;

    bool linkOpen(const Peer& p) const;
    bool connect(Peer& p);
    void sendText(Peer& p, const QByteArray& text, int pieceSize);
    void deliver(Peer& p, const QByteArray& bytes);
    void drop(QTcpSocket* link);
    void tick();
    bool passIfEverySessionRuns();
    void counterStep(const Peer& p, const std::function<void(clsWorkstation&)>& act);
    void atTheCounter(const Peer& p, const std::function<void(clsWorkstation&)>& act);
    void sell(const Peer& p);

    Variant variant_;
    std::unique_ptr<WorkstationServer> server_;
    std::array<Peer, 3> peers_;
    std::vector<std::unique_ptr<QTcpSocket>> links_;
    std::vector<std::shared_ptr<clsWorkstation>> records_;
    Books books_;
    Outcome out_;
};

Outcome Run::go(const Script& script) {
    colWorkstations.clear();
    colKnownWorkstations.clear();
    colStatusBarMessages.clear();
    trafficboxes::clear();
    lookupthrottle::reset();
    appclock::setNow(fromDayNumber(kStartDay));
    appclock::freezeMonotonic(kStartMs);
    dbMain.exec(QString::fromLatin1(kSeed));
    server_ = std::make_unique<WorkstationServer>();
    WorkstationServer::Endpoints ends;
    ends.bindAddress = QHostAddress(QHostAddress::LocalHost);
    ends.tcpPort = 0;
    server_->setEndpoints(ends);
    server_->subInitServer();
    if (!server_->isListening()) fatal("the server does not listen");
    books_ = Books::read();

    int chosen = 0;
    for (const Step& s : script.steps) {
        Peer& p = peers_[chosen];
        switch (s.kind) {
        case Step::Text: sendText(p, s.text, script.pieceSize); break;
        case Step::Choose: chosen = s.peer; break;
        case Step::Tick: tick(); break;
        case Step::Silence:
            appclock::advance(qint64(conConstRecord.srvHeartBeatCheck) * 1000 + 500);
            tick();
            break;
        case Step::Drop:
            if (linkOpen(p)) drop(p.link);
            break;
        case Step::Reconnect:
            if (linkOpen(p)) connect(p);  // the earlier link stays open
            break;
        case Step::Pay:
            atTheCounter(p, modFunctions::subSessionPay);
            break;
        case Step::Cancel:
            atTheCounter(p, modFunctions::subSessionCancelPay);
            break;
        case Step::Sell: sell(p); break;
        }
    }
    // The end: one more tick, then every link drops and every session ends.
    tick();
    for (const auto& link : links_)
        if (connected(link.get())) drop(link.get());
    settle([] { return colWorkstations.isEmpty(); });

    out_.end = books_;
    for (const auto& r : records_) out_.comparable = out_.comparable && r->CnxRunsStopped == 0;
    out_.sessionsOpened = static_cast<int>(
        dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions WHERE ID > ?"), kSeededSessions).toInt());
    server_.reset();
    links_.clear();
    colWorkstations.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out_;
}

// A step of the script, and the rules checked from its start to its end.
void Run::step(const std::function<Actor()>& body) {
    QSet<qint32> held;
    for (const auto& e : colWorkstations)
        if (e.item->SessionID > 0) held.insert(e.item->SessionID);
    const Actor actor = body();
    settle();
    Books after = Books::read();
    out_.broken += brokenRules(books_, after, held, actor);
    out_.sales.observe(books_, after, held, actor);
    books_ = std::move(after);
}

// Runs the event loop until every byte sent either way has been handled
// (and `until` holds): the server has read all its connections hold, and
// every workstation's text has left it and been taken in.
void Run::settle(const std::function<bool()>& until) {
    int calm = 0;
    for (int round = 0; round < 200000; ++round) {
        for (const auto& link : links_)
            if (link->bytesAvailable() > 0) link->readAll();
        const bool moved = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        if (!moved && quiet() && (!until || until())) {
            if (++calm == 2) return;
            continue;
        }
        calm = 0;
        if (!moved) waitForSockets();
    }
    fatal("the link did not settle");
}

bool Run::quiet() const {
    for (const auto& link : links_)
        if (connected(link.get()) && (link->bytesToWrite() > 0 || unsent(*link) > 0)) return false;
    for (const auto& e : colWorkstations) {
        const QTcpSocket* s = e.item->Cnx;
        if (!s) continue;
        if (s->bytesAvailable() > 0 || s->bytesToWrite() > 0 || platform::inputWaiting(s->socketDescriptor()))
            return false;
    }
    return true;
}

// Waits, briefly, for any socket to have something to read.
void Run::waitForSockets() const {
    std::vector<pollfd> fds;
    for (const auto& link : links_)
        if (link->socketDescriptor() >= 0) fds.push_back({static_cast<int>(link->socketDescriptor()), POLLIN, 0});
    for (const auto& e : colWorkstations)
        if (e.item->Cnx && e.item->Cnx->socketDescriptor() >= 0)
            fds.push_back({static_cast<int>(e.item->Cnx->socketDescriptor()), POLLIN, 0});
    ::poll(fds.data(), fds.size(), 1);
}

bool Run::linkOpen(const Peer& p) const {
    return connected(p.link) && p.record && colWorkstations.item(p.record->Key) == p.record;
}

bool Run::connect(Peer& p) {
    int open = 0;
    for (const auto& link : links_) open += connected(link.get());
    if (open >= kMaxLinks) return false;
    auto link = std::make_unique<QTcpSocket>();
    link->connectToHost(QHostAddress(QHostAddress::LocalHost), server_->listeningPort());
    if (!link->waitForConnected(5000)) fatal("cannot connect to the server");
    // A small write sent while an earlier one waits for its acknowledgement
    // would otherwise be held back until that comes, and the step would wait
    // for it: the workstation's pieces go out as they are written.
    link->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const quint16 port = link->localPort();
    const auto recordOf = [port]() -> std::shared_ptr<clsWorkstation> {
        for (const auto& e : colWorkstations)
            if (e.item->Cnx && e.item->Cnx->peerPort() == port) return e.item;
        return nullptr;
    };
    p.link = link.get();
    links_.push_back(std::move(link));
    step([&] {
        settle([&] { return recordOf() != nullptr; });
        return Actor{};
    });
    p.record = recordOf();
    if (!p.record) fatal("the server lost a new connection");
    records_.push_back(p.record);
    return true;
}

void Run::sendText(Peer& p, const QByteArray& text, int pieceSize) {
    const qsizetype piece = pieceSize > 0 ? pieceSize : text.size();
    for (qsizetype at = 0; at < text.size(); at += piece) {
        // A link the server closed is made anew, as the workstation would.
        if (!linkOpen(p) && !connect(p)) return;
        if (variant_ != Variant::Reference) {
            deliver(p, text.mid(at, piece));
            continue;
        }
        // Message by message, with a pass after each while every session
        // runs; a credit reported while paused is left out. What an earlier
        // link was sent of a message was lost with it.
        if (p.pendingLink != p.link) p.pending.clear();
        p.pendingLink = p.link;
        p.pending += text.mid(at, piece);
        for (qsizetype end; (end = p.pending.indexOf(protocol::kEndTag)) >= 0;) {
            const QByteArray message = p.pending.left(end + protocol::kTagLength);
            p.pending.remove(0, message.size());
            if (!pausedCredit(*p.record, message)) deliver(p, message);
            passIfEverySessionRuns();
            if (!linkOpen(p)) return;
        }
    }
}

void Run::deliver(Peer& p, const QByteArray& bytes) {
    if (!linkOpen(p)) return;
    const auto record = p.record;
    step([&] {
        Actor actor;
        actor.computerNames << record->ComputerName;
        const QByteArray held = record->CnxIncomingBuffer;
        const Account before = sessionAccount(*record);
        const bool paused = record->SessionID > 0 && record->State >= 9 && record->State <= 11;
        p.link->write(bytes);
        p.link->flush();
        settle();
        actor.computerNames << record->ComputerName;
        QList<Account> accounts;
        for (const Account& a : {before, sessionAccount(*record)})
            if (!a.isEmpty() && !accounts.contains(a)) accounts << a;
        readReports(held + bytes, accounts, paused, actor);
        return actor;
    });
}

void Run::drop(QTcpSocket* link) {
    std::shared_ptr<clsWorkstation> record;
    for (const auto& e : colWorkstations)
        if (e.item->Cnx && e.item->Cnx->peerPort() == link->localPort()) record = e.item;
    step([&] {
        link->abort();
        settle([&] { return !record || colWorkstations.item(record->Key) != record; });
        Actor actor;
        if (record) actor.computerNames << record->ComputerName;
        return actor;
    });
}

// An operator's act at the counter on the chosen workstation's record.
void Run::counterStep(const Peer& p, const std::function<void(clsWorkstation&)>& act) {
    step([&] {
        if (p.record) allowingTheDocumentedFailure([&] { act(*p.record); });
        return Actor{};
    });
}

// In the reference run a pass follows it.
void Run::atTheCounter(const Peer& p, const std::function<void(clsWorkstation&)>& act) {
    counterStep(p, act);
    if (variant_ == Variant::Reference) passIfEverySessionRuns();
}

// A sale of an hour. The reference run books what was reported before it
// first: the pass after it then finds nothing to book that the sale did not
// write, since a sale to a session in use is written into its account with
// itself (a program killed before the next pass keeps it).
void Run::sell(const Peer& p) {
    out_.sold = true;
    if (variant_ == Variant::WithoutSales) return;
    if (variant_ == Variant::AsSent) return atTheCounter(p, sellAnHour);
    const bool booked = passIfEverySessionRuns();
    counterStep(p, sellAnHour);
    const Books sold = books_;
    if (passIfEverySessionRuns() && booked)
        out_.broken += creditDifferences(sold, books_, QStringLiteral("once a pass followed the sale: the sale did not write it"));
}

void Run::tick() {
    step([&] {
        server_->tmrStateUpdade_Timer();
        return Actor{};
    });
}

// The pass the half-second tick would run after this message, where it can
// only write: a session whose workstation reports it over is left for the
// passes and closes the script asks for.
bool Run::passIfEverySessionRuns() {
    for (const auto& e : colWorkstations)
        if (e.item->SessionID > 0 && e.item->State < 5) return false;
    step([] {
        allowingTheDocumentedFailure([] { modFunctionsDB::subUpdateSessions(); });
        return Actor{};
    });
    return true;
}

DefaultAnswers answers;

}  // namespace

void removeRigFolder() {
    if (home && home->isValid()) home->remove();
}

void setUpRig(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    // The database is written after every message: memory, where there is one.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    home = std::make_unique<QTemporaryDir>(base + QStringLiteral("/fuzz_link-XXXXXX"));
    if (!home->isValid()) fatal("no temporary folder");
    qputenv("XDG_DATA_HOME", (home->path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home->path() + QStringLiteral("/config")).toLocal8Bit());
    modMessageManager::setPresenter(&answers);
    strDataFolder = home->path();
    strLogFilePath = home->path() + QStringLiteral("/fuzz.log");
    lngWorkstationCount = kPlaces;
    blnAutoWksnConnection = false;  // no discovery socket
    intModifyLockdown = 0;          // no lock-down attempts towards reported computers
    intModifyMsgLogoFiles = 0;
    intLogURLs = 1;
    intActivateCards = intActivateClients = intActivateSelfService = 1;
    conConstRecord.srvConfirmPostpaidSessions = 0;  // a post-paid session needs no operator
    serverHooks().addEvent = [](qint32, qint32, qint32, const QString&, qint32, const QString&, qint32) {};
    serverHooks().addURL = [](qint32, qint32, const QString&, const QString&, qint32, const QString&,
                              const QString&) {};
    // A plain database: the key adds nothing the link could reach.
    strDBPath = home->path() + QStringLiteral("/fuzz.mdb");
    strDBBackupPath = home->path();
    strDBPassword.clear();
    blnDBOpen = modFunctionsDB::subInitDB();
    if (!blnDBOpen) {
        std::fprintf(stderr, "fuzz_link: the database did not open (see %s)\n", qPrintable(strLogFilePath));
        std::abort();
    }
    // Nothing of it has to survive the process: no flush.
    dbMain.exec(QStringLiteral("PRAGMA synchronous = OFF"));
}

Outcome runScript(const Script& script, Variant variant) {
    // Failures write log lines: start the log afresh now and then.
    static int runs = 0;
    if (++runs % 1000 == 0) QFile::remove(strLogFilePath);
    return Run(variant).go(script);
}

}  // namespace fuzzlink
