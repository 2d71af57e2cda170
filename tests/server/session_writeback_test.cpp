// The half-second write-back: figures into the session row, the credit into
// the account, the post-paid amount and billed time, the keep-credit
// constants at the end of a session, and one transaction per pass.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/messages.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "server/session_payment.h"
#include "server/session_booking.h"
#include "server/session_writeback.h"
#include "support/fake_remote_registry.h"

using namespace protocol;
using WriteBack = SessionTest;

namespace {
// Converts minutes to the fraction of a day the journal and credits are kept in; 10 minutes gives
// 10 / 1440 ≈ 0.00694.
double minutes(double m) { return m / 1440; }
}  // namespace

// A state 2 that arrives before any running report leaves the session open through two passes.
// Once state 6 has been seen, the pass writes the figures, names and card into the row, and a
// later state 4 closes the session at once.
TEST_F(WriteBack, ASessionIsClosedOnlyAfterItWasSeenRunning) {
    addCard({123456});
    auto w = station(1);
    const qint32 id = openCardSession(*w, 123456);
    // The session has not yet been reported running, so this state 2 must not close it.
    send(*w, msg(in::WorkstationState, {"2"}));
    server->tmrStateUpdade_Timer();
    server->tmrStateUpdade_Timer();
    EXPECT_TRUE(sessionEnd(id).isNull());
    EXPECT_EQ(record(1)->SessionID, id);

    // State 6 marks the session as seen running. The three times ride in the same write, so the
    // next pass books them together.
    send(*w, msg(in::WorkstationState, {"6"}) + msg(in::ConnectedTime, {"0.01"}) + msg(in::CnxtTimeOffPeak, {"0.02"}) +
                 msg(in::DisconnectedTime, {"0.03"}));
    server->tmrStateUpdade_Timer();
    // The column order here fixes the indexes used by the value(0, n) checks below.
    const auto row = dbMain.query(QStringLiteral("SELECT computer_name, workstation_name, time_connected, "
                                                 "time_connected_offpeak, time_disconnected, type, card_id FROM journ_sessions"));
    EXPECT_EQ(row.value(0, 0).toString(), QStringLiteral("pc1"));
    EXPECT_EQ(row.value(0, 1).toString(), QStringLiteral("PC-1"));
    EXPECT_DOUBLE_EQ(row.value(0, 2).toDouble(), 0.01);
    EXPECT_DOUBLE_EQ(row.value(0, 3).toDouble(), 0.02);
    EXPECT_DOUBLE_EQ(row.value(0, 4).toDouble(), 0.03);
    // The type written is 2, the same code the other tests use for a card session.
    EXPECT_EQ(row.value(0, 5).toInt(), 2);
    EXPECT_EQ(row.value(0, 6).toInt(), 123456);
    // The report that ends a card session ends it as it comes; the pass
    // after it finds nothing more to close.
    events.clear();
    // The close happens when the report is received, before any pass runs. The session gets its
    // end, and the record's SessionID drops to -1 at once.
    send(*w, msg(in::WorkstationState, {"4"}));
    EXPECT_FALSE(sessionEnd(id).isNull());
    EXPECT_EQ(record(1)->SessionID, -1);
    server->tmrStateUpdade_Timer();
    // The later pass logs exactly one event, of type 11. That is the type the lock-down test
    // counts as a close, so nothing is closed twice.
    EXPECT_EQ(eventTypes(), QList<qint32>({11}));
}

