/*
 * Runs sessions against the server of LinkTest: it fills the database with cards and members,
 * connects fake workstations, and checks journal rows. Global state the session code reads (card
 * and client lists, the selected card and client, the recharge flag) is reset both before and
 * after each test. Most helpers work through send, which clears what a workstation received before
 * waiting for the server's answer.
 */
#include "support/session_fixture.h"

#include "core/adapter_address.h"
#include "core/clock.h"
#include "database/db_main.h"
#include "server/account_lookup.h"
#include "server/catalogue_lists.h"
#include "server/recharge_selection.h"
#include "server/recharges.h"
#include "server/regular_workstations.h"

void SessionTest::SetUp() {
    LinkTest::SetUp();
    resetCatalogueHooks();
    colCards.clear();
    colClients.clear();
    blnRechargeOpen = false;
    // Fresh objects rather than null, so code that reads the selected card or client finds one.
    objSelectedCard = std::make_shared<clsCard>();
    objSelectedClient = std::make_shared<clsClient>();
}

void SessionTest::TearDown() {
    LinkTest::TearDown();
    resetCatalogueHooks();
    colCards.clear();
    colClients.clear();
    blnRechargeOpen = false;
    // Later code that closes the recharge dialog then only clears the flag.
    dialoghooks::unloadRecharge = [] { blnRechargeOpen = false; };
}

void SessionTest::addCard(const Card& c) {
    // The other columns come from the Card defaults, so a test sets only what it checks. Every
    // card gets the same creation value and type "std".
    dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_expiry, date_creation, unlimited_play, "
                              "comment, type) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               c.id, c.credit, c.active, c.expiry, 45000.0, c.unlimited, c.comment, QStringLiteral("std"));
}

