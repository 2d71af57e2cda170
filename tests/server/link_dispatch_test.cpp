// Bytes in, effects and bytes out, over a real loopback connection: every
// inbound message of the protocol and the failure paths of the receive side.
#include "support/link_fixture.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/logger.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "database/db_main.h"
#include "platform/no_space.h"
#include "server/lockdown.h"
#include "server/server_hooks.h"
#include "server/traffic_boxes.h"
#include "support/full_log_disk.h"

#include "core/registry_settings.h"
#include "core/resources.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QScopeGuard>
#include <QThread>
#include <sys/ioctl.h>

using namespace protocol;

namespace {
}  // namespace

class Dispatch : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        w = connectWorkstation();
        rec = record(1);
        ASSERT_TRUE(rec);
    }
    std::unique_ptr<FakeWorkstation> w;
    std::shared_ptr<clsWorkstation> rec;
};

TEST_F(Dispatch, ReportsAreStoredInTheRecord) {
    sendAndWait(*w, msg(in::WorkstationName, "PC-07") + msg(in::SessionType, "2") + msg(in::UserBalance, "12.5") +
                        msg(in::ElapsedTime, "0.25") + msg(in::ConnectedTime, "0.125") +
                        msg(in::CnxtTimeOffPeak, "0.0625") + msg(in::DisconnectedTime, "0.5") +
                        msg(in::RemTimeAparent, "-0.1") + msg(in::DBBackupDte, "45000.5") +
                        msg(in::RdyForServScreen, "-1") + msg(in::SessionID, "77"));
    EXPECT_EQ(rec->WorkstationName, QStringLiteral("PC-07"));
    EXPECT_EQ(rec->SessionType, 2);
    EXPECT_FLOAT_EQ(rec->UserBalance, 12.5f);
    EXPECT_DOUBLE_EQ(rec->ElapsedTime, 0.25);
    EXPECT_DOUBLE_EQ(rec->ConnectedTime, 0.125);
    EXPECT_DOUBLE_EQ(rec->ConnectedTimeOffPeak, 0.0625);
    EXPECT_DOUBLE_EQ(rec->DisconnectedTime, 0.5);
    EXPECT_DOUBLE_EQ(rec->RemainingTimeAparent, 0);  // negative becomes 0
    EXPECT_DOUBLE_EQ(rec->LastDBBackupDate, 45000.5);
    EXPECT_TRUE(rec->ReadyForServerScreen);
    EXPECT_EQ(rec->SessionID, -1);  // the session identifier report changes nothing
}

TEST_F(Dispatch, UnknownMisspelledOrShortTagsAreDroppedAndTheRestHandled) {
    sendAndWait(*w, msg("%$&#ServerHeartBeat#") + msg("%$&#workstationName#", "x") + msg("%$&ab") +
                        msg(in::WorkstationName, "after"));
    EXPECT_EQ(rec->WorkstationName, QStringLiteral("after"));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(Dispatch, ThaiTextIsDecodedFromTheCodePage) {
    sendAndWait(*w, msg(in::WorkstationName, "\xA1\xD2\xC3"));  // การ
    EXPECT_EQ(rec->WorkstationName, QStringLiteral("การ"));
}

TEST_F(Dispatch, ServerDateIsAnsweredWithTheServersDayNumber) {
    appclock::setNow(fromDayNumber(45000.75));
    w->sendRaw(msg(in::ServerDate));
    ASSERT_TRUE(w->waitForReceived(msg(out::ServerDate, "45000.75")));
    EXPECT_EQ(w->received(), msg(out::ServerDate, "45000.75"));
}

TEST_F(Dispatch, VersionBelowTheMinimumIsDisabledAndTheRestWaits) {
    sendAndWait(*w, msg(in::AppVersion, "1009300"));
    EXPECT_EQ(w->count(out::DisableWksn), 0);

    w->sendRaw(msg(in::AppVersion, "1009299") + msg(in::WorkstationName, "later"));
    ASSERT_TRUE(w->waitForReceived(msg(out::DisableWksn, "0" + T + "1009300")));
    FakeWorkstation::settle(50);
    EXPECT_TRUE(rec->WorkstationName.isEmpty());  // stays in the buffer
    sendAndWait(*w, QByteArray());                 // the next arrival processes it
    EXPECT_EQ(rec->WorkstationName, QStringLiteral("later"));
    EXPECT_TRUE(w->isConnected());
}

TEST_F(Dispatch, FailureDisablesLogsShowsOneBoxAndKeepsTheFollowingMessages) {
    w->sendRaw(msg(in::AppVersion, "1.9.x") + msg(in::WorkstationName, "next"));
    ASSERT_TRUE(w->waitForReceived(msg(out::DisableWksn, "1")));
    flushBoxes();
    EXPECT_EQ(env.presenter.count(44), 1);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctions.subWorkstationProcessDataError: Context: ") +
                                       QLatin1String(in::AppVersion) + QStringLiteral(" Payload: 1.9.x")));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("frmMain.wskServ_DataArrivalError")));
    EXPECT_TRUE(rec->WorkstationName.isEmpty());
    sendAndWait(*w, QByteArray());
    EXPECT_EQ(rec->WorkstationName, QStringLiteral("next"));
    EXPECT_TRUE(w->isConnected());
}

// Failures of one workstation's messages, arriving faster than the operator
// closes their box, wait in one box more (the same text is not repeated); the
// log has each of them.
TEST_F(Dispatch, RepeatedFailuresOfOneWorkstationWaitInOneBox) {
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec&) {
        if (env.presenter.boxes.size() > 1) return;
        for (int i = 0; i < 5; ++i) {
            w->clearReceived();
            w->sendRaw(msg(in::WorkstationState, "bad"));
            EXPECT_TRUE(w->waitForReceived(msg(out::DisableWksn, "1")));
        }
        EXPECT_EQ(trafficboxes::pending(), 1);
    };
    w->sendRaw(msg(in::WorkstationState, "bad"));
    // The first box is queued by the time the workstation hears it is disabled.
    ASSERT_TRUE(w->waitForReceived(msg(out::DisableWksn, "1")));
    flushBoxes();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({44, 44}));
    EXPECT_EQ(env.logText().count(QStringLiteral("Context: ") + QLatin1String(in::WorkstationState)), 6);
}