// Each case pairs an account kind (2 card, 4 member) with its keep-credit constant. Keeping leaves
// the 9 minutes last reported, and not keeping leaves 0.
TEST_F(WriteBack, TheKeepCreditConstantsDecideWhatAnEndedAccountKeeps) {
    const struct {
        const char* kind;
        qint16 keep;
        double left;
    } cases[] = {{"2", 1, minutes(9)}, {"2", 0, 0}, {"4", 1, minutes(9)}, {"4", 0, 0}};
    addCard({123456, 1});
    addMember({"ann", "pw", 1});
    auto w = station(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 keep %2").arg(QLatin1String(c.kind)).arg(c.keep).toStdString());
        // Both constants are set back to 1 first, so a 0 from the previous case never leaks into
        // this one; then only the one for this kind is changed.
        conConstRecord.srvCrdKeepCredit = conConstRecord.srvCliKeepCredit = 1;
        (c.kind == QLatin1String("2") ? conConstRecord.srvCrdKeepCredit : conConstRecord.srvCliKeepCredit) = c.keep;
        const qint32 id = c.kind == QLatin1String("2") ? openCardSession(*w, 123456) : openMemberSession(*w, "ann");
        // Ten minutes of play, then a pass, so the session has been seen running and has had its
        // figures written once.
        playTo(*w, minutes(10));
        server->tmrStateUpdade_Timer();
        // One minute moves on before the final report of 9 minutes left.
        appclock::advance(60000);
        // The 'g', 17 format keeps the full double, so the booked credit can be compared within
        // 1e-12.
        send(*w, msg(in::RemainingTime, {QString::number(minutes(9), 'g', 17)}) + msg(in::WorkstationState, {"2"}));
        server->tmrStateUpdade_Timer();  // the credit reported with the end is booked, as a pass before it would
        EXPECT_FALSE(sessionEnd(id).isNull());
        // The credit left depends only on the keep constant of this kind: 9 minutes when kept, 0
        // when not.
        EXPECT_NEAR(c.kind == QLatin1String("2") ? cardCredit(123456) : memberCredit("ann"), c.left, 1e-12);
        // Every card and client goes back to a credit of 1 day, so each case starts from the same
        // balance on the same station.
        dbMain.run(QStringLiteral("UPDATE cards SET time_credit = 1"));
        dbMain.run(QStringLiteral("UPDATE clients SET time_credit = 1"));
    }
}

// While paused (state 9), the reported remaining time is not booked into the account, but the
// connected time still reaches the session row.
TEST_F(WriteBack, PausedAccountsKeepTheirCreditWhileTheSessionRowGoesOn) {
    addMember({"ann", "pw", 0.5});
    auto w = station(1);
    const qint32 id = openMemberSession(*w, "ann");
    playTo(*w, 0.25);
    server->tmrStateUpdade_Timer();
    send(*w, msg(in::WorkstationState, {"9"}) + msg(in::RemainingTime, {"0.2"}) + msg(in::ConnectedTime, {"0.125"}));
    server->tmrStateUpdade_Timer();
    // The expected 0.25 is the starting 0.5 less the 0.25 played. The 0.2 reported while paused
    // was ignored.
    EXPECT_NEAR(memberCredit("ann"), 0.25, 1e-12);
    EXPECT_DOUBLE_EQ(value("SELECT time_connected FROM journ_sessions WHERE ID = ?", id).toDouble(), 0.125);
    send(*w, msg(in::WorkstationState, {"6"}));
    // A quarter day in milliseconds: 0.25 × 86,400,000 = 21,600,000.
    appclock::advance(qint64(0.25 * 86400000));
    // A remaining time of exactly 0 is still written, so a zero is not treated as "nothing
    // reported".
    send(*w, msg(in::WorkstationState, {"8"}) + msg(in::RemainingTime, {"0"}));
    server->tmrStateUpdade_Timer();
    EXPECT_NEAR(memberCredit("ann"), 0, 1e-12);  // credit used up still writes
}

TEST_F(WriteBack, PostPaidAmountAndBilledTimeFollowTheRatios) {
    intRatioOffPeak = 50;
    intRatioDisconnected = 0;
    auto w = station(1);
    const qint32 id = openPostPaidSession(*w);
    appclock::advance(3 * 3600000);  // the two and a half hours it reports pass
    // The figures are 1/24 (one hour) connected, 1/24 off-peak and 1/48 (half an hour)
    // disconnected. They are written as day fractions.
    send(*w, msg(in::WorkstationState, {"10"}) + msg(in::UserBalance, {"35.5"}) + msg(in::ConnectedTime, {"0.041666666666666664"}) +
                 msg(in::CnxtTimeOffPeak, {"0.041666666666666664"}) + msg(in::DisconnectedTime, {"0.020833333333333332"}));
    server->tmrStateUpdade_Timer();
    const auto income = dbMain.query(QStringLiteral("SELECT income, Time FROM journ_income WHERE session_id = ?"), id);
    EXPECT_DOUBLE_EQ(income.value(0, 0).toDouble(), 35.5);
    // Traced through the ratios: 1/24 + 1/24 × 0.5 + 1/48 × 0 = 0.0625.
    EXPECT_NEAR(income.value(0, 1).toDouble(), 0.0625, 1e-15);
    EXPECT_DOUBLE_EQ(booking::billedTime(0.1, 0.05, 0.02), 0.125);
}

