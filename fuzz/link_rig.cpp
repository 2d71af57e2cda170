#include "link_rig.h"

#include "cafe_hive.h"
#include "damage.h"
#include "model_readers.h"
#include "money_model.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "core/statusbar.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/db_open.h"
#include "database/journal.h"
#include "database/rates_in_force.h"
#include "database/recharges_table.h"
#include "platform/peer_gone.h"
#include "platform/registry_store.h"
#include "server/account_lookup.h"
#include "server/carried_commands.h"
#include "server/kept_resumes.h"
#include "server/lookup_throttle.h"
#include "server/protocol.h"
#include "server/recharges.h"
#include "server/server_hooks.h"
#include "server/session_engine.h"
#include "server/session_payment.h"
#include "server/session_writeback.h"
#include "server/traffic_boxes.h"
#include "server/workstation_server.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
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
// A database just created, copied for every run.
QString blankDatabase;

// Cards 900001 and 900002 (30 days), card 900003 played without limit,
// card 900004 of an hour, card 900005 (30 days) that expires a minute after
// the run starts, cards 900006 to 900008 (30 days: with them and the member
// seven accounts each earn a regular, one an account, enough to spend the
// café's regulars' share of 20 failures at once, four failures a regular,
// seven an address), member "fuzz" (password "pw"), and four sessions
// that ran and were closed: 1 card 900001 on sim-01, 2 member on sim-02, 3
// post-paid on sim-03 (7.00, paid), 4 post-paid on sim-01 (6.00, owed).
// Sessions the inputs open are numbered from 5.
constexpr qint32 kSeededSessions = 4;
const char* const kSeed =
    "BEGIN;"
    "INSERT INTO cards (ID, time_credit, active, date_expiry, date_creation, unlimited_play, type) "
    "VALUES (900001, 30, -1, 80000, 45000, 0, 'std'), (900002, 30, -1, 80000, 45000, 0, 'std'), "
    "(900003, 2, -1, 80000, 45000, -1, 'std'), (900004, 0.041666666666666664, -1, 80000, 45000, 0, 'std'), "
    "(900005, 30, -1, 45001.500694444444, 45000, 0, 'std'), (900006, 30, -1, 80000, 45000, 0, 'std'), "
    "(900007, 30, -1, 80000, 45000, 0, 'std'), (900008, 30, -1, 80000, 45000, 0, 'std');"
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

// What the requests read of the seeded accounts.
QHash<Account, AccountTerms> seededTerms() {
    AccountTerms card;
    AccountTerms member = card;
    member.login = QStringLiteral("fuzz");
    member.password = QStringLiteral("pw");
    return {{cardAccount(900001), card},
            {cardAccount(900002), card},
            {cardAccount(900003), card},
            {cardAccount(900004), card},
            {cardAccount(900005), card},
            {cardAccount(900006), card},
            {cardAccount(900007), card},
            {cardAccount(900008), card},
            {memberAccount(QStringLiteral("fuzz")), member}};
}

// Every run starts at the same moment; only the steps move the clocks.
constexpr double kStartDay = 45001.5;
constexpr qint64 kStartMs = 1000000;
// Connections the target keeps open at most, well below the limit of places.
constexpr int kMaxLinks = 8;
// The addresses the workstations connect from (127.0.0.1 on).
constexpr int kAddresses = 8;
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