TEST_F(Dispatch, ComputerNameReportFillsIdentityAndTheKnownList) {
    appclock::setNow(fromDayNumber(45000.25));
    sendAndWait(*w, msg(in::WorkstationName, "PC-01") +
                        msg(in::ComputerName, "pc01" + T + "guest" + T + "1" + T + "00AA11BB22CC"));
    EXPECT_EQ(rec->ComputerName, QStringLiteral("pc01"));
    EXPECT_EQ(rec->UserName, QStringLiteral("guest"));
    EXPECT_EQ(rec->AllowLockdown, 1);
    EXPECT_EQ(rec->ComputerMacAddress, QStringLiteral("00AA11BB22CC"));
    auto known = colKnownWorkstations.item(QStringLiteral("00aa11bb22cc"));
    ASSERT_TRUE(known);
    EXPECT_EQ(known->WorkstationName, QStringLiteral("PC-01"));
    EXPECT_TRUE(known->CurrentlyConnected);
    EXPECT_EQ(modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                                  QStringLiteral("Mac Addresses"), QString())
                  .toString(),
              QStringLiteral("00AA11BB22CC#PC-01#45000.25"));

    // A missing field fails after the fields before it were stored.
    w->sendRaw(msg(in::ComputerName, "pc02" + T + "admin"));
    ASSERT_TRUE(w->waitForReceived(msg(out::DisableWksn, "1")));
    EXPECT_EQ(rec->ComputerName, QStringLiteral("pc02"));
    EXPECT_EQ(rec->UserName, QStringLiteral("admin"));
}

// A report whose adapter field is empty or cut off (the split drops a
// trailing empty field) or no address at all names no adapter: the
// workstation is served without one, its place taken by nothing.
TEST_F(Dispatch, AComputerNameWithoutAUsableAdapterIsServedWithNone) {
    const QList<QByteArray> adapters = {T, QByteArray(), T + " ", T + "0A:04-00", T + T + T};
    for (const QByteArray& adapter : adapters) {
        SCOPED_TRACE(adapter.toStdString());
        rec->ComputerMacAddress = QStringLiteral("00AA11BB22CC");
        w->clearReceived();
        sendAndWait(*w, msg(in::ComputerName, "pc03" + T + "guest" + T + "1" + adapter) +
                            msg(in::WorkstationName, "PC-03"));
        EXPECT_EQ(w->count(out::DisableWksn), 0);
        EXPECT_EQ(rec->ComputerName, QStringLiteral("pc03"));
        EXPECT_EQ(rec->AllowLockdown, 1);
        EXPECT_TRUE(rec->ComputerMacAddress.isEmpty());
        EXPECT_EQ(rec->WorkstationName, QStringLiteral("PC-03"));
        EXPECT_EQ(colKnownWorkstations.count(), 0);
        rec->WorkstationName.clear();
    }
    EXPECT_FALSE(env.logText().contains(QStringLiteral("Subscript out of range")));
}

// Two workstations that name no adapter chat: each has a notice of its own.
// The notice was kept under the adapter, and the second one's took the
// first one's place, so that the operator was told of one chat only.
TEST_F(Dispatch, EachWorkstationWithoutAnAdapterHasAChatNoticeOfItsOwn) {
    auto other = connectWorkstation();
    int n = 0;
    for (FakeWorkstation* station : {w.get(), other.get()}) {
        const QByteArray name = "PC-0" + QByteArray::number(++n);
        sendAndWait(*station, msg(in::ComputerName, "pc" + T + "guest" + T + "1" + T) + msg(in::WorkstationName, name) +
                                  msg(in::ChatMessage, "hello from " + name));
    }
    ASSERT_TRUE(rec->ComputerMacAddress.isEmpty());
    ASSERT_TRUE(record(2)->ComputerMacAddress.isEmpty());
    int chats = 0;
    for (const auto& e : colStatusBarMessages) chats += e.key.startsWith(QStringLiteral("WKSN_MSG_"));
    EXPECT_EQ(chats, 2);
}

TEST_F(Dispatch, StateChangesJournalTheirEvents) {
    rec->WorkstationName = QStringLiteral("PC");
    rec->SessionID = 41;
    rec->CurrentCard->ID = 123456;
    rec->CurrentClient->login = QStringLiteral("bob");
    const struct {
        qint16 from, to;
        qint32 event, level;  // event 0: none
        bool identifiers;
        QString label;
    } cases[] = {
        {0, 1, 51, 10, false, "Workstation inactive: PC"},
        {1, 2, 52, 10, false, "Workstation ready: PC"},
        {2, 3, 53, 10, false, "Workstation blocked: PC"},
        {2, 2, 0, 0, false, ""},
        {6, 4, 0, 0, false, ""},
        {2, 0, 0, 0, false, ""},
        {4, 5, 17, 5, true, "Session disconnected: PC"},
        {5, 6, 16, 5, true, "Session connected: PC"},
        {6, 7, 18, 5, true, QStringLiteral("บริการฟรี : PC")},
        {9, 6, 15, 10, true, "Session unpaused: PC"},
        {11, 5, 15, 10, true, "Session unpaused: PC"},
        {6, 9, 14, 10, true, "Session paused: PC"},
        {9, 10, 0, 0, false, ""},
        {6, 8, 13, 10, true, "Session paused, credit depleted: PC"},
        {6, 12, 0, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.from).arg(c.to).toStdString());
        rec->State = c.from;
        rec->OldState = 99;
        events.clear();
        appclock::freezeMonotonic(1000 * (c.from + 1) * (c.to + 1));
        sendAndWait(*w, msg(in::WorkstationState, QByteArray::number(c.to)));
        EXPECT_EQ(rec->State, c.to);
        EXPECT_EQ(rec->OldState, c.from == c.to ? 99 : c.from);
        EXPECT_EQ(rec->LastStateUpdateMs, appclock::monotonicMs());
        if (c.event == 0) {
            EXPECT_TRUE(events.isEmpty());
            continue;
        }
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].type, c.event);
        EXPECT_EQ(events[0].level, c.level);
        EXPECT_EQ(events[0].label, c.label);
        EXPECT_EQ(events[0].session, c.identifiers ? 41 : 0);
        EXPECT_EQ(events[0].card, c.identifiers ? 123456 : 0);
        EXPECT_EQ(events[0].login, c.identifiers && c.event != 13 ? QStringLiteral("bob") : QString());
    }
}