// Station a loses its session row, and station b loses its card. The pass skips what it cannot
// find and still writes the rest.
TEST_F(WriteBack, MissingRowsAreSkippedAndTheSessionKept) {
    addCard({123456});
    addCard({654321});
    auto a = station(1), b = station(2);
    const qint32 gone = openCardSession(*a, 123456);
    const qint32 kept = openCardSession(*b, 654321);
    dbMain.run(QStringLiteral("DELETE FROM journ_sessions WHERE ID = ?"), gone);
    dbMain.run(QStringLiteral("DELETE FROM cards WHERE ID = 654321"));
    // Both stations report running with half a day connected, so the pass has figures to write for
    // each.
    for (auto* w : {a.get(), b.get()}) send(*w, msg(in::WorkstationState, {"6"}) + msg(in::ConnectedTime, {"0.5"}));
    server->tmrStateUpdade_Timer();
    send(*a, msg(in::WorkstationState, {"2"}));
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(record(1)->SessionID, gone);  // nothing written, nothing closed
    // The card of the session with no row keeps its 1/24 credit, because nothing was booked for
    // it.
    EXPECT_DOUBLE_EQ(cardCredit(123456), 1.0 / 24);
    // The session whose card row is gone still gets its connected time written.
    EXPECT_DOUBLE_EQ(value("SELECT time_connected FROM journ_sessions WHERE ID = ?", kept).toDouble(), 0.5);
}

// Dropping the clients table makes the member's update fail. The whole pass must then roll back,
// including the card's figures, and the pass raises AppError.
TEST_F(WriteBack, AFailingPassWritesNothingAtAllAndIsRaised) {
    addCard({123456, 0.5});
    addMember({"ann"});
    auto a = station(1), b = station(2);
    const qint32 first = openCardSession(*a, 123456);
    openMemberSession(*b, "ann");
    send(*a, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {"0.25"}) + msg(in::ConnectedTime, {"0.1"}));
    send(*b, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {"0.02"}));
    dbMain.exec(QStringLiteral("DROP TABLE clients"));
    EXPECT_THROW(modFunctionsDB::subUpdateSessions(), AppError);
    // The failed pass leaves no transaction open, so later writes are not caught in a half-done
    // one.
    EXPECT_FALSE(dbMain.inTransaction());
    EXPECT_DOUBLE_EQ(cardCredit(123456), 0.5);
    // COALESCE maps a never-written NULL to 0, so the check holds whether the row stayed NULL or
    // was zeroed.
    EXPECT_DOUBLE_EQ(value("SELECT COALESCE(time_connected, 0) FROM journ_sessions WHERE ID = ?", first).toDouble(), 0);
}

// Closing a's session tries a lock-down of pc1 that cannot connect, and the warning box this
// raises blocks the pass. While the box is up, b's connection drops and closes b's session. The
// pass must not close that session again afterwards.
TEST_F(WriteBack, AClosedSessionIsNotClosedAgainWhileAnotherCloseWaitsInABox) {
    FakeRemoteRegistry reg;
    reg.machine(QStringLiteral("pc1")).connectResults = {53, 53};  // unreachable: the lock-down warns
    auto a = station(1), b = station(2);
    openPostPaidSession(*a);
    const qint32 second = openPostPaidSession(*b);
    send(*a, msg(in::WorkstationState, {"6"}));
    send(*b, msg(in::WorkstationState, {"6"}));
    server->tmrStateUpdade_Timer();
    send(*a, msg(in::WorkstationState, {"2"}));
    send(*b, msg(in::WorkstationState, {"2"}));
    // These settings on record 1 make the close of a's session attempt the lock-down, which raises
    // the warning box.
    record(1)->AllowLockdown = 1;
    record(1)->UserRightsUnlocked = true;

    // While the warning of a's lock-down is open, b's connection ends.
    struct Presenter : modMessageManager::Presenter {
        FakeWorkstation* leaving = nullptr;
        // Closes b from inside the box and waits until only one workstation is left. b's close
        // therefore completes while the pass is still held inside a's close.
        qint16 show(const modMessageManager::MessageBoxSpec&) override {
            leaving->close();
            FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; });
            return 1;
        }
    } presenter;
    presenter.leaving = b.get();
    // The presenter is installed only for this pass and put back right after, so later code gets
    // the fixture's presenter again.
    modMessageManager::setPresenter(&presenter);
    events.clear();
    server->tmrStateUpdade_Timer();
    modMessageManager::setPresenter(&env.presenter);
    int closes = 0;
    // Each matching event adds true, counted as 1, to the number of type 11 events for b's
    // session.
    for (const auto& e : events) closes += e.type == 11 && e.session == second;
    EXPECT_EQ(closes, 1);
}