void SessionTest::addMember(const Member& m) {
    dbMain.run(QStringLiteral("INSERT INTO clients (login, passwd, time_credit, active, date_expiry, date_creation, "
                              "unlimited_play, full_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               m.login, m.password, m.credit, m.active, m.expiry, 45000.0, m.unlimited, QStringLiteral("Full ") + m.login);
}

std::unique_ptr<FakeWorkstation> SessionTest::station(int n) {
    auto w = connectWorkstation();
    const QString number = QString::number(n);
    // The fourth ComputerName field is the adapter padded to two digits: station(7) reports
    // "PC-7", "pc7" and "020000000007". What the names bring back is cleared, so a test starts
    // with nothing received.
    send(*w, msg(protocol::in::WorkstationName, {QStringLiteral("PC-") + number}) +
                 msg(protocol::in::ComputerName, {QStringLiteral("pc") + number, QStringLiteral("user"),
                                                  QStringLiteral("0"), QStringLiteral("0200000000%1").arg(number.toInt(), 2, 10, QLatin1Char('0'))}));
    w->clearReceived();
    return w;
}

void SessionTest::send(FakeWorkstation& w, const QByteArray& messages) {
    w.clearReceived();
    sendAndWait(w, messages);
}

std::shared_ptr<clsWorkstation> SessionTest::recordOf(const FakeWorkstation& w) const {
    // The fake's local port is the peer port of the server's connection, which is how its record
    // is found. The result is null once no record matches. socket() is not const, hence the cast.
    const quint16 port = const_cast<FakeWorkstation&>(w).socket().localPort();
    for (const auto& e : colWorkstations)
        if (e.item->Cnx && e.item->Cnx->peerPort() == port) return e.item;
    return nullptr;
}

void SessionTest::fallSilent(const FakeWorkstation& w) const {
    // One millisecond beyond the liveness limit in the past, so the server's next check finds the
    // report too old. Nothing happens when no record exists.
    if (const auto r = recordOf(w)) r->LastStateUpdateMs = appclock::monotonicMs() - WorkstationServer::livenessLimitMs() - 1;
}

void SessionTest::play(FakeWorkstation& w, double minutes, double credit, bool pass, const QString& state) {
    send(w, msg(protocol::in::WorkstationState, {state}));
    // Minutes become milliseconds of the program's clock, for example 1.5 → 90000. They pass
    // between the state report and the credit report.
    appclock::advance(qint64(std::llround(minutes * 60000)));
    send(w, msg(protocol::in::RemainingTime, {modGlobalFunctions::funDblToStr(credit)}));
    if (pass) server->tmrStateUpdade_Timer();
}

void SessionTest::playTo(FakeWorkstation& w, double credit, const QString& state) {
    const auto r = recordOf(w);
    // Credits are in days, so the fall times 1440 gives minutes: a count of 1/24 reported down to
    // 1/48 plays 30 minutes. A rise, or no record, plays 0.
    const double fall = r ? r->Counted.Count - credit : 0;
    play(w, std::max(0.0, fall) * 1440, credit, false, state);
}

QByteArray SessionTest::msg(const char* tag, const QStringList& fields) { return protocol::encode(tag, fields); }

void SessionTest::request(FakeWorkstation& w, const QString& type, const QString& password, const QString& account,
                          const QString& state) {
    send(w, msg(protocol::in::SessionOpen, {type, password, account, state}));
}

qint32 SessionTest::openCardSession(FakeWorkstation& w, qint32 card) {
    request(w, QStringLiteral("2"), QString(), QString::number(card));
    // The session is taken as the newest journal row for the card, and the SessionID answer must
    // carry that id. With no row the id reads 0 and the expectation fails.
    const qint32 id = value(QStringLiteral("SELECT MAX(ID) FROM journ_sessions WHERE card_id = ?"), card).toInt();
    EXPECT_TRUE(w.received().contains(msg(protocol::out::SessionID, {QString::number(id)}))) << w.received().constData();
    w.clearReceived();
    return id;
}

qint32 SessionTest::openMemberSession(FakeWorkstation& w, const QString& login, const QString& password) {
    // Type "4" is a member's request, where type "2" is a card's.
    request(w, QStringLiteral("4"), password, login);
    const qint32 id = value(QStringLiteral("SELECT MAX(ID) FROM journ_sessions WHERE client_login = ?"), login).toInt();
    EXPECT_TRUE(w.received().contains(msg(protocol::out::SessionID, {QString::number(id)}))) << w.received().constData();
    w.clearReceived();
    return id;
}

clsWorkstation SessionTest::cardSessionOf(const QString& workstation, const QString& adapter, qint32 card,
                                          qint32 session, const QString& address) {
    clsWorkstation w;
    w.WorkstationName = workstation;
    w.ComputerName = workstation.toLower();
    w.ComputerMacAddress = adapteraddress::canonical(adapter);  // as its report gives it
    w.PeerAddress = address;
    // Session type 2 is the card session that openCardSession requests. noteTaken marks the record
    // taken.
    w.SessionType = 2;
    w.CurrentCard->ID = card;
    w.SessionID = session;
    regulars::noteTaken(w);
    return w;
}

QVariant SessionTest::value(const QString& sql, const QVariant& key) { return dbMain.scalar(sql, key); }

double SessionTest::cardCredit(qint32 card) {
    return value(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), card).toDouble();
}

double SessionTest::memberCredit(const QString& login) {
    return value(QStringLiteral("SELECT time_credit FROM clients WHERE login = ?"), login).toDouble();
}

int SessionTest::count(const QString& table) {
    // The table name is pasted into the SQL, so only names a test chooses belong here.
    return dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

QByteArray SessionTest::refusal(int reason) { return msg(protocol::out::SessionNOK, {QString::number(reason)}); }

qint32 SessionTest::sell(qint32 card, const QString& login, double time) {
    // As the dialog sells: handed to the workstation holding the account, if any.
    if (!login.isEmpty()) {
        clsClient c;
        c.login = login;
        c.DateExpiry = 50000;
        modFunctions::subClientRecharge(c, 20, time, "t", sessionengine::workstationAt(modFunctions::funClientInUse(c, true)));
    } else {
        clsCard c;
        c.ID = card;
        c.DateExpiry = 50000;
        modFunctions::subCardRecharge(c, 20, time, "t", sessionengine::workstationAt(modFunctions::funCardInUse(c, true)));
    }
    return dbMain.scalar(QStringLiteral("SELECT MAX(ID) FROM journ_income")).toInt();
}