TEST_F(Dispatch, UserAndRemainingTimeReportsFollowTheSessionType) {
    rec->CurrentCard->ID = 5;
    rec->CurrentClient->login = QStringLiteral("old");
    rec->SessionType = 2;
    sendAndWait(*w, msg(in::UserID, "abc") + msg(in::RemainingTime, "-0.5"));
    EXPECT_EQ(rec->CurrentCard->ID, 5);  // not numeric: unchanged
    EXPECT_DOUBLE_EQ(rec->CurrentCard->TimeCredit, 0);
    sendAndWait(*w, msg(in::UserID, "654321") + msg(in::RemainingTime, "0.5"));
    EXPECT_EQ(rec->CurrentCard->ID, 654321);
    EXPECT_DOUBLE_EQ(rec->CurrentCard->TimeCredit, 0.5);

    rec->SessionType = 4;
    sendAndWait(*w, msg(in::UserID, "bob") + msg(in::RemainingTime, "0.25"));
    EXPECT_EQ(rec->CurrentClient->login, QStringLiteral("bob"));
    EXPECT_DOUBLE_EQ(rec->CurrentClient->TimeCredit, 0.25);

    rec->SessionType = 5;
    sendAndWait(*w, msg(in::UserID, "x") + msg(in::RemainingTime, "0.75"));
    EXPECT_EQ(rec->CurrentCard->ID, 0);
    EXPECT_TRUE(rec->CurrentClient->login.isEmpty());
    EXPECT_DOUBLE_EQ(rec->SelfServicePrePaid->TimeCredit, 0.75);

    rec->SessionType = 1;
    sendAndWait(*w, msg(in::RemainingTime, "0.9"));
    EXPECT_DOUBLE_EQ(rec->SelfServicePrePaid->TimeCredit, 0.75);
}

TEST_F(Dispatch, SessionRequestIsStoredJournalledAndHandedToTheEngine) {
    rec->WorkstationName = QStringLiteral("PC");
    appclock::setNow(fromDayNumber(45001.5));
    sendAndWait(*w, msg(in::SessionOpen, "4" + T + "pw" + T + "bob" + T + "6"));
    EXPECT_EQ(rec->SessionType, 4);
    EXPECT_EQ(rec->State, 6);
    EXPECT_DOUBLE_EQ(rec->StartTime, 45001.5);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, 54);
    EXPECT_EQ(events[0].level, 5);
    EXPECT_EQ(events[0].login, QStringLiteral("bob"));
    EXPECT_EQ(events[0].label, QStringLiteral("Session open attempt on: PC"));
    // The engine answered (no such member) and cleared the mark.
    EXPECT_EQ(w->count(QByteArray(out::SessionNOK) + "5" + E), 1);
    EXPECT_FALSE(rec->AuthenticationInProgress);

    // While a request is decided, session-type reports are ignored.
    rec->AuthenticationInProgress = true;
    sendAndWait(*w, msg(in::SessionType, "2"));
    EXPECT_EQ(rec->SessionType, 4);
}

// An answer leaves as the input that asked for it is handled. Qt writes a
// socket's bytes from a call it posts, which ran only at the event loop's
// next turn, after everything read in that turn and a state tick due in
// it: an honest look-up's answer waited behind them.
TEST_F(Dispatch, AnAnswerLeavesAsTheRequestIsHandled) {
    dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_expiry, date_creation, unlimited_play) "
                              "VALUES (123456, 0.5, -1, 80000, 45000, 0)"));
    sendAndWait(*w, msg(in::SessionType, "2"));
    w->clearReceived();
    w->socket().write(msg(in::CheckCardBalance, "123456"));
    ASSERT_TRUE(w->socket().waitForBytesWritten(5000));
    // The server's socket reads the enquiry; its handler is run here, and
    // the event loop is not turned again until the answer has come.
    QTcpSocket* cnx = rec->Cnx.data();
    ASSERT_TRUE(cnx->waitForReadyRead(5000));
    server->wskServ_DataArrival(WorkstationServer::indexOf(*rec));
    EXPECT_EQ(cnx->bytesToWrite(), 0);
    ASSERT_TRUE(w->socket().waitForReadyRead(2000));
    EXPECT_TRUE(w->received().startsWith(out::SessionOK));
}

TEST_F(Dispatch, IncompleteSessionRequestFailsWithoutLeakingThePassword) {
    w->sendRaw(msg(in::SessionOpen, "4" + T + "s3cret" + T + "bob"));
    ASSERT_TRUE(w->waitForReceived(msg(out::DisableWksn, "1")));
    EXPECT_EQ(rec->SessionType, 4);
    EXPECT_EQ(rec->CurrentClient->login, QStringLiteral("bob"));
    EXPECT_FALSE(rec->AuthenticationInProgress);
    EXPECT_EQ(w->count(out::SessionOK) + w->count(out::SessionNOK), 0);
    EXPECT_FALSE(env.logText().contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("***")));
}

// A session request that cannot be stored is refused ("SessionNOK" 10) only
// when the disk is full, and the workstation is not disabled then: it is not
// at fault. Any other failure disables it, without a refusal.
TEST_F(Dispatch, AFailedSessionRequestIsRefusedOnlyForAFullDisk) {
    const struct {
        const char* what;
        std::function<void()> failEvent;  // the open attempt's event fails so
        bool closeDatabase;
        bool refused;
    } cases[] = {
        {"full disk",
         [] {
             platform::noteNoSpace(QStringLiteral("/data/rorizarur.mdb"));
             throw AppError(3035, QStringLiteral("database or disk is full"));
         },
         false, true},
        {"other database error", [] { throw AppError(3049, QStringLiteral("database disk image is malformed")); }, false,
         false},
        {"closed database", nullptr, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w->clearReceived();
        serverHooks().addEvent = [&](qint32, qint32, qint32, const QString&, qint32, const QString&, qint32) {
            if (c.failEvent) c.failEvent();
        };
        if (c.closeDatabase) db->close();
        w->sendRaw(msg(in::SessionOpen, "1" + T + T + T + "2"));
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return w->count(out::SessionNOK) + w->count(out::DisableWksn) > 0; }));
        FakeWorkstation::settle(20);
        EXPECT_EQ(w->count(msg(out::SessionNOK, "10")), c.refused ? 1 : 0) << w->received().constData();
        EXPECT_EQ(w->count(msg(out::DisableWksn, "1")), c.refused ? 0 : 1);
        EXPECT_EQ(w->count(out::SessionOK), 0);
        EXPECT_FALSE(rec->AuthenticationInProgress);
    }
}