// Each case ends a session with a report that carries newer figures than the last pass wrote.
// Those newer figures must end up in the row, whether the end is a low state or the connection
// closing.
TEST_F(WriteBack, TheFiguresReportedWithTheEndReachTheJournal) {
    // The report that ends a session often carries its last figures: they
    // arrive after the pass that wrote the previous ones.
    const auto seconds = [](int s) { return QString::number(s / 86400.0, 'g', 17); };
    const struct {
        const char* kind;
        const char* ending;  // a state below 5, or "" for the connection's close
    } cases[] = {{"2", "2"}, {"4", "2"}, {"1", "4"}, {"1", ""}, {"2", ""}};
    addCard({123456, 1});
    addMember({"ann", "pw", 1});
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 ending %2").arg(QLatin1String(c.kind), QLatin1String(c.ending)).toStdString());
        auto w = station(1);
        const QString kind = QLatin1String(c.kind);
        const qint32 id = kind == QLatin1String("2")   ? openCardSession(*w, 123456)
                          : kind == QLatin1String("4") ? openMemberSession(*w, "ann")
                                                       : openPostPaidSession(*w);
        // First report: 60 s connected, 15 s off-peak, 5 s disconnected and a balance of 1.00, all
        // written by the pass below.
        send(*w, msg(in::WorkstationState, {"6"}) + msg(in::ConnectedTime, {seconds(60)}) +
                     msg(in::CnxtTimeOffPeak, {seconds(15)}) + msg(in::DisconnectedTime, {seconds(5)}) +
                     msg(in::UserBalance, {"1.00"}));
        // The 80 s it reports pass, and the 80 s more below (the wall clock:
        // the liveness check sees no silence).
        appclock::setNow(appclock::now().addSecs(90));
        // This pass writes the first figures, so the ending must overwrite them.
        server->tmrStateUpdade_Timer();
        appclock::setNow(appclock::now().addSecs(90));
        // The last figures double the first: 120, 30 and 10 s, with 2.00 owed.
        const QByteArray last = msg(in::ConnectedTime, {seconds(120)}) + msg(in::CnxtTimeOffPeak, {seconds(30)}) +
                                msg(in::DisconnectedTime, {seconds(10)}) + msg(in::UserBalance, {"2.00"});
        // A non-empty ending sends its state in the same write as the figures and runs a pass. An
        // empty one closes the connection right after the figures.
        if (*c.ending) {
            send(*w, last + msg(in::WorkstationState, {QLatin1String(c.ending)}));
            server->tmrStateUpdade_Timer();
        } else {
            send(*w, last);
            w->close();
            ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
        }
        EXPECT_FALSE(sessionEnd(id).isNull());
        const auto row = dbMain.query(
            QStringLiteral("SELECT time_connected, time_connected_offpeak, time_disconnected FROM journ_sessions WHERE ID = ?"), id);
        // Seconds are recovered as the day fraction × 86,400; 120 s must be there, not the 60 s
        // the pass wrote.
        EXPECT_NEAR(row.value(0, 0).toDouble() * 86400, 120, 1e-6);
        EXPECT_NEAR(row.value(0, 1).toDouble() * 86400, 30, 1e-6);
        EXPECT_NEAR(row.value(0, 2).toDouble() * 86400, 10, 1e-6);
        if (kind == QLatin1String("1")) {
            const auto income = dbMain.query(QStringLiteral("SELECT income, Time FROM journ_income WHERE session_id = ?"), id);
            EXPECT_DOUBLE_EQ(income.value(0, 0).toDouble(), 2.0);
            // 160 s is 120 + 30 + 10, the last figures counted whole.
            EXPECT_NEAR(income.value(0, 1).toDouble() * 86400, 160, 1e-6);
        }
        // The station is closed and awaited, so the next case's station(1) starts without the old
        // connection.
        w->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
    }
}