// What the counter shows of a post-paid session (its tile and panel) is what
// its payment settles: the amount its income row holds (0 while none is
// booked), on every record that names the session for its payment.
void shownAgainstTheRows(const Books& books, QStringList& broken) {
    for (const auto& e : colWorkstations) {
        const clsWorkstation& w = *e.item;
        if (w.StickySessionID <= 0 || w.SessionType != 1) continue;
        for (const Books::IncomeRow& row : books.income) {
            if (row.session != w.StickySessionID || row.type != 1 || row.settled()) continue;
            const double held = row.income.isNull() ? 0 : row.income.toDouble();
            if (std::abs(held - w.BookedBalance) >= 0.005)
                broken << QStringLiteral("the counter shows %1 for session %2, whose income row holds %3")
                              .arg(w.BookedBalance)
                              .arg(w.StickySessionID)
                              .arg(held);
        }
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

// The card or member of the workstation's session kind, as the counter
// picks it: the one the record names.
struct CounterAccount {
    qint16 type = 0;  // 2 a card, 4 a member, 0 none
    qint32 card = 0;
    QString login;
};
CounterAccount counterAccount(const clsWorkstation& w) {
    if (w.SessionType == 2) return {2, w.CurrentCard->ID, {}};
    if (w.SessionType == 4) return {4, 0, w.CurrentClient->login};
    return {};
}

// The recharge dialog's sale of `sold` (an hour or a quarter, 25 the hour)
// to the card or member of the workstation's session (the account as the
// lists hold it, its credit after the sale), or to its self-service
// balance, handed to the workstation that runs a session on it.
void sell(const clsWorkstation& w, const Sale& sold) {
    // The account as its list holds it, with its values after the sale.
    const auto afterSale = [&sold](auto& account, const char* table, const char* key, const QVariant& id) {
        const auto r = dbMain.query(
            QStringLiteral("SELECT time_credit, date_expiry, unlimited_play FROM %1 WHERE %2 = ?").arg(table, key), id);
        if (r.count() != 1) return;
        account.TimeCredit = r.value(0, 0).toDouble() + sold.time;
        account.DateExpiry = r.value(0, 1).toDouble();
        account.UnlimitedPlay = r.value(0, 2).toInt() != 0;
    };
    const QString label = sold.label();
    if (w.SessionType == 2) {
        clsCard card;
        card.ID = w.CurrentCard->ID;
        afterSale(card, "cards", "ID", card.ID);
        modFunctions::subCardRecharge(card, sold.price(), sold.time, label,
                                      sessionengine::workstationAt(modFunctions::funCardInUse(card, true)));
    } else if (w.SessionType == 4) {
        clsClient member;
        member.login = w.CurrentClient->login;
        afterSale(member, "clients", "login", member.login);
        modFunctions::subClientRecharge(member, sold.price(), sold.time, label,
                                        sessionengine::workstationAt(modFunctions::funClientInUse(member, true)));
    } else if (w.SessionType == 5) {
        // The self-service balance of that workstation: booked, and handed
        // to its session while it runs.
        clsClient account;
        account.login = w.Key;
        modFunctions::subSelfservicePrePaidRecharge(
            account, sold.price(), sold.time, label,
            sessionengine::workstationAt(modFunctions::funSelfServicePrePaidRunning(account, true)));
    }
}

// The history window's deletion of the newest sale to that account, as the
// engine gets it after the window's questions: the operator answered Yes to
// the one about a sale handed to a session whose workstation left when
// `confirmed`. The engine is asked whatever the answer, so that its own
// refusals, which the window leans on, are held to the rules as well.
void deleteLastSale(const clsWorkstation& w, bool confirmed) {
    const CounterAccount a = counterAccount(w);
    QVariant id;
    if (a.type == 2)
        id = dbMain.scalar(QStringLiteral("SELECT MAX(ID) FROM journ_income WHERE Type = 2 AND card_id = ?"), a.card);
    else if (a.type == 4)
        id = dbMain.scalar(QStringLiteral("SELECT MAX(ID) FROM journ_income WHERE Type = 4 AND client_login = ?"), a.login);
    if (!id.isNull() && id.isValid()) recharges::deleteSale(id.toInt(), QStringLiteral("Deleted at the counter"), confirmed);
}

// A resume's report (its fields as the model cuts them), as the rules need
// it.
void readResume(const QStringList& r, Actor& actor, const void* sender = nullptr) {
    const auto field = [&r](int i) { return i < r.size() ? r.at(i) : QString(); };
    Actor::Resume resume;
    resume.sender = sender;
    try {
        resume.row = readers::int32(field(2));
    } catch (const readers::Malformed&) {
        return;
    }
    resume.ended = field(1) == QLatin1String("0");
    try {
        resume.used = readers::day(field(10));
    } catch (const readers::Malformed&) {
    }
    actor.resumes << resume;
}

// What a workstation reports in the messages of `bytes` (what the server
// holds of it first), as the one-sided rules need it, read with the model's
// readers: its computer names and the sessions it resumes.
void readReports(QByteArray bytes, Actor& actor) {
    QByteArray tag, payload;
    while (readers::takeMessage(bytes, tag, payload)) {
        const QString text = readers::text(payload);
        if (tag == readers::tag("ComputerName")) {
            const QStringList f = readers::fields(text);
            if (!f.isEmpty()) actor.computerNames << readers::name(f.first());
        } else if (tag == readers::tag("SessionResume")) {
            readResume(readers::resumeFields(text), actor);
        }
    }
}

QString machineHive() {
    return platform::RegistryStore::forApp(resources::registryName()).hivePath(platform::RegRoot::LocalMachine);
}

// The program reads the café's money settings from the machine hive as its
// start-up reads them: the constants record, then the time ratios of the
// system settings (the rest of them the rig keeps in memory).
void programReadsSettings() {
    platform::RegistryStore::resetAll();  // the hive as the file holds it
    modGlobalFunctions::subGetConstServ(conConstRecord);
    const QString key = resources::registryName();
    std::vector<settingstore::Binding> ratios;
    for (settingstore::Binding& b : settingstore::systemBindings(key))
        if (b.section == QLatin1String("Time ratios")) ratios.push_back(std::move(b));
    settingstore::load(key, ratios);
}

// The café's money settings set in the machine hive (a hand edit of the
// file), read by the program as at its start.
void storeSettings(const CafeValues& values) {
    regsettings::flush();  // what the program holds back goes into the file first
    if (!writeCafeValues(machineHive(), values)) fatal("cannot write the machine hive");
    programReadsSettings();
}

// A clean data folder and settings, and a copy of the database created with
// the seeded rows, opened.
void freshState() {
    regsettings::flush();
    if (blnDBOpen) modFunctionsDB::subDBClose();
    blnDBOpen = false;
    for (const char* folder : {"/data", "/config"}) {
        QDir(home->path() + QLatin1String(folder)).removeRecursively();
        QDir().mkpath(home->path() + QLatin1String(folder));
    }
    platform::RegistryStore::resetAll();
    QDir().mkpath(strDataFolder);
    // Keep-credit constants 1, the time ratios 100 %.
    allowingTheDocumentedFailure([] { storeSettings(CafeValues{}); });
    if (!QFile::copy(blankDatabase, strDBPath)) fatal("cannot copy the blank database");
    blnDBOpen = modFunctionsDB::subInitDB();
    if (!blnDBOpen) fatal("the database did not open");
    // Nothing of it has to survive the process: no flush.
    dbMain.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    intLogURLs = 1;
}

class Run {
public:
    Outcome go(const Script& script);

private:
    struct Peer {
        int address = 1;  // its connections come from 127.0.0.<address>
        QTcpSocket* link = nullptr;
        std::shared_ptr<clsWorkstation> record;  // of the last connection, kept when it is gone
        int modelled = -1;                       // the model's number of that connection
    };
    struct Link {
        std::unique_ptr<QTcpSocket> socket;
        int modelled = -1;
        QByteArray received;  // what the server sent, not yet a whole message
        int closes = 0;       // "SessionClose" it sent
        // The other commands of a session it sent
        // (MoneyModel::kCountedCommands), by name.
        QHash<QString, int> commands;
        QList<Answer> answers;  // "SessionOK" and "SessionNOK" it sent
    };

    void step(const QString& what, const std::function<Actor()>& body, const std::function<void()>& predict);
    void settle(const std::function<bool()>& until = {});
    static void take(Link& link);
    bool quiet() const;
    void waitForSockets() const;
    void compare(const QString& what);

    bool linkOpen(const Peer& p) const;
    bool connect(Peer& p);
    void sendText(Peer& p, const QByteArray& text, int pieceSize);
    void drop(Link& link);
    void tick();
    void wait(qint64 ms);
    void moveClocks(qint64 ms);
    void giveTurns();
    void kill();
    void stop();
    void startAgain();
    void changeSettings(const QString& what);
    void writeTariff(float price);
    void startServer();
    QSet<qint32> heldSessions() const;
    void damageRow(const Peer& p, Damage d);
    void counterStep(const QString& what, const Peer& p, const std::function<void(clsWorkstation&)>& act,
                     const std::function<void(int)>& predict);
    void operatorCommand(const QString& what, const Peer& p, const char* tag, const std::function<void(int)>& predict);
    std::shared_ptr<clsWorkstation> recordOf(const QTcpSocket& link) const;

    std::unique_ptr<WorkstationServer> server_;
    std::unique_ptr<MoneyModel> model_;
    std::array<Peer, 3> peers_;
    std::vector<Link> links_;
    Books books_;
    UseBound bound_;
    FallBound fallBound_;
    CafeSettings cafe_;
    // The café's money settings as set; the machine hive is held to them
    // after a step that set or read them (`checkHive_`).
    CafeValues settings_;
    bool checkHive_ = false;
    qint32 tariff_ = 0;  // the post-paid tariff's row, once written
    int steps_ = 0;
    bool diverged_ = false;
    Outcome out_;
    // Resumes sent in an earlier step that the program has not decided yet
    // (their look-up waits its turn, or an earlier connection of the same
    // workstation holds their session), with the names of the workstations
    // that sent them: they act in the step that decides them, which the rig
    // cannot tell, so they are the actor's in every step while anything
    // waits, until their session is taken (running) or ended (ended).
    Actor awaited_;
    // Of each record keeping reports behind an undecided resume: how many,
    // and the moment the earliest came.
    using KeptSince = QHash<const clsWorkstation*, std::pair<qsizetype, double>>;
    static KeptSince keptSince();
    static void readKept(const KeptSince& before, Actor& actor);
    void keepAwaited(const Actor& actor, const Books& before, const Books& after, const QSet<qint32>& heldAfter);
};

Outcome Run::go(const Script& script) {
    colWorkstations.clear();
    colKnownWorkstations.clear();
    colStatusBarMessages.clear();
    trafficboxes::clear();
    lookupthrottle::reset();
    appclock::setNow(fromDayNumber(kStartDay));
    appclock::freezeMonotonic(kStartMs);
    freshState();
    startServer();
    books_ = Books::read();
    model_ = std::make_unique<MoneyModel>(books_, seededTerms(), kStartDay, kStartMs,
                                          qint64(conConstRecord.srvHeartBeatCheck) * 1000);

    int chosen = 0;
    for (const Step& s : script.steps) {
        if (diverged_) break;
        Peer& p = peers_[chosen];
        switch (s.kind) {
        case Step::Text: sendText(p, s.text, script.pieceSize); break;
        case Step::Choose: chosen = s.peer; break;
        case Step::Tick: tick(); break;
        case Step::Silence:
            wait(qint64(conConstRecord.srvHeartBeatCheck) * 1000 + 500);
            tick();
            break;
        case Step::Wait: wait(s.ms); break;
        case Step::KeepCredit:
            settings_.cardKeeps = cafe_.cardKeeps = s.cardKeeps;
            settings_.memberKeeps = cafe_.memberKeeps = s.memberKeeps;
            changeSettings(QStringLiteral("the keep-credit constants %1 (cards) and %2 (members)")
                               .arg(int(s.cardKeeps))
                               .arg(int(s.memberKeeps)));
            break;
        case Step::Ratios:
            settings_.offPeak = s.offPeak;
            settings_.disconnected = s.disconnected;
            cafe_.ratios(s.offPeak, s.disconnected);
            changeSettings(QStringLiteral("the time ratios %1 % (off peak) and %2 % (disconnected)")
                               .arg(s.offPeak)
                               .arg(s.disconnected));
            break;
        case Step::Tariff: writeTariff(s.price); break;
        case Step::Damage: damageRow(p, damageOf(s.damage)); break;
        case Step::Kill: kill(); break;
        case Step::Stop: stop(); break;
        case Step::Drop:
            for (Link& link : links_)
                if (link.socket.get() == p.link && linkOpen(p)) drop(link);
            break;
        case Step::Reconnect:
            if (linkOpen(p)) connect(p);  // the earlier link stays open
            break;
        case Step::Address: p.address = p.address % kAddresses + 1; break;
        case Step::Pay:
            counterStep(QStringLiteral("the payment"), p, modFunctions::subSessionPay,
                        [this](int c) { model_->pay(c); });
            break;
        case Step::Cancel:
            counterStep(QStringLiteral("the cancelled charge"), p, modFunctions::subSessionCancelPay,
                        [this](int c) { model_->cancel(c); });
            break;
        case Step::Sell: {
            const Sale sold{s.ms / 86'400'000.0};
            counterStep(QStringLiteral("the sale of ") + sold.label(), p,
                        [sold](const clsWorkstation& w) { sell(w, sold); },
                        [this, sold](int c) { model_->sell(c, sold); });
            break;
        }
        case Step::EndUse:
            operatorCommand(QStringLiteral("the end of use"), p, protocol::out::SessionClose,
                            [this](int c) { model_->endUse(c); });
            break;
        case Step::Pause:
            operatorCommand(QStringLiteral("the pause"), p, protocol::out::PauseWksn, [this](int c) { model_->pauseSession(c); });
            break;
        case Step::DeleteSale: {
            const bool confirmed = s.confirmed;
            counterStep(QStringLiteral("the deletion of the last sale") + (confirmed ? QStringLiteral(", confirmed") : QString()),
                        p, [confirmed](const clsWorkstation& w) { deleteLastSale(w, confirmed); },
                        [this, confirmed](int c) { model_->deleteLastSale(c, confirmed); });
            break;
        }
        }
    }
    // The end: the look-ups that wait are given their turns (at most twenty
    // minutes of them: no input holds more), one more tick, then every link
    // drops and every session ends.
    for (int second = 0; second < 1200 && !diverged_ && (lookupthrottle::waiting() > 0 || model_->lookupsWaiting() > 0);
         ++second)
        wait(1000);
    if (!diverged_ && (lookupthrottle::waiting() > 0 || model_->lookupsWaiting() > 0))
        out_.broken << QStringLiteral("after step %1, card or member look-ups still wait their turn after twenty minutes "
                                      "of turns (%2 in the program, %3 in the model)")
                           .arg(steps_)
                           .arg(lookupthrottle::waiting())
                           .arg(model_->lookupsWaiting());
    if (!diverged_) tick();
    for (Link& link : links_)
        if (connected(link.socket.get())) drop(link);
    settle([] { return colWorkstations.isEmpty(); });

    out_.sessionsOpened = static_cast<int>(
        dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM journ_sessions WHERE ID > ?"), kSeededSessions).toInt());
    server_.reset();
    links_.clear();
    colWorkstations.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out_;
}

// A step of the script: what the server does, what the model predicts of
// it, and the rules checked from its start to its end.
void Run::step(const QString& what, const std::function<Actor()>& body, const std::function<void()>& predict) {
    ++steps_;
    const QSet<qint32> held = heldSessions();
    const KeptSince kept = keptSince();
    const Actor own = body();
    settle();
    if (lookupthrottle::waiting() > 0) out_.lookupsWaited = true;
    if (predict && !diverged_) predict();
    Books after = Books::read();
    Actor actor = own;
    readKept(kept, actor);
    actor.computerNames += awaited_.computerNames;
    actor.resumes += awaited_.resumes;
    QStringList broken = brokenRules(books_, after, held, actor, appclock::nowDay(), cafe_);
    const QSet<qint32> heldAfter = heldSessions();
    bound_.check(books_, after, actor, appclock::nowDay(), cafe_, heldAfter, broken);
    fallBound_.check(books_, after, actor, appclock::nowDay(), cafe_, held, heldAfter, broken);
    shownAgainstTheRows(after, broken);
    for (const QString& rule : broken) out_.broken << QStringLiteral("step %1 (%2): %3").arg(steps_).arg(what.left(80), rule);
    keepAwaited(actor, books_, after, heldAfter);
    books_ = std::move(after);
    if (!diverged_) compare(what);
}

// The books against the model's prediction, and the connections the server
// holds against those the model holds. The first step that differs ends
// the comparison: what follows it would differ too.
void Run::compare(const QString& what) {
    QStringList differ = model_->differences(books_);
    if (std::exchange(checkHive_, false)) differ << cafeValuesDiffer(settings_, readCafeValues(machineHive()));
    for (const Link& link : links_) {
        if (link.modelled < 0) continue;
        const bool held = connected(link.socket.get()) && recordOf(*link.socket) != nullptr;
        if (held != model_->isOpen(link.modelled))
            differ << QStringLiteral("connection %1: the model %2 it, the server %3")
                          .arg(link.modelled + 1)
                          .arg(model_->isOpen(link.modelled) ? QStringLiteral("holds") : QStringLiteral("closed"),
                               held ? QStringLiteral("holds it") : QStringLiteral("closed it"));
        if (link.closes != model_->closesSent(link.modelled))
            differ << QStringLiteral("connection %1: \"SessionClose\" sent %2 times, the model says %3")
                          .arg(link.modelled + 1)
                          .arg(link.closes)
                          .arg(model_->closesSent(link.modelled));
        for (const char* name : MoneyModel::kCountedCommands)
            if (link.commands.value(QLatin1String(name)) != model_->sent(link.modelled, name))
                differ << QStringLiteral("connection %1: \"%2\" sent %3 times, the model says %4")
                              .arg(link.modelled + 1)
                              .arg(QLatin1String(name))
                              .arg(link.commands.value(QLatin1String(name)))
                              .arg(model_->sent(link.modelled, name));
        for (const QString& d : answersDiffer(model_->answers(link.modelled), link.answers))
            differ << QStringLiteral("connection %1: ").arg(link.modelled + 1) + d;
    }
    if (differ.isEmpty()) return;
    diverged_ = true;
    out_.broken << QStringLiteral("after step %1 (%2) the books differ from the model's prediction:").arg(steps_).arg(what);
    for (const QString& d : differ) out_.broken << QStringLiteral("  ") + d;
}

// Runs the event loop until every byte sent either way has been handled
// (and `until` holds): the server has read all its connections hold, and
// every workstation's text has left it and been taken in.
void Run::settle(const std::function<bool()>& until) {
    int calm = 0;
    for (int round = 0; round < 200000; ++round) {
        for (auto& link : links_)
            if (link.socket->bytesAvailable() > 0) take(link);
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

// What the server sent on a link: the "SessionClose" messages counted, the
// answers kept.
void Run::take(Link& link) {
    link.received += link.socket->readAll();
    QByteArray tag, payload;
    while (readers::takeMessage(link.received, tag, payload)) {
        if (tag == readers::tag("SessionClose")) ++link.closes;
        else if (tag == readers::tag("SessionOK") || tag == readers::tag("SessionNOK"))
            link.answers << Answer{tag == readers::tag("SessionOK"), readers::fields(readers::text(payload))};
        for (const char* name : MoneyModel::kCountedCommands)
            if (tag == readers::tag(name)) ++link.commands[QLatin1String(name)];
    }
}

bool Run::quiet() const {
    // What the workstations send has left them, and what the server sent
    // them has been read (its "SessionClose" messages are counted).
    for (const auto& link : links_)
        if (connected(link.socket.get()) &&
            (link.socket->bytesToWrite() > 0 || unsent(*link.socket) > 0 ||
             platform::inputWaiting(link.socket->socketDescriptor())))
            return false;
    for (const auto& e : colWorkstations) {
        const QTcpSocket* s = e.item->Cnx;
        if (!s) continue;
        // Its own writes too: a small one behind one not yet acknowledged
        // stays in the system's queue (the server sends without LowDelay).
        if (s->bytesAvailable() > 0 || s->bytesToWrite() > 0 || unsent(*s) > 0 ||
            platform::inputWaiting(s->socketDescriptor()))
            return false;
    }
    return true;
}

// Waits, briefly, for any socket to have something to read.
void Run::waitForSockets() const {
    std::vector<pollfd> fds;
    for (const auto& link : links_)
        if (link.socket->socketDescriptor() >= 0)
            fds.push_back({static_cast<int>(link.socket->socketDescriptor()), POLLIN, 0});
    for (const auto& e : colWorkstations)
        if (e.item->Cnx && e.item->Cnx->socketDescriptor() >= 0)
            fds.push_back({static_cast<int>(e.item->Cnx->socketDescriptor()), POLLIN, 0});
    ::poll(fds.data(), fds.size(), 1);
}

std::shared_ptr<clsWorkstation> Run::recordOf(const QTcpSocket& link) const {
    const quint16 port = link.localPort();
    for (const auto& e : colWorkstations)
        if (e.item->Cnx && e.item->Cnx->peerPort() == port) return e.item;
    return nullptr;
}

bool Run::linkOpen(const Peer& p) const {
    return connected(p.link) && p.record && colWorkstations.item(p.record->Key) == p.record;
}

bool Run::connect(Peer& p) {
    int open = 0;
    for (const auto& link : links_) open += connected(link.socket.get());
    if (open >= kMaxLinks) return false;
    auto socket = std::make_unique<QTcpSocket>();
    const QString address = QStringLiteral("127.0.0.%1").arg(p.address);
    if (!socket->bind(QHostAddress(address))) fatal("cannot bind a workstation's address");
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), server_->listeningPort());
    if (!socket->waitForConnected(5000)) fatal("cannot connect to the server");
    // A small write sent while an earlier one waits for its acknowledgement
    // would otherwise be held back until that comes, and the step would wait
    // for it: the workstation's pieces go out as they are written.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QTcpSocket* link = socket.get();
    p.link = link;
    links_.push_back({std::move(socket), -1});
    const qsizetype at = static_cast<qsizetype>(links_.size()) - 1;
    step(
        QStringLiteral("workstation %1 connects").arg(&p - peers_.data() + 1),
        [&] {
            settle([&] { return recordOf(*link) != nullptr; });
            return Actor{};
        },
        [&] { links_[at].modelled = p.modelled = model_->connect(address); });
    p.record = recordOf(*link);
    if (!p.record) fatal("the server lost a new connection");
    // The server's side alike: its small writes behind one not yet
    // acknowledged would wait for the workstation's delayed acknowledgement
    // (40 ms), and the step waits until the workstation has what the server
    // sent (its "SessionClose" messages are compared).
    if (p.record->Cnx) p.record->Cnx->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

void Run::sendText(Peer& p, const QByteArray& text, int pieceSize) {
    // The program reads a write longer than its read in parts, and a run a
    // malformed message stopped goes on with the next part: a stretch goes
    // in writes no longer than a read, each handled before the next, so that
    // the model's arrivals are the program's (a 64 KiB flood of cut requests
    // once went on past each stop at every 16 KiB in the program, and waited
    // for the next step in the model).
    const qsizetype piece = std::min<qsizetype>(pieceSize > 0 ? pieceSize : text.size(), WorkstationServer::kReadSlice);
    for (qsizetype at = 0; at < text.size() && !diverged_; at += piece) {
        // A link the server closed is made anew, as the workstation would.
        if (!linkOpen(p) && !connect(p)) return;
        if (diverged_ || !linkOpen(p)) return;
        const QByteArray bytes = text.mid(at, piece);
        const auto record = p.record;
        step(
            QStringLiteral("workstation %1 sends \"%2\"")
                .arg(&p - peers_.data() + 1)
                .arg(QString::fromLatin1(bytes.left(200)).replace(QLatin1String("%$&"), QLatin1String(" "))),
            [&] {
                Actor actor;
                actor.computerNames << record->ComputerName;
                // Resumes that waited for the name are decided when it comes.
                for (const QStringList& waiting : record->ResumesAwaitingName) readResume(waiting, actor);
                const QByteArray held = record->CnxIncomingBuffer;
                p.link->write(bytes);
                p.link->flush();
                settle();
                actor.computerNames << record->ComputerName;
                readReports(held + bytes, actor);
                for (Actor::Resume& r : actor.resumes) r.sender = record.get();
                return actor;
            },
            [&] { model_->deliver(p.modelled, bytes); });
    }
}

void Run::drop(Link& link) {
    const std::shared_ptr<clsWorkstation> record = recordOf(*link.socket);
    step(
        QStringLiteral("connection %1 drops").arg(link.modelled + 1),
        [&] {
            link.socket->abort();
            settle([&] { return !record || colWorkstations.item(record->Key) != record; });
            Actor actor;
            if (record) actor.computerNames << record->ComputerName;
            return actor;
        },
        [&] {
            if (link.modelled >= 0) model_->drop(link.modelled);
        });
}

// An operator's act at the counter on the chosen workstation's record.
void Run::counterStep(const QString& what, const Peer& p, const std::function<void(clsWorkstation&)>& act,
                      const std::function<void(int)>& predict) {
    step(
        what + QStringLiteral(" for workstation %1").arg(&p - peers_.data() + 1),
        [&] {
            if (p.record) allowingTheDocumentedFailure([&] { act(*p.record); });
            return Actor{};
        },
        [&] {
            if (p.modelled >= 0) predict(p.modelled);
        });
}

// The moment the earliest report kept behind an undecided resume came, of
// each connected record that keeps one.
Run::KeptSince Run::keptSince() {
    KeptSince since;
    for (const auto& e : colWorkstations)
        if (!e.item->ReportsAwaitingResume.isEmpty())
            since.insert(e.item.get(), {e.item->ReportsAwaitingResume.size(), e.item->ReportsAwaitingResume.first().At});
    return since;
}

// The records that read some of what they kept in the step: the session
// each holds after it was read as of the moment the earliest came.
void Run::readKept(const KeptSince& before, Actor& actor) {
    for (const auto& e : colWorkstations) {
        const clsWorkstation& w = *e.item;
        const auto was = before.constFind(&w);
        if (was == before.cend() || w.SessionID <= 0) continue;
        const auto& now = w.ReportsAwaitingResume;
        if (now.size() >= was->first && !now.isEmpty() && now.first().At == was->second) continue;
        const auto at = actor.readAsOf.constFind(w.SessionID);
        actor.readAsOf.insert(w.SessionID, at == actor.readAsOf.cend() ? was->second : std::min(*at, was->second));
    }
}

// A command of the session the operator gives the chosen workstation's
// record from its tile, as the console gives it: to a record still
// connected (the tile of one gone takes no command).
void Run::operatorCommand(const QString& what, const Peer& p, const char* tag, const std::function<void(int)>& predict) {
    step(
        what + QStringLiteral(" for workstation %1").arg(&p - peers_.data() + 1),
        [&] {
            if (linkOpen(p)) allowingTheDocumentedFailure([&] { carriedcommands::give(*p.record, tag); });
            return Actor{};
        },
        [&] {
            if (p.modelled >= 0) predict(p.modelled);
        });
}

// The sessions the workstation records hold.
void Run::keepAwaited(const Actor& actor, const Books& before, const Books& after, const QSet<qint32>& heldAfter) {
    // Records whose connection went while a resume of theirs waited for
    // another connection wait on, away, and are decided by a later tick.
    const int away = keptresumes::waitingAway();
    const bool waits = lookupthrottle::waiting() > 0 || away > 0 ||
                       std::any_of(colWorkstations.begin(), colWorkstations.end(),
                                   [](const auto& e) { return !e.item->ResumesAwaitingHolder.isEmpty(); });
    awaited_ = Actor{};
    if (!waits) return;
    // A running one is taken once the record that sent it holds its session
    // (another record, an earlier connection of that workstation, may hold
    // it meanwhile) and no resume of that record is undecided any more (a
    // record that holds the session may resume it again and wait). Its
    // record gone, it went with it, unless records wait away: it may be one
    // of them (the rig cannot tell which), and it acts in the tick that
    // decides it. Both were once taken for decided, and that tick's rules
    // took what the resume booked for the counter's, or for the old hold's:
    // a closed row of its computer "changed by the counter", a debit where
    // "the holds of its sessions may take 0", a count that fell 10 s where
    // 5 s were booked (`away-resume-*` in fuzz/corpus).
    const auto taken = [&](const Actor::Resume& r) {
        for (const auto& e : colWorkstations)
            if (e.item.get() == r.sender)
                return e.item->SessionID == r.row && e.item->ResumesAwaitingHolder.isEmpty() &&
                       e.item->ResumesAwaitingName.isEmpty() && e.item->ResumesInTurn == 0;
        if (away > 0 && r.sender) return false;
        return r.sender != nullptr || heldAfter.contains(r.row);
    };
    for (const Actor::Resume& r : actor.resumes) {
        const bool ended = after.sessions.value(r.row).end != before.sessions.value(r.row).end ||
                           after.endOf(r.row) != before.endOf(r.row);
        if (r.ended ? !ended : !taken(r)) awaited_.resumes << r;
    }
    if (!awaited_.resumes.isEmpty()) awaited_.computerNames = actor.computerNames;
}

QSet<qint32> Run::heldSessions() const {
    QSet<qint32> held;
    for (const auto& e : colWorkstations)
        if (e.item->SessionID > 0) held.insert(e.item->SessionID);
    return held;
}

// Time passes without a tick. While card or member look-ups wait their
// turn (in the program or in the model), it passes a second at a time, and
// each second the turns that came are given, as the throttle's timer gives
// them: the model predicts when each comes and what it decides. The
// throttle's timer also fires at its moment when nothing waits any more (its
// look-ups' connection closed), as it would in the café: a turn whose moment
// passed so is over, and a look-up asked later waits its own delay.
void Run::wait(qint64 ms) {
    qint64 fired = -1;  // a timer set again for the moment it fired at fires no more
    while (ms > 0 && !diverged_) {
        const bool waits = lookupthrottle::waiting() > 0 || model_->lookupsWaiting() > 0;
        qint64 moved = waits ? std::min<qint64>(ms, 1000) : ms;
        const qint64 due = lookupthrottle::timerDueAt();
        const bool fires = due > fired && due - appclock::monotonicMs() <= moved;
        if (fires) {
            moved = std::clamp<qint64>(due - appclock::monotonicMs(), 1, moved);
            fired = due;
        }
        moveClocks(moved);
        ms -= moved;
        if (waits || fires) giveTurns();
    }
    if (ms > 0) moveClocks(ms);
}

// The rule on debits counts the time for the sessions held.
void Run::moveClocks(qint64 ms) {
    bound_.pass(ms, books_, heldSessions());
    fallBound_.pass(ms, heldSessions());
    appclock::advance(ms);
    model_->advance(ms);
}

void Run::giveTurns() {
    step(
        QStringLiteral("the look-ups' turns"),
        [] {
            lookupthrottle::releaseDue();
            return Actor{};
        },
        [&] { model_->releaseDue(); });
}

// A stored row damaged, in the database and in the model's books: the row
// the model names for the chosen workstation's computer, so that the two
// damage the same one (after a kill the server holds no record of it yet,
// but the workstation is the same computer).
void Run::damageRow(const Peer& p, Damage d) {
    const DamageTarget at = p.modelled >= 0 ? model_->damageTarget(p.modelled) : DamageTarget{};
    step(
        QStringLiteral("damage %1 to the count of workstation %2's computer").arg(static_cast<int>(d)).arg(&p - peers_.data() + 1),
        [&] {
            Actor rig;
            rig.damage = true;
            if (at.session == 0) return rig;
            Books damaged = books_;
            fuzzlink::damage(d, at, appclock::nowDay(), damaged);
            const Books::CountRow& k = damaged.counts.value(at.session);
            dbMain.run(QStringLiteral("UPDATE session_counts SET count = ?, counted_at = ?, link = ?, uncounted = ?, "
                                      "still_total = ?, used_total = ? WHERE session_id = ?"),
                       k.count, k.countedAt, k.link, k.uncounted, k.stillTotal, k.usedTotal, at.session);
            if (at.sale && damaged.sales.contains(at.sale)) {
                const Books::SaleRow& sale = damaged.sales.value(at.sale);
                dbMain.run(QStringLiteral("UPDATE session_sales SET time_sold = ?, income_id = ?, anchor_at = ?, "
                                          "anchor_used = ?, anchor_still = ? WHERE ID = ?"),
                           sale.time, sale.income, sale.anchorAt, sale.anchorUsed, sale.anchorStill, at.sale);
            }
            return rig;
        },
        [&] { model_->damage(d, at); });
}

// The café's money settings change: set in the machine hive, read by the
// program as at its start, and saved again as the options dialog saves the
// settings (the constants held in memory with them), over a hive that no
// longer holds them. The program then runs under what it read, and the
// hive must hold what was set: a slip in the reading shows in the books, one
// in the saving in the hive and, after a kill, in the books.
void Run::changeSettings(const QString& what) {
    checkHive_ = true;
    step(
        what,
        [&] {
            allowingTheDocumentedFailure([&] {
                storeSettings(settings_);
                // What the hive holds of them next is what the program saved.
                if (!eraseCafeValues(machineHive())) fatal("cannot write the machine hive");
                platform::RegistryStore::resetAll();
                modFunctions::subSetSystemSettings();
            });
            // The Save sends them to every workstation connected (the rig's
            // workstations read nothing of it).
            ratesinforce::sentToAll(appclock::nowDay());
            return Actor{};
        },
        [&] {
            model_->keepCredit(settings_.cardKeeps, settings_.memberKeeps);
            model_->ratios(settings_.offPeak, settings_.disconnected);
            model_->optionsSaved();
        });
}

// The café's post-paid tariff of an hour, written as the tariff editor
// writes it (added the first time); the options are not saved.
void Run::writeTariff(float price) {
    step(
        QStringLiteral("the post-paid tariff of an hour at %1").arg(price),
        [&] {
            allowingTheDocumentedFailure([&] {
                RechargeRow t;
                t.id = tariff_;
                t.caption = QStringLiteral("1 hour");
                t.time = 1.0 / 24;
                t.price = price;
                t.typePostpaidSs = true;
                if (tariff_ == 0) tariff_ = modFunctionsDB::funDBAddRecharge(t);
                else modFunctionsDB::funDBModifyRecharge(t);
            });
            return Actor{};
        },
        [&] { model_->tariff(price); });
}

void Run::startServer() {
    server_ = std::make_unique<WorkstationServer>();
    WorkstationServer::Endpoints ends;
    ends.bindAddress = QHostAddress(QHostAddress::LocalHost);
    ends.tcpPort = 0;
    server_->setEndpoints(ends);
    server_->subInitServer();
    if (!server_->isListening()) fatal("the server does not listen");
}

// The program started again on the same database, which its opening checks
// as after any crash (an orderly stop left nothing for it to mend), with the
// café's settings as its start-up reads them, and its listener on a port of
// its own, so that each workstation connects again with its next text.
void Run::startAgain() {
    server_.reset();
    colWorkstations.clear();
    colKnownWorkstations.clear();
    colStatusBarMessages.clear();
    trafficboxes::clear();
    lookupthrottle::reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    modFunctionsDB::subDBClose();
    conConstRecord = clsConstRecord{};
    intRatioOffPeak = intRatioDisconnected = 100;
    allowingTheDocumentedFailure(programReadsSettings);
    blnDBOpen = modFunctionsDB::subInitDB();
    if (!blnDBOpen) fatal("the database did not open again");
    dbMain.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    startServer();
    for (Peer& p : peers_) p.record.reset();
}

// The program killed: nothing closes, nothing is booked, what the records
// held in memory is gone. It is killed more than half a second after the
// settings it holds back were set (a crash loses what came within the last
// half second, a regular made then among it, which the model does not
// follow): they are in the file.
void Run::kill() {
    checkHive_ = true;
    step(
        QStringLiteral("the program is killed and started again"),
        [&] {
            regsettings::flush();
            startAgain();
            return Actor{};
        },
        [&] { model_->kill(); });
}

// The program stopped in order, by the calls of its shutdown in their order:
// the server stops (no tick decides a waiting resume any more: each is
// decided now), then each workstation's session is closed and its link cut
// without a word (its workstation only sees it close), and the settings
// held back are written. Every connected workstation acts in the step.
void Run::stop() {
    checkHive_ = true;
    step(
        QStringLiteral("the program stops in order and starts again"),
        [&] {
            Actor actor;
            server_->subStopServer();
            QCoreApplication::processEvents();
            std::vector<std::shared_ptr<clsWorkstation>> workstations;
            for (const auto& e : colWorkstations) workstations.push_back(e.item);
            for (const auto& w : workstations) {
                actor.computerNames << w->ComputerName;
                if (blnDBOpen) allowingTheDocumentedFailure([&] { modFunctions::subSessionClose(*w); });
                if (QTcpSocket* socket = w->Cnx.data()) {
                    const QSignalBlocker quiet(socket);
                    socket->abort();
                }
                QCoreApplication::processEvents();
            }
            regsettings::flush();
            startAgain();
            return actor;
        },
        [&] { model_->stop(); });
}

void Run::tick() {
    step(
        QStringLiteral("a tick"),
        [&] {
            // The tick decides the resumes that waited for a name: those
            // workstations act in it.
            Actor actor;
            for (const auto& e : colWorkstations) {
                if (e.item->ResumesAwaitingName.isEmpty()) continue;
                actor.computerNames << e.item->ComputerName;
                for (const QStringList& waiting : e.item->ResumesAwaitingName) readResume(waiting, actor, e.item.get());
            }
            server_->tmrStateUpdade_Timer();
            return actor;
        },
        [&] { model_->tick(); });
    // What was read is booked: the readings to come are held to the ratios
    // in force.
    cafe_.passed();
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
    strDataFolder = home->path() + QStringLiteral("/data/RorizArurSv");
    QDir().mkpath(strDataFolder);
    strLogFilePath = strDataFolder + QStringLiteral("/fuzz.log");
    lngWorkstationCount = kPlaces;
    blnAutoWksnConnection = false;  // no discovery socket
    intModifyLockdown = 0;          // no lock-down attempts towards reported computers
    intModifyMsgLogoFiles = 0;
    intActivateCards = intActivateClients = intActivateSelfService = 1;
    conConstRecord.srvConfirmPostpaidSessions = 0;  // a post-paid session needs no operator
    serverHooks().addEvent = [](qint32, qint32, qint32, const QString&, qint32, const QString&, qint32) {};
    serverHooks().addURL = [](qint32, qint32, const QString&, const QString&, qint32, const QString&,
                              const QString&) {};
    // A plain database: the key adds nothing the link could reach. Created
    // once; each run starts from a copy.
    strDBPath = strDataFolder + QStringLiteral("/fuzz.mdb");
    strDBBackupPath = strDataFolder;
    strDBPassword.clear();
    // Made here, plain: the opening would make a new installation's file
    // with a key of its own, and deriving it at every run's opening is
    // most of a run's time.
    modFunctionsDB::funCreateDatabase(strDBPath, QString());
    blnDBOpen = modFunctionsDB::subInitDB();
    if (!blnDBOpen) {
        std::fprintf(stderr, "fuzz_link: the database did not open (see %s)\n", qPrintable(strLogFilePath));
        std::abort();
    }
    // The seeded rows are there before each run's opening, as an earlier
    // version's rows are at an upgrade: the opening starts the counts of
    // the sessions a workstation may still resume.
    dbMain.exec(QString::fromLatin1(kSeed));
    modFunctionsDB::subDBClose();
    blnDBOpen = false;
    blankDatabase = home->path() + QStringLiteral("/blank.mdb");
    if (!QFile::copy(strDBPath, blankDatabase)) fatal("cannot keep the blank database");
}

Outcome runScript(const Script& script) { return Run().go(script); }

}  // namespace fuzzlink