// A failed message is the workstation's fault also while the log's own disk
// is full: the lines the disk refuses (the failure's, and those a guard wrote
// on the way up) do not make it one that failed for lack of room, which
// would leave the workstation enabled, go on with its next messages, and
// refuse a session request as if the counter's disk were full.
TEST_F(Dispatch, AFailedMessageIsTheWorkstationsAlsoWhileTheLogsDiskIsFull) {
    FullLogDisk disk(env.root() + QStringLiteral("/disk"));
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    const struct {
        const char* what;
        QByteArray message;
        bool closeDatabase;
    } cases[] = {
        {"malformed state report", msg(in::WorkstationState, "not a number"), false},
        {"malformed resume, failed inside a guard that logs", msg(in::SessionResume, "6#1#not a number#1#"), false},
        {"session request, database closed", msg(in::SessionOpen, "1" + T + T + T + "2"), true},
    };
    rec->ComputerName = QStringLiteral("pc1");  // a resume is decided at once
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rec->WorkstationName.clear();
        w->clearReceived();
        if (c.closeDatabase) db->close();
        w->sendRaw(c.message + msg(in::WorkstationName, "AFTER"));
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return w->count(msg(out::DisableWksn, "1")) > 0; }, 3000))
            << w->received().constData();
        FakeWorkstation::settle(20);
        EXPECT_NE(rec->WorkstationName, QStringLiteral("AFTER"));  // waits for the next input
        EXPECT_EQ(w->count(out::SessionNOK), 0) << w->received().constData();
        sendAndWait(*w, QByteArray());  // the next input handles what waited
        EXPECT_EQ(rec->WorkstationName, QStringLiteral("AFTER"));
    }
}

// A message that opens a box (this computer cannot lock workstations: warned
// once a run, while the first names are handled) holds up none of the
// messages received with it: they are handled while the box is open, as
// those that arrive meanwhile are, and the workstation need not send more.
// Here all of it is written at once, before the server takes the connection.
TEST_F(Dispatch, MessagesReceivedBehindABoxAreHandledWhileItIsOpen) {
    lockdown::resetRunWarnings();
    FakeWorkstation first(server->listeningPort());
    bool answeredWhileOpen = false;
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
        if (box.number == 1) answeredWhileOpen = first.waitForReceived(out::SessionID, 2000);
    };
    first.socket().connectToHost(QHostAddress::LocalHost, server->listeningPort());
    ASSERT_TRUE(first.socket().waitForConnected());  // runs no event loop
    first.sendRaw(msg(in::WorkstationName, "PC-2") +
                  msg(in::ComputerName, "pc02" + T + "guest" + T + "1" + T + "00AA11BB22CC") +
                  msg(in::SessionOpen, "1" + T + T + T + "2"));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return env.presenter.count(1) == 1; }));
    EXPECT_TRUE(answeredWhileOpen);
    EXPECT_EQ(first.count(out::SessionID), 1);
}

// A run that stops on a failure while another run of the same workstation
// waits in a box leaves the rest of the buffer for the next arrival: the
// waiting run does not go on with it when its box closes.
TEST_F(Dispatch, ARunStoppedBehindABoxLeavesTheRestForTheNextArrival) {
    lockdown::resetRunWarnings();
    FakeWorkstation first(server->listeningPort());
    bool disabledWhileOpen = false;
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
        if (box.number == 1) disabledWhileOpen = first.waitForReceived(msg(out::DisableWksn, "1"), 2000);
    };
    first.socket().connectToHost(QHostAddress::LocalHost, server->listeningPort());
    ASSERT_TRUE(first.socket().waitForConnected());
    first.sendRaw(msg(in::WorkstationName, "PC-2") +
                  msg(in::ComputerName, "pc02" + T + "guest" + T + "1" + T + "00AA11BB22CC") +
                  msg(in::AppVersion, "1.9.x") + msg(in::WorkstationName, "later"));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return env.presenter.count(1) == 1; }));
    EXPECT_TRUE(disabledWhileOpen);
    flushBoxes();
    FakeWorkstation::settle(50);
    const auto record = [] {
        for (const auto& e : colWorkstations)
            if (e.item->ComputerName == QStringLiteral("pc02")) return e.item;
        return decltype(colWorkstations.begin()->item){};
    }();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->WorkstationName, QStringLiteral("PC-2"));  // still in the buffer
    sendAndWait(first, QByteArray());                             // the next arrival handles it
    EXPECT_EQ(record->WorkstationName, QStringLiteral("later"));
}

// Only the member who logged on on this connection: his password given and
// found right here opened the session the record holds.
TEST_F(Dispatch, PasswordChangeOnlyForTheMemberWhoLoggedOnHere) {
    rec->CurrentClient->login = QStringLiteral("bob");
    rec->SessionType = 4;
    sendAndWait(*w, msg(in::PasswordChange, "new1"));  // no running session
    EXPECT_TRUE(clientRowWrites.isEmpty());
    EXPECT_TRUE(rec->CurrentClient->Password.isEmpty());

    rec->SessionType = 2;
    rec->SessionID = 9;
    rec->LoggedOnSessionID = 9;
    sendAndWait(*w, msg(in::PasswordChange, "new2"));  // a card session
    EXPECT_TRUE(clientRowWrites.isEmpty());

    rec->SessionType = 4;
    rec->LoggedOnSessionID = 8;  // an earlier log-on; this session was resumed
    sendAndWait(*w, msg(in::PasswordChange, "new2"));
    EXPECT_TRUE(clientRowWrites.isEmpty());
    EXPECT_EQ(env.logText().count(QStringLiteral("sent a new member password without a member's log-on")), 3);

    rec->LoggedOnSessionID = 9;
    sendAndWait(*w, msg(in::PasswordChange, "new3"));
    EXPECT_EQ(clientRowWrites, QList<QString>{QStringLiteral("bob/new3")});

    // Longer than the members' table keeps one: refused rather than cut (the
    // member could not log on with what he typed), and logged without it.
    sendAndWait(*w, msg(in::PasswordChange, QByteArray(20, 'p')));
    sendAndWait(*w, msg(in::PasswordChange, QByteArray(21, 'q')));
    EXPECT_EQ(clientRowWrites, (QList<QString>{QStringLiteral("bob/new3"), QStringLiteral("bob/") + QString(20, u'p')}));
    EXPECT_EQ(rec->CurrentClient->Password, QString(20, u'p'));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("longer than 20 characters")));
    EXPECT_FALSE(env.logText().contains(QStringLiteral("qqqq")));
}