// Each case ends the session before any pass has seen it running. If a running report came first,
// the session is still booked with its last figures; if it did not, nothing from the report is
// booked.
TEST_F(WriteBack, ASessionReportedRunningIsBookedHoweverItEndsBeforeAPassSawIt) {
    // The running report and the end reach the server between two passes (in
    // one write, or the counter too busy to tick): the session ran all the
    // same, and is booked with what the workstation reported last.
    const auto seconds = [](int s) { return QString::number(s / 86400.0, 'g', 17); };
    const struct {
        const char* kind;    // 1 post-paid, 2 card, 4 member
        const char* ending;  // state (2 in the same write), drop, silence, shutdown, request (a new one)
        bool reportedRunning = true;
        qint16 keepCredit = 1;
    } cases[] = {
        {"1", "state"},       {"1", "drop"},  {"1", "silence"},  {"1", "shutdown"}, {"1", "request"},
        {"2", "state"},       {"2", "drop"},  {"2", "state", true, 0}, {"4", "silence"}, {"4", "request"},
        {"1", "drop", false}, {"1", "state", false}, {"2", "state", false, 0},
    };
    addCard({123456, 1});
    addMember({"ann", "pw", 1});
    for (const auto& c : cases) {
        const QString kind = QLatin1String(c.kind), ending = QLatin1String(c.ending);
        SCOPED_TRACE(QStringLiteral("kind %1, %2, ran %3, keep %4").arg(kind, ending).arg(c.reportedRunning).arg(c.keepCredit)
                         .toStdString());
        conConstRecord.srvCrdKeepCredit = conConstRecord.srvCliKeepCredit = c.keepCredit;
        // 4 s above what the report says: its fall comes with the report, in
        // the same write, within what a report's timing allows.
        const double start = 3004.0 / 86400;
        // The credits start at 3004 s, so the reported 3000 s remaining is a fall of 4 s.
        dbMain.run(QStringLiteral("UPDATE cards SET time_credit = ?"), start);
        dbMain.run(QStringLiteral("UPDATE clients SET time_credit = ?"), start);
        // The monotonic clock is frozen, so only the wall-clock moves made below change what the
        // server sees.
        appclock::freezeMonotonic(1000000);
        auto w = station(1);
        const qint32 id = kind == QLatin1String("2")   ? openCardSession(*w, 123456)
                          : kind == QLatin1String("4") ? openMemberSession(*w, "ann")
                                                       : openPostPaidSession(*w);
        // The 160 s it reports pass (the wall clock: the liveness check sees
        // no silence).
        appclock::setNow(appclock::now().addSecs(170));
        // The report carries 120/30/10 s, 2.00 owed and 3000 s remaining.
        QByteArray report = msg(in::ConnectedTime, {seconds(120)}) + msg(in::CnxtTimeOffPeak, {seconds(30)}) +
                            msg(in::DisconnectedTime, {seconds(10)}) + msg(in::UserBalance, {"2.00"}) +
                            msg(in::RemainingTime, {seconds(3000)});
        // The running state goes in front of the figures, so it is received before them.
        if (c.reportedRunning) report.prepend(msg(in::WorkstationState, {"6"}));
        if (ending == QLatin1String("state")) {
            send(*w, report + msg(in::WorkstationState, {"2"}));
            server->tmrStateUpdade_Timer();
        } else if (ending == QLatin1String("request")) {
            // A new session request arrives in the same write as the report, ending this session
            // by replacing it.
            send(*w, report + msg(in::SessionOpen, {"1", "", "", "2"}));
        } else {
            send(*w, report);
            if (ending == QLatin1String("drop")) {
                w->close();
                ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
            } else if (ending == QLatin1String("silence")) {
                // Moves the clock half a second past the heartbeat limit, so the pass drops the
                // silent connection.
                appclock::advance(qint64(conConstRecord.srvHeartBeatCheck) * 1000 + 500);
                server->tmrStateUpdade_Timer();
                ASSERT_TRUE(colWorkstations.isEmpty());
            } else {
                modFunctions::subSessionClose(*record(1));  // as the shutdown closes every session
            }
        }

        const auto row = dbMain.query(QStringLiteral("SELECT date_end, computer_name, workstation_name, time_connected, "
                                                     "time_connected_offpeak, time_disconnected FROM journ_sessions WHERE ID = ?"),
                                      id);
        const auto income = dbMain.query(QStringLiteral("SELECT income, Time FROM journ_income WHERE session_id = ?"), id);
        const double credit = kind == QLatin1String("2") ? cardCredit(123456) : memberCredit("ann");
        if (!c.reportedRunning) {
            // Never seen running: left open by a pass, closed bare otherwise,
            // with the names (from its open) that tie it to its computer;
            // nothing of the report is booked.
            EXPECT_EQ(row.value(0, 0).isNull(), ending == QLatin1String("state"));
            EXPECT_EQ(row.value(0, 1).toString(), QStringLiteral("pc1"));
            EXPECT_DOUBLE_EQ(row.value(0, 3).toDouble(), 0);
            // A post-paid session that was never seen running gets no income amount. Card and
            // member credits stay at their 3004 s start.
            if (kind == QLatin1String("1")) EXPECT_TRUE(income.value(0, 0).isNull());
            else EXPECT_DOUBLE_EQ(credit, start);
        } else {
            EXPECT_FALSE(row.value(0, 0).isNull());
            EXPECT_EQ(row.value(0, 1).toString(), QStringLiteral("pc1"));
            EXPECT_EQ(row.value(0, 2).toString(), QStringLiteral("PC-1"));
            EXPECT_NEAR(row.value(0, 3).toDouble() * 86400, 120, 1e-6);
            EXPECT_NEAR(row.value(0, 4).toDouble() * 86400, 30, 1e-6);
            EXPECT_NEAR(row.value(0, 5).toDouble() * 86400, 10, 1e-6);
            if (kind == QLatin1String("1")) {
                EXPECT_DOUBLE_EQ(income.value(0, 0).toDouble(), 2.0);
                EXPECT_NEAR(income.value(0, 1).toDouble() * 86400, 160, 1e-6);
            } else {
                // A kept credit is the reported 3000 s; otherwise it is 0.
                EXPECT_NEAR(credit * 86400, c.keepCredit ? 3000 : 0, 1e-6);
            }
        }
        if (ending == QLatin1String("request")) EXPECT_GT(record(1)->SessionID, id);  // the new one holds the record
        w->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
    }
}