TEST_F(Dispatch, PasswordChangeIsStoredInTheMembersRow) {
    const auto recorder = serverHooks().addEvent;
    resetServerHooks();  // the program's own row writer
    serverHooks().addEvent = recorder;
    dbMain.run(QStringLiteral("INSERT INTO clients (login, passwd, full_name, active) VALUES (?, ?, ?, ?)"),
               QStringLiteral("bob"), QStringLiteral("old"), QStringLiteral("Bob"), true);
    rec->CurrentClient->login = QStringLiteral("bob");
    rec->CurrentClient->FullName = QStringLiteral("Bob");
    rec->CurrentClient->Active = true;
    rec->SessionType = 4;
    rec->SessionID = rec->LoggedOnSessionID = 9;
    sendAndWait(*w, msg(in::PasswordChange, "new"));
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT passwd FROM clients WHERE login = ?"), QStringLiteral("bob")).toString(),
              QStringLiteral("new"));
}

// A workstation has one box at a time: what it sends while its box is open
// waits in one more box, whose text each later message joins (a text it shows
// already is not repeated, and beyond 4000 characters nothing more is shown).
// Every message writes event 2: when the box that shows it is closed, at once
// when no box shows it. Another workstation's message has a box of its own.
TEST_F(Dispatch, AWorkstationHasOneBoxAtATimeAndLaterMessagesJoinTheNext) {
    auto other = connectWorkstation();
    int depth = 0, maxDepth = 0;
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
        maxDepth = std::max(maxDepth, ++depth);
        if (box.text == QLatin1String("help 1")) {
            ASSERT_TRUE(w->waitForReceived(out::ServerDate));  // the answer that ended the wait for "help 1"
            QByteArray flood = msg(in::MessageSend, "help 2");
            for (int i = 2; i <= 600; ++i) flood += msg(in::MessageSend, "help " + QByteArray::number(i));
            sendAndWait(*w, flood);
            sendAndWait(*other, msg(in::MessageSend, "other"));
            EXPECT_EQ(trafficboxes::pending(), 2);
        }
        --depth;
    };
    sendAndWait(*w, msg(in::MessageSend, "help 1"));
    flushBoxes();

    ASSERT_EQ(env.presenter.boxes.size(), 3);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(env.presenter.boxes[0].text, QStringLiteral("help 1"));
    const QString joined = env.presenter.boxes[1].text;
    EXPECT_TRUE(joined.startsWith(QStringLiteral("help 2\r\nhelp 3\r\nhelp 4\r\n"))) << joined.left(40).toStdString();
    // help 2 to help 21 fill the box (help 2 came twice); the 579 after them
    // are in the log.
    const QString note = QStringLiteral("…\r\n\r\n") + modFunctions::funLoadResString(11043, QStringLiteral("1")) +
                         QStringLiteral("\r\n\r\n") +
                         modFunctions::funLoadResString(11041, QStringLiteral("579"));
    ASSERT_TRUE(joined.endsWith(note)) << joined.right(120).toStdString();
    EXPECT_LE(joined.size() - note.size(), trafficboxes::kMaxText);
    EXPECT_EQ(joined.count(u'\n'), trafficboxes::kMaxLines - 1 + 4);  // the box fits the screen
    EXPECT_EQ(joined.count(QStringLiteral("help 2\r\n")), 1);
    EXPECT_EQ(env.presenter.boxes[2].text, QStringLiteral("other"));

    QStringList labels;
    for (const RecordedEvent& e : events) {
        EXPECT_EQ(e.type, 2);
        EXPECT_EQ(e.level, 5);
        labels << e.label;
    }
    EXPECT_EQ(labels.size(), 602);
    for (int i = 1; i <= 600; ++i) EXPECT_TRUE(labels.contains(QStringLiteral("help %1").arg(i))) << i;
    EXPECT_EQ(labels.count(QStringLiteral("help 2")), 2);
    EXPECT_EQ(labels.last(), QStringLiteral("other"));
}

// 50 texts from one workstation while its box is open: its next box shows
// what fits, and every text it has no room for has its log line, whole (they
// are the customer's words); the box says how many and where they are.
TEST_F(Dispatch, TextsPastAFullBoxAreCountedInItAndKeptInTheLog) {
    QStringList texts;
    for (int i = 1; i <= 50; ++i) texts << QStringLiteral("text %1 ").arg(i) + QString(391, QChar(u'a' + i % 26));
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
        if (box.text != QLatin1String("first")) return;
        // The answer that ended the wait for "first" may still be on its way
        // and must not end the wait for these.
        ASSERT_TRUE(w->waitForReceived(out::ServerDate));
        QByteArray all;
        for (const QString& t : texts) all += msg(in::MessageSend, t.toUtf8());
        sendAndWait(*w, all);
    };
    sendAndWait(*w, msg(in::MessageSend, "first"));
    flushBoxes();

    ASSERT_EQ(env.presenter.boxes.size(), 2);
    const QString box = env.presenter.boxes[1].text;
    const QString log = env.logText();
    int notShown = 0;
    for (const QString& t : texts) {
        if (box.contains(t.left(40))) continue;  // whole, or the one cut short by "…"
        ++notShown;
        EXPECT_TRUE(log.contains(QStringLiteral("box 0 of ") + rec->Key + QStringLiteral(" (address 127.0.0.1) is full, not shown: ") + t +
                                 QStringLiteral("\r\n")))
            << t.left(8).toStdString();
    }
    EXPECT_GT(notShown, 10);
    EXPECT_TRUE(box.endsWith(modFunctions::funLoadResString(11041, QString::number(notShown))))
        << box.right(120).toStdString();
    EXPECT_EQ(log.count(QStringLiteral(" is full, not shown: ")), notShown);
    EXPECT_EQ(events.size(), 51);  // each text's event, shown or not
}

// A text that its box shows only in part (the box reaches its 20 lines or its
// 4000 characters within it) ends with "…" there, and the rest of the
// customer's words is nowhere else: the log keeps the text whole, as it keeps
// those the box has no room for.
TEST_F(Dispatch, ATextABoxShowsInPartIsKeptWholeInTheLog) {
    QString lines;
    for (int i = 1; i <= 30; ++i) lines += QStringLiteral("line %1\r\n").arg(i);
    struct Case {
        const char* what;
        QStringList before;  // texts that join the waiting box first
        QString cut;         // the text it shows in part
        QString tail;        // the end of it, which the box does not show
    };
    const QList<Case> cases{
        {"past its 20 lines, alone in the box", {}, lines + QStringLiteral("TAIL-A"), QStringLiteral("TAIL-A")},
        {"past its 4000 characters, after another text",
         {QString(3900, u'a')},
         QStringLiteral("second ") + QString(400, u'b') + QStringLiteral(" TAIL-B"),
         QStringLiteral("TAIL-B")},
    };
    for (int n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.what);
        const QString first = QStringLiteral("first %1").arg(n);
        env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
            if (box.text != first) return;
            ASSERT_TRUE(w->waitForReceived(out::ServerDate));
            QByteArray all;
            for (const QString& t : c.before) all += msg(in::MessageSend, t.toUtf8());
            sendAndWait(*w, all + msg(in::MessageSend, c.cut.toUtf8()));
        };
        sendAndWait(*w, msg(in::MessageSend, first.toUtf8()));
        flushBoxes();
        ASSERT_TRUE(env.presenter.last());
        const QString box = env.presenter.last()->text;
        EXPECT_TRUE(box.contains(c.cut.left(20))) << box.left(40).toStdString();
        EXPECT_FALSE(box.contains(c.tail));
        // A line of the log carries line breaks as \r and \n.
        QString logged = c.cut;
        logged.replace(QStringLiteral("\r"), QStringLiteral("\\r")).replace(QStringLiteral("\n"), QStringLiteral("\\n"));
        EXPECT_TRUE(env.logText().contains(QStringLiteral("box 0 of ") + rec->Key + QStringLiteral(" (address 127.0.0.1) shown in part: ") +
                                           logged + QStringLiteral("\r\n")));
    }
}

// One text sent over and over while its workstation's box is open: the
// waiting box holds it once and counts the repeats, keeping no copy (nor a
// follow-up) per repeat; a flood of one text held hundreds of megabytes. The
// box says how many repeats it holds, and each repeat still has its
// follow-up when the box is closed (a customer's message, its event).
TEST_F(Dispatch, RepeatsOfATextTheWaitingBoxHoldsAreCountedNotKept) {
    const auto token = std::make_shared<int>(0);
    int followUps = 0;
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
        if (box.text != QLatin1String("first")) return;
        for (int i = 0; i < 1000; ++i)
            trafficboxes::post(0, QStringLiteral("again"), [token, &followUps] { ++followUps; },
                               trafficboxes::ownerOf(*rec));
        EXPECT_EQ(token.use_count(), 2);  // the test's and the first's follow-up
        ASSERT_TRUE(w->waitForReceived(out::ServerDate));
        sendAndWait(*w, msg(in::MessageSend, "from the wire") + msg(in::MessageSend, "from the wire") +
                            msg(in::MessageSend, "from the wire"));
    };
    sendAndWait(*w, msg(in::MessageSend, "first"));
    flushBoxes();

    ASSERT_EQ(env.presenter.boxes.size(), 2);
    EXPECT_EQ(env.presenter.boxes[1].text, QStringLiteral("again\r\nfrom the wire\r\n\r\n") +
                                               modFunctions::funLoadResString(11043, QStringLiteral("1001")));
    EXPECT_EQ(followUps, 1000);
    QStringList labels;
    for (const RecordedEvent& e : events) labels << e.label;
    EXPECT_EQ(labels, QStringList({"first", "from the wire", "from the wire", "from the wire"}));
}

// Keys are used again: a connection that closed left its waiting box, full,
// under "Key: 2", and the next connection is given that key. Its text is
// its own and opens a box of its own, never one more line of the closed
// connection's box (which would not show it).
TEST_F(Dispatch, ATextReachesTheBoxOfItsOwnConnectionNotOfOneThatHadItsKey) {
    const QByteArray honest = "please come to workstation HONEST";
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
        if (box.text != QLatin1String("first")) return;
        ASSERT_TRUE(w->waitForReceived(out::ServerDate));
        auto gone = connectFrom("127.0.0.2");
        ASSERT_TRUE(gone);
        sendAndWait(*gone, msg(in::MessageSend, QByteArray(trafficboxes::kMaxText, 'g')));
        gone->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
        auto next = connectFrom("127.0.0.3");
        ASSERT_TRUE(next);
        ASSERT_EQ(record(2)->PeerAddress, QStringLiteral("127.0.0.3"));  // the key the closed one had
        sendAndWait(*next, msg(in::MessageSend, honest));
    };
    sendAndWait(*w, msg(in::MessageSend, "first"));
    flushBoxes();

    QStringList texts;
    for (const auto& box : env.presenter.boxes) texts << box.text;
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[1], QString(trafficboxes::kMaxText, u'g'));
    EXPECT_EQ(texts[2], QString::fromLatin1(honest));
}

// A peer that connects over and over, one text a connection, from one
// address or from address after address: the boxes that closed connections
// leave waiting for one address are bounded as a whole, and so are those of
// all addresses together (two a place). A box past a bound gives way to the
// newest kept box of its address, else the newest of all, which takes its
// text as a full box takes a text: a repeat counted, any other text logged
// and counted. The last connection was connected when its text came, and
// its box is its own. Every text still writes its event.
TEST_F(Dispatch, TheBoxesWaitingForWorkstationsAreBoundedWhateverTheirConnections) {
    lngWorkstationCount = 3;  // six boxes for all
    struct Case {
        const char* name;
        std::function<QString(int)> address;
        bool sameText;
        int kept;  // boxes kept of the closed connections
        QString bound;
    };
    const auto one = [](const char* address) { return [address](int) { return QString::fromLatin1(address); }; };
    const auto inTurn = [](int i) { return QStringLiteral("127.0.1.%1").arg(i); };
    const Case cases[] = {
        {"distinct texts from one address", one("127.0.0.5"), false, trafficboxes::kBoxesPerAddress,
         QStringLiteral("4 boxes of closed connections wait for 127.0.0.5 already")},
        {"one text from one address", one("127.0.0.6"), true, trafficboxes::kBoxesPerAddress, {}},
        {"addresses in turn", inTurn, false, trafficboxes::boxesInAll(),
         QStringLiteral("6 boxes of closed connections wait already")},
    };
    constexpr int kConnections = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.presenter.boxes.clear();
        events.clear();
        const QString opening = QStringLiteral("open while ") + QLatin1String(c.name);
        const auto textOf = [&](int i) { return c.sameText ? QStringLiteral("the same text") : QStringLiteral("text %1").arg(i); };
        env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
            if (box.text != opening) return;
            ASSERT_TRUE(w->waitForReceived(out::ServerDate));
            connectSendAndClose(kConnections, c.address, [&](int i) { return textOf(i).toLatin1(); });
            EXPECT_EQ(trafficboxes::pending(), c.kept + 1);
        };
        sendAndWait(*w, msg(in::MessageSend, opening.toLatin1()));
        flushBoxes();

        ASSERT_EQ(env.presenter.boxes.size(), 1 + c.kept + 1);
        for (int i = 1; i < c.kept; ++i) EXPECT_EQ(env.presenter.boxes[i].text, textOf(i));
        const QString count = QString::number(kConnections - 1 - c.kept);
        EXPECT_EQ(env.presenter.boxes[c.kept].text,
                  textOf(c.kept) + QStringLiteral("\r\n\r\n") +
                      modFunctions::funLoadResString(c.sameText ? 11043 : 11041, count));
        EXPECT_EQ(env.presenter.boxes.last().text, textOf(kConnections));
        const QString log = env.logText();
        for (int i = c.kept + 1; i < kConnections && !c.sameText; ++i)
            EXPECT_TRUE(log.contains(c.bound + QStringLiteral(" (counted in that of Key: 2 (address %1)): text %2\r\n").arg(c.address(c.kept)).arg(i))) << i;
        EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const RecordedEvent& e) { return e.type == 2; }),
                  1 + kConnections);
    }
}