// Runs each combination of settled or owed with link dropped or state 2. Only an amount settled at
// the counter survives the close.
TEST_F(WriteBack, AnAmountSettledAtTheCounterIsNotWrittenOverByTheClose) {
    // The close writes the amount reported with the end (2.00 after a pass
    // wrote 1.00), except over one the counter took: settled, it stays.
    for (const bool settled : {false, true}) {
        for (const bool dropped : {false, true}) {
            SCOPED_TRACE(std::string(settled ? "settled, " : "owed, ") + (dropped ? "link dropped" : "state 2"));
            auto w = station(1);
            const qint32 id = openPostPaidSession(*w);
            send(*w, msg(in::WorkstationState, {"6"}) + msg(in::UserBalance, {"1.00"}));
            server->tmrStateUpdade_Timer();
            // The counter settles the 1.00 that the pass just wrote.
            if (settled) modFunctions::subSessionPay(*record(1));
            send(*w, msg(in::UserBalance, {"2.00"}) + (dropped ? QByteArray() : msg(in::WorkstationState, {"2"})));
            if (dropped) w->close();
            else server->tmrStateUpdade_Timer();
            // A dropped link closes the session asynchronously, so the test waits for its end
            // before reading the amount.
            ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return !sessionEnd(id).isNull(); }));
            const auto income = dbMain.query(QStringLiteral("SELECT income, paid FROM journ_income WHERE session_id = ?"), id);
            EXPECT_DOUBLE_EQ(income.value(0, 0).toDouble(), settled ? 1.0 : 2.0);
            // The paid flag is set only when the counter settled, and the amount stays at 1.00 in
            // that case.
            EXPECT_EQ(income.value(0, 1).toInt() != 0, settled);
            w->close();
            ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
        }
    }
}