// A workstation that is connected when its text comes has a box of its own,
// however many boxes closed connections left: a flood from its own address
// (a café's workstations may reach the counter through one address) or
// from address after address fills the bounds, and its text still reaches
// the operator, whole, and not only the log (whose share the flood spent).
TEST_F(Dispatch, AConnectedWorkstationsTextIsShownWhateverClosedConnectionsLeft) {
    lngWorkstationCount = 3;  // six boxes for all
    struct Case {
        const char* name;
        std::function<QString(int)> flooder;
        const char* honest;
    };
    const Case cases[] = {
        {"its own address", [](int) { return QStringLiteral("127.0.0.5"); }, "127.0.0.5"},
        {"addresses in turn", [](int i) { return QStringLiteral("127.0.2.%1").arg(i); }, "127.0.0.7"},
    };
    constexpr int kConnections = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.presenter.boxes.clear();
        const QString opening = QStringLiteral("open while a flood from ") + QLatin1String(c.name);
        const QString honest = QStringLiteral("please come to workstation HONEST at ") + QLatin1String(c.honest);
        std::unique_ptr<FakeWorkstation> stays;
        env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
            if (box.text != opening) return;
            ASSERT_TRUE(w->waitForReceived(out::ServerDate));
            connectSendAndClose(kConnections, c.flooder, [](int i) {
                return "flood " + QByteArray::number(i) + ' ' + QByteArray(trafficboxes::kMaxText - 10, 'f');
            });
            stays = connectFrom(c.honest);
            ASSERT_TRUE(stays);
            sendAndWait(*stays, msg(in::MessageSend, honest.toLatin1()));
            // Bounded still: what the closed connections left, and one box
            // of the connected workstation's own.
            EXPECT_LE(trafficboxes::pending(), trafficboxes::boxesInAll() + 1);
        };
        sendAndWait(*w, msg(in::MessageSend, opening.toLatin1()));
        flushBoxes();

        const auto shown = std::find_if(env.presenter.boxes.cbegin(), env.presenter.boxes.cend(),
                                        [&](const auto& box) { return box.text == honest; });
        EXPECT_NE(shown, env.presenter.boxes.cend());
        stays.reset();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    }
}

// A workstation that fails message after message writes its share of the
// log (kLinesPerMinute lines a minute, counted against its address) and
// then one line on how many more there were; another workstation's failure
// and the program's own lines are written meanwhile. The lines of a failure
// (four, one of which names the workstation) are written or left out
// together, wherever the share ends among them.
TEST_F(Dispatch, AWorkstationsFailuresWriteItsShareOfTheLogAndNoMore) {
    {
        const logbudget::Scope address(logbudget::Source{QStringLiteral("127.0.0.1"), false});
        modGlobalFunctions::subWriteLog(QStringLiteral("a line of the address before"));
    }
    FakeWorkstation other(server->listeningPort());
    ASSERT_TRUE(other.socket().bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    ASSERT_TRUE(other.connectToServer());
    ASSERT_TRUE(other.waitForReceived(out::KorvexConstants));
    const QByteArray disabled = msg(out::DisableWksn, "1");
    const qint64 before = QFileInfo(strLogFilePath).size();
    for (int i = 1; i <= 300; ++i) {
        w->sendRaw(msg(in::WorkstationState, "x"));
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return w->count(disabled) >= i; })) << i;
        if (i == 150) {
            other.sendRaw(msg(in::WorkstationState, "y"));
            ASSERT_TRUE(other.waitForReceived(disabled));
            modGlobalFunctions::subWriteLog(QStringLiteral("the program's own line"));
        }
    }
    const QString log = env.logText();
    constexpr int kLinesAFailure = 4;
    EXPECT_EQ(log.count(QStringLiteral("Wksn Key: Key: 1 ")), logbudget::kLinesPerMinute / kLinesAFailure);
    EXPECT_EQ(log.count(QStringLiteral("Wksn Key: Key: 2 ")), 1);
    for (const char* line : {"modFunctions.subWorkstationProcessDataError: #", "modFunctions.subWorkstationProcessDataError: Context: ",
                             "frmMain.wskServ_DataArrivalError: #"})
        EXPECT_EQ(log.count(QLatin1String(line)), log.count(QStringLiteral("Wksn Key: "))) << line;
    EXPECT_TRUE(log.contains(QStringLiteral("Context: %1 Payload: y").arg(QLatin1String(in::WorkstationState))));
    EXPECT_TRUE(log.contains(QStringLiteral("the program's own line")));
    EXPECT_LT(QFileInfo(strLogFilePath).size() - before, 120 * 1024);
    EXPECT_TRUE(w->isConnected());

    logbudget::flush();  // as the minute's end, or the shutdown, does
    EXPECT_TRUE(env.logText().contains(QStringLiteral("%1 lines caused by unnamed connections from 127.0.0.1 left out")
                                           .arg(300 * kLinesAFailure - logbudget::kLinesPerMinute)));
}

// A megabyte of text from one workstation: its box shows the start of it
// (queued boxes would otherwise hold every megabyte, and laying one out froze
// the program; a thousand lines would hide its button below the screen), its
// computer name is kept as long as the journals store it, and the log lines
// carry no more than a box's text each.
TEST_F(Dispatch, AMegabyteOfTextFillsNeitherABoxNorTheLog) {
    const QByteArray megabyte(1000000, 'x');
    sendAndWait(*w, msg(in::ComputerName, megabyte + T + "u" + T + "0" + T + "0200000000A1"));
    sendAndWait(*w, msg(in::MessageSend, megabyte));
    flushBoxes();
    ASSERT_EQ(env.presenter.boxes.size(), 1);
    EXPECT_TRUE(env.presenter.boxes[0].text.startsWith(QStringLiteral("xxxx")));
    EXPECT_LE(env.presenter.boxes[0].text.size(), trafficboxes::kMaxText + 100);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].label, QString(trafficboxes::kMaxText, u'x'));

    QByteArray lines;
    for (int i = 0; i < 1000; ++i) lines += "line " + QByteArray::number(i) + "\r\n";
    sendAndWait(*w, msg(in::MessageSend, lines));
    flushBoxes();
    ASSERT_EQ(env.presenter.boxes.size(), 2);
    EXPECT_TRUE(env.presenter.boxes[1].text.endsWith(QStringLiteral("line 19…")));

    w->sendRaw(msg(in::WorkstationState, "abc"));  // malformed: logged with the computer name
    EXPECT_TRUE(w->waitForReceived(msg(out::DisableWksn, "1")));
    flushBoxes();
    const QString log = env.logText();
    EXPECT_TRUE(log.contains(QStringLiteral(" Name: ") + QString(50, u'x') + QStringLiteral(" Mac: ")));
    // The two texts the boxes showed in part are in the log as far as a box
    // would show them (each line a box's text at most), the rest of the
    // megabyte as its length.
    EXPECT_TRUE(log.contains(QStringLiteral(" shown in part: ") + QString(trafficboxes::kMaxText, u'x') +
                             QStringLiteral("… (1000000 characters)\r\n")));
    EXPECT_LT(log.size(), 4 * trafficboxes::kMaxText);
}

TEST_F(Dispatch, ChatAddsAHistoryLineAndOneNotice) {
    rec->WorkstationName = QStringLiteral("PC-3");
    rec->ComputerMacAddress = QStringLiteral("00AA");
    appclock::setNow(fromDayNumber(45000 + (14 * 3600 + 5 * 60 + 9) / 86400.0));
    sendAndWait(*w, msg(in::ChatMessage, "hello") + msg(in::ChatMessage, "again"));
    EXPECT_EQ(rec->ChatHistory,
              QStringList({"", QStringLiteral("14:05:09 ลูกค้า: hello"), QStringLiteral("14:05:09 ลูกค้า: again")}));
    EXPECT_EQ(rec->Status, 2);
    ASSERT_EQ(colStatusBarMessages.count(), 1);
    EXPECT_EQ(colStatusBarMessages.keyAt(1), QStringLiteral("WKSN_MSG_00AA"));
    EXPECT_EQ(colStatusBarMessages.at(1)->Text,
              QStringLiteral("The customer on workstation PC-3 has sent you a Chat message"));

    // Nothing is raised while the operator looks at that workstation's chat.
    colStatusBarMessages.clear();
    rec->Status = 1;
    serverHooks().isChatShown = [](const clsWorkstation&) { return true; };
    sendAndWait(*w, msg(in::ChatMessage, "seen"));
    EXPECT_EQ(rec->Status, 1);
    EXPECT_TRUE(colStatusBarMessages.isEmpty());
}

TEST_F(Dispatch, VisitedPageIsHandedToTheUrlLog) {
    sendAndWait(*w, msg(in::SessionURL, "42" + T + "Title" + T + "http://a.example/"));
    EXPECT_EQ(rec->LastVisitedTitle, QStringLiteral("Title"));
    EXPECT_EQ(rec->LastVisitedURL, QStringLiteral("http://a.example/"));
}

TEST_F(Dispatch, TextPilingUpInTheReceiveBufferClosesTheConnection) {
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"one endless message", QByteArray(WorkstationServer::kMaxPendingBytes + 100, 'x')},
        // A refused version stops the run and keeps the rest for the next
        // arrival, so a workstation repeating it keeps its messages waiting.
        {"messages kept behind refused versions",
         msg(in::AppVersion, "1").repeated(WorkstationServer::kMaxPendingBytes / 40 + 100)},
        // Before its name a connection keeps the start of each field only:
        // a message of fields that are all short still piles up.
        {"a nameless connection's message of many fields",
         QByteArray(in::SessionOpen) + (QByteArray("4") + T).repeated(WorkstationServer::kMaxNamelessPendingBytes / 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto station = connectWorkstation();
        events.clear();
        station->sendRaw(c.bytes);
        EXPECT_TRUE(station->waitForDisconnected());
        EXPECT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
        EXPECT_EQ(eventTypes(), QList<qint32>{50});
    }
}

TEST_F(Dispatch, AFloodIsHandledInSlicesWithTheOthersServedInBetween) {
    auto other = connectWorkstation();
    // Several slices of messages, all in the server's system buffer before
    // the server reads any of it; each name then a state change, so that the
    // journal shows the order in which they were handled.
    QByteArray flood;
    int units = 0;
    while (flood.size() < 4 * WorkstationServer::kReadSlice) {
        flood += msg(in::WorkstationName, "a" + QByteArray::number(units)) + msg(in::WorkstationState, units % 2 ? "3" : "2");
        ++units;
    }
    const int fd = static_cast<int>(server->wskServ(1)->socketDescriptor());
    server->wskServ(1)->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
    const auto arrived = [fd](qsizetype bytes) {
        QElapsedTimer t;
        t.start();
        int n = 0;
        while ((::ioctl(fd, FIONREAD, &n) != 0 || n < bytes) && t.elapsed() < 5000) QThread::msleep(1);
        return n >= bytes;
    };
    events.clear();
    w->sendRaw(flood);
    while (w->socket().bytesToWrite() > 0 && w->socket().waitForBytesWritten(1000)) {}
    ASSERT_TRUE(arrived(flood.size()));
    other->sendRaw(msg(in::WorkstationName, "other") + msg(in::WorkstationState, "1"));
    while (other->socket().bytesToWrite() > 0 && other->socket().waitForBytesWritten(1000)) {}

    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return events.size() == units + 1; })) << events.size();
    qsizetype others = -1, next = 0;
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events[i].label.endsWith(QStringLiteral(": other"))) {
            others = i;
            continue;
        }
        EXPECT_TRUE(events[i].label.endsWith(QStringLiteral(": a") + QString::number(next))) << events[i].label.toStdString();
        ++next;
    }
    EXPECT_EQ(next, units);  // every one, in order
    EXPECT_GE(others, 0);
    EXPECT_LT(others, events.size() - 1);  // before the flood's last
    EXPECT_EQ(record(1)->CnxIncomingBuffer.size(), 0);
}
