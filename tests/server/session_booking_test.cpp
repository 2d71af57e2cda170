// What a session books however it goes: the credit of a running state and
// never a paused one, the resume only by the row's own computer, settled
// amounts left alone, and each session with figures of its own.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "database/db_main.h"
#include "server/connection_log.h"
#include "server/link_dispatch.h"
#include "server/session_payment.h"

#include <algorithm>

using namespace protocol;

namespace {


bool allGone() {
    return FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
}

}  // namespace

class Booking : public SessionTest {
protected:
    // The program's clock held still, card 123456 with 0.9 played a minute
    // on pc1, whose link then broke: the session's row (0 when it failed).
    qint32 cardSessionLeftByPc1() {
        appclock::setNow(fromDayNumber(46000.5));
        appclock::freezeMonotonic(appclock::monotonicMs());
        addCard({123456, 0.9});
        auto a = station(1);
        const qint32 id = openCardSession(*a, 123456);
        play(*a, 1, 0.9 - 1.0 / 1440);
        a->close();
        return allGone() ? id : 0;
    }
};

// The same reports, with a pass after each of them, after the first only or
// after none, and a session that ends by its state or by a dropped link:
// the account gets what a pass after every report gives it, the last credit
// reported while the session ran, never one reported while it was paused,
// nor one cut to a credit reported while paused.
// The session is opened here, or resumed after a break by its own computer
// (the resume reports the state of the first report). The clock stands
// still: each report falls by a second or so, within what a report's timing
// allows, so that every fall is booked as it is.
TEST_F(Booking, TheAccountGetsTheLastRunningCreditHoweverTheSessionGoes) {
    struct Report {
        const char* state;
        double below;  // the credit reported, in seconds below 1; -1 for none
    };
    const double kStart = -1;  // the credit the account held when the session was taken
    const struct {
        const char* what;
        QList<Report> reports;
        double expected;  // in seconds below 1
    } sequences[] = {
        {"running, then paused", {{"6", 1}, {"9", 3}}, 1},
        {"paused, then running", {{"9", -1}, {"6", 4}}, 4},
        {"paused only", {{"9", 3}}, kStart},
        {"running, paused, running", {{"6", 2}, {"10", 3}, {"6", 4}, {"11", 5}}, 4},
        // A credit reported while paused limits nothing either.
        {"running, paused lower, running", {{"6", 1}, {"9", 3}, {"6", 1.5}}, 1.5},
        {"running, paused lower, running unreported", {{"6", 1}, {"9", 3}, {"6", -1}}, 1},
    };
    const auto credited = [](double below) { return 1 - below / 86400; };
    appclock::setNow(fromDayNumber(46000.5));
    enum Passes { Each, First, None };
    const struct {
        Passes passes;
        bool dropped;
    } ways[] = {{Each, false}, {Each, true}, {First, false}, {First, true}, {None, false}, {None, true}};

    addCard({123456, 1});
    addMember({"ann", "pw", 1});
    for (const bool member : {false, true}) {
        for (const bool resumed : {false, true}) {
            for (const auto& seq : sequences) {
                for (const auto& way : ways) {
                    SCOPED_TRACE(QStringLiteral("%1, %2, %3, passes %4, %5")
                                     .arg(member ? "member" : "card", resumed ? "resumed" : "opened", seq.what)
                                     .arg(int(way.passes))
                                     .arg(way.dropped ? "dropped" : "ended")
                                     .toStdString());
                    dbMain.run(QStringLiteral("UPDATE cards SET time_credit = 1"));
                    dbMain.run(QStringLiteral("UPDATE clients SET time_credit = 1"));
                    const auto credit = [&] { return member ? memberCredit("ann") : cardCredit(123456); };
                    auto w = station(1);
                    const qint32 id = member ? openMemberSession(*w, "ann") : openCardSession(*w, 123456);
                    double start = 1;
                    if (resumed) {
                        // It ran a second on a link that broke; the same computer comes back.
                        send(*w, msg(in::WorkstationState, {"6"}) +
                                     msg(in::RemainingTime, {modGlobalFunctions::funDblToStr(credited(1))}));
                        server->tmrStateUpdade_Timer();
                        w->close();
                        ASSERT_TRUE(allGone());
                        start = credit();
                        ASSERT_DOUBLE_EQ(start, credited(1));
                        w = station(1);
                        send(*w, resume(QStringLiteral("%1#1#%2#%3#").arg(QLatin1String(seq.reports.first().state)).arg(id)
                                            .arg(member ? "4" : "2")));
                        ASSERT_EQ(recordOf(*w)->SessionID, id);
                    }
                    QByteArray pending;
                    for (qsizetype i = 0; i < seq.reports.size(); ++i) {
                        const Report& r = seq.reports[i];
                        pending += msg(in::WorkstationState, {QLatin1String(r.state)});
                        if (r.below >= 0) pending += msg(in::RemainingTime, {modGlobalFunctions::funDblToStr(credited(r.below))});
                        if (way.passes == Each || (way.passes == First && i == 0)) {
                            send(*w, pending);
                            pending.clear();
                            server->tmrStateUpdade_Timer();
                        }
                    }
                    if (way.dropped) {
                        send(*w, pending);
                        w->close();
                        ASSERT_TRUE(allGone());
                    } else {
                        send(*w, pending + msg(in::WorkstationState, {"2"}));
                        server->tmrStateUpdade_Timer();
                        w->close();
                        ASSERT_TRUE(allGone());
                    }
                    EXPECT_FALSE(sessionEnd(id).isNull());
                    EXPECT_NEAR(credit(), seq.expected == kStart ? start : credited(seq.expected), 1e-12);
                }
            }
        }
    }
}

// A peer that resumes a session whose link to workstation pc1 broke:
// without naming its computer, or named otherwise, it changes nothing, also
// on a report that the session ended (a running one is told to close); no
// report empties the name a row holds. The same computer, back after the
// break, goes on with its session.
TEST_F(Booking, OnlyTheRowsOwnComputerResumesItsSession) {
    appclock::freezeMonotonic(appclock::monotonicMs());  // a resume's wait for the name passes as the test says
    addCard({123456, 0.9});
    addMember({"ann", "pw", 0.8});
    const auto computerOf = [](qint32 id) {
        return value(QStringLiteral("SELECT computer_name FROM journ_sessions WHERE ID = ?"), id).toString();
    };
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        const auto credit = [&] { return member ? memberCredit("ann") : cardCredit(123456); };
        const double held = credit();
        auto a = station(1);
        const qint32 id = member ? openMemberSession(*a, "ann") : openCardSession(*a, 123456);
        send(*a, msg(in::WorkstationState, {"6"}) + msg(in::ConnectedTime, {"0.01"}));
        server->tmrStateUpdade_Timer();
        // A report without a computer name keeps the row's.
        send(*a, msg(in::ComputerName, {"", "user", "0", "020000000001"}) + msg(in::ConnectedTime, {"0.02"}));
        server->tmrStateUpdade_Timer();
        EXPECT_EQ(computerOf(id), QStringLiteral("pc1"));
        a->close();  // its link breaks
        ASSERT_TRUE(allGone());
        EXPECT_EQ(computerOf(id), QStringLiteral("pc1"));

        const QString kind = member ? QStringLiteral("4") : QStringLiteral("2");
        const QString account = member ? QStringLiteral("ann") : QStringLiteral("123456");
        const struct {
            const char* what;
            QByteArray identity;
            QString report;
        } peers[] = {
            {"no computer name", msg(in::WorkstationName, {"X"}), QStringLiteral("6#1#%1#%2#######").arg(id).arg(kind)},
            {"another computer", msg(in::ComputerName, {"pc9", "u", "0", "020000000009"}),
             QStringLiteral("6#1#%1#%2#").arg(id).arg(kind)},
            {"no computer name, ended", msg(in::WorkstationName, {"X"}),
             QStringLiteral("2#0#%1#%2##0.5#0#0#45000.5#%3#0.9#").arg(id).arg(kind, account)},
        };
        for (const auto& p : peers) {
            SCOPED_TRACE(p.what);
            auto peer = connectWorkstation();
            events.clear();
            send(*peer, p.identity + msg(in::WorkstationState, {"2"}) + resume(p.report) + msg(in::WorkstationState, {"6"}) +
                            msg(in::RemainingTime, {"0.0"}) + msg(in::ConnectedTime, {"0.5"}));
            // A resume before the name waits for it, and is decided without
            // one once its wait is over.
            appclock::advance(linkdispatch::kResumeNameWaitMs);
            server->tmrStateUpdade_Timer();
            // A refused running resume is told to close: it would play on,
            // booked nowhere. Waited for, not for a fixed while: a loaded
            // machine delivers it late.
            const bool running = p.report.startsWith(QLatin1String("6#1#"));
            if (running) EXPECT_TRUE(peer->waitForReceived(msg(out::SessionClose)));
            else FakeWorkstation::settle();
            const int toldToClose = peer->count(msg(out::SessionClose));
            send(*peer, msg(in::WorkstationState, {"2"}));
            server->tmrStateUpdade_Timer();
            EXPECT_EQ(recordOf(*peer)->SessionID, -1);
            EXPECT_DOUBLE_EQ(credit(), held);
            EXPECT_EQ(computerOf(id), QStringLiteral("pc1"));
            EXPECT_DOUBLE_EQ(value("SELECT time_connected FROM journ_sessions WHERE ID = ?", id).toDouble(), 0.02);
            EXPECT_FALSE(eventTypes().contains(19));
            EXPECT_EQ(toldToClose, running ? 1 : 0);
            peer->close();
            ASSERT_TRUE(allGone());
        }

        // pc1 itself, back after a break, runs its session on.
        auto again = station(1);
        send(*again, resume(QStringLiteral("6#1#%1#%2#").arg(id).arg(kind)));
        EXPECT_EQ(recordOf(*again)->SessionID, id);
        playTo(*again, 0.7);
        send(*again, msg(in::WorkstationState, {"2"}));
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(credit(), 0.7, 1e-12);
        again->close();
        ASSERT_TRUE(allGone());
    }
}

// The protocol fixes no order between "SessionResume" and "ComputerName": a
// resume that comes first waits for the name and is decided by it (pc1
// resumes its session, untold to close, and books what it played); one whose
// connection closes while it waits is dropped with it.
TEST_F(Booking, AResumeBeforeTheNameIsDecidedWhenTheNameComes) {
    const qint32 id = cardSessionLeftByPc1();
    ASSERT_GT(id, 0);

    auto early = connectWorkstation();
    send(*early, resume(QStringLiteral("6#1#%1#2#").arg(id)));
    EXPECT_EQ(recordOf(*early)->SessionID, -1);
    early->close();
    ASSERT_TRUE(allGone());
    server->tmrStateUpdade_Timer();

    auto again = connectWorkstation();
    send(*again, resume(QStringLiteral("6#1#%1#2#").arg(id)) + msg(in::WorkstationName, {"PC-1"}) +
                     msg(in::ComputerName, {"pc1", "user", "0", "020000000001"}));
    EXPECT_EQ(recordOf(*again)->SessionID, id);
    play(*again, 2, 0.9 - 3.0 / 1440);
    appclock::advance(linkdispatch::kResumeNameWaitMs);
    server->tmrStateUpdade_Timer();
    FakeWorkstation::settle();
    EXPECT_EQ(again->count(msg(out::SessionClose)), 0);
    EXPECT_NEAR(cardCredit(123456), 0.9 - 3.0 / 1440, 1e-9);
}

// Of five resumes before the name, the fifth finds no room to wait: it is
// refused with no word to the workstation, whose waiting resumes take the
// session when the name comes (a "SessionClose" for the fifth would end the
// session they resume, in a workstation that obeys).
TEST_F(Booking, AResumePastThoseThatWaitForTheNameDoesNotContradictThem) {
    const qint32 id = cardSessionLeftByPc1();
    ASSERT_GT(id, 0);

    auto again = connectWorkstation();
    QByteArray early;
    for (int i = 0; i <= linkdispatch::kMostResumesAwaitingName; ++i) early += resume(QStringLiteral("6#1#%1#2#").arg(id));
    send(*again, early);
    FakeWorkstation::settle();
    EXPECT_EQ(again->count(msg(out::SessionClose)), 0);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("a resume by %1 ignored: 4 resumes wait for its computer's name already")
                                           .arg(connectionlog::named(*recordOf(*again)))));
    send(*again, msg(in::WorkstationName, {"PC-1"}) + msg(in::ComputerName, {"pc1", "user", "0", "020000000001"}));
    EXPECT_EQ(recordOf(*again)->SessionID, id);
    play(*again, 2, 0.9 - 3.0 / 1440);
    FakeWorkstation::settle();
    EXPECT_EQ(again->count(msg(out::SessionClose)), 0);
    EXPECT_NEAR(cardCredit(123456), 0.9 - 3.0 / 1440, 1e-9);
}

// What a resume's decision reads of its payload: fields 0 to 10, field 4
// (read by none) empty, each field cut where no workstation writes so long
// a one, and marked so that it reads as no number and no account.
TEST(ResumeFields, KeepTheFieldsReadEachCutToWhatAWorkstationWrites) {
    const QString megabyte(1 << 20, u'7');
    const QString cut = QString(linkdispatch::kResumeFieldChars, u'7') + QStringLiteral("…");
    const QString cutAccount = QString(linkdispatch::kResumeAccountChars, u'7') + QStringLiteral("…");
    const QString login(linkdispatch::kResumeAccountChars, u'a');
    const struct {
        QString payload;
        QStringList fields;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("6#1#5#2#"), {"6", "1", "5", "2"}},
        {QStringLiteral("6#1#5#2##0.1"), {"6", "1", "5", "2", "", "0.1"}},
        {QStringLiteral("2#0#5#4#note#0.1#0#0#45000.5#") + login + QStringLiteral("#0.2#"),
         {"2", "0", "5", "4", "", "0.1", "0", "0", "45000.5", login, "0.2"}},
        {QStringLiteral("6#1#5#2#") + megabyte + QStringLiteral("#0.1"), {"6", "1", "5", "2", "", "0.1"}},
        {megabyte + QStringLiteral("#1#") + megabyte, {cut, "1", cut}},
        {QStringLiteral("2#0#5#2##0.1#0#0#45000.5#") + megabyte + QStringLiteral("#0.2#x#y"),
         {"2", "0", "5", "2", "", "0.1", "0", "0", "45000.5", cutAccount, "0.2"}},
        {QString(1 << 20, u'#'), {"", "", "", "", "", "", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.left(40).toStdString());
        EXPECT_EQ(linkdispatch::resumeFields(c.payload), c.fields);
    }
}

// Resumes of a megabyte that wait for a name that never comes hold what
// their decision reads, a few hundred bytes each; one whose unread field is
// a megabyte still resumes its session when the name comes, and one whose
// account is a megabyte long books nothing.
TEST_F(Booking, AResumeWaitingForTheNameKeepsOnlyWhatItsDecisionReads) {
    const qint32 id = cardSessionLeftByPc1();
    ASSERT_GT(id, 0);

    // Up to what a message may take.
    const QString megabyte(1000000, u'7'), half(megabyte.size() / 2, u'7');
    auto peer = connectWorkstation();
    QByteArray four;
    for (int i = 0; i < linkdispatch::kMostResumesAwaitingName; ++i)
        four += resume(QStringLiteral("6#1#%1#2#").arg(id) + half + QStringLiteral("#") + half);
    send(*peer, four);
    qsizetype kept = 0;
    for (const QStringList& fields : recordOf(*peer)->ResumesAwaitingName)
        for (const QString& f : fields) kept += f.capacity() * qsizetype(sizeof(QChar));
    EXPECT_EQ(recordOf(*peer)->ResumesAwaitingName.size(), linkdispatch::kMostResumesAwaitingName);
    EXPECT_LE(kept, linkdispatch::kMostResumesAwaitingName * 512);
    // Nor does the receive buffer keep the room the megabytes took.
    EXPECT_LE(recordOf(*peer)->CnxIncomingBuffer.capacity(), WorkstationServer::kKeptBufferBytes);
    peer->close();
    ASSERT_TRUE(allGone());

    // The ended one, of a megabyte's account, is not the session's: the
    // running one after it takes the session.
    auto again = connectWorkstation();
    send(*again, resume(QStringLiteral("2#0#%1#2##0.1#0#0#46000.5#123456").arg(id) + megabyte + QStringLiteral("#0.5#")) +
                     resume(QStringLiteral("6#1#%1#2#").arg(id) + megabyte) + msg(in::WorkstationName, {"PC-1"}) +
                     msg(in::ComputerName, {"pc1", "user", "0", "020000000001"}));
    EXPECT_EQ(recordOf(*again)->SessionID, id);
    EXPECT_NEAR(cardCredit(123456), 0.9 - 1.0 / 1440, 1e-9);
}

// A peer with pc1's adapter address but another computer name is not pc1:
// pc1's connection is not dropped for it and keeps its session.
TEST_F(Booking, ANameThatIsNotTheRowsDropsNoEarlierConnection) {
    addCard({123456, 0.9});
    auto a = station(1);
    const qint32 id = openCardSession(*a, 123456);
    send(*a, msg(in::WorkstationState, {"6"}));
    server->tmrStateUpdade_Timer();
    auto peer = connectWorkstation();
    send(*peer, msg(in::ComputerName, {"pc9", "u", "0", "020000000001"}) + resume(QStringLiteral("6#1#%1#2#").arg(id)));
    ASSERT_TRUE(a->isConnected());
    EXPECT_EQ(recordOf(*a)->SessionID, id);
    EXPECT_TRUE(sessionEnd(id).isNull());
    EXPECT_EQ(recordOf(*peer)->SessionID, -1);
}

// A peer that names itself pc1 from another adapter while pc1 is connected
// (idle, back after its link broke) is not pc1: its resume of pc1's session
// is refused and told to close, and its reports book nothing on pc1's
// customer's account. pc1 itself then resumes it.
TEST_F(Booking, TheRowsComputerConnectedFromAnotherAdapterIsNotResumedByAnother) {
    addCard({123456, 0.9});
    auto a = station(1);
    const qint32 id = openCardSession(*a, 123456);
    playTo(*a, 0.8);
    server->tmrStateUpdade_Timer();
    a->close();
    ASSERT_TRUE(allGone());
    a = station(1);
    auto peer = connectWorkstation();
    send(*peer, msg(in::ComputerName, {"PC1", "u", "0", "020000000009"}) + resume(QStringLiteral("6#1#%1#2#").arg(id)) +
                    msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {"0"}));
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(recordOf(*peer)->SessionID, -1);
    EXPECT_EQ(peer->count(msg(out::SessionClose)), 1);
    EXPECT_NEAR(cardCredit(123456), 0.8, 1e-12);

    send(*a, resume(QStringLiteral("6#1#%1#2#").arg(id)));
    playTo(*a, 0.75);
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(recordOf(*a)->SessionID, id);
    EXPECT_NEAR(cardCredit(123456), 0.75, 1e-12);
}

// A post-paid session settled at the counter (paid 6.00, or its charge
// cancelled) keeps its income row as the counter left it: resumed by its
// own workstation after a break that came before the settlement (running on
// to 6.10 and 8.40, or reported ended at 8.40), or still held by its link
// when it was settled. Nothing paid shows as unpaid, nothing owed as paid.
TEST_F(Booking, ASettledAmountIsNeverWrittenAgain) {
    const struct {
        bool paid;
        const char* path;  // "running resume", "ended resume", "held"
    } cases[] = {{true, "running resume"}, {true, "ended resume"}, {true, "held"},
                 {false, "running resume"}, {false, "ended resume"}, {false, "held"}};
    for (const auto& c : cases) {
        const QString path = QLatin1String(c.path);
        SCOPED_TRACE(QStringLiteral("%1, %2").arg(c.paid ? "paid" : "cancelled", path).toStdString());
        dbMain.run(QStringLiteral("DELETE FROM journ_income"));
        auto w = station(1);
        const qint32 id = openPostPaidSession(*w);
        appclock::advance(4 * 3600000);  // the three hours it reports connected pass
        send(*w, msg(in::WorkstationState, {"6"}) + msg(in::UserBalance, {"6.00"}) + msg(in::ConnectedTime, {"0.125"}));
        server->tmrStateUpdade_Timer();
        const auto first = recordOf(*w);
        if (path == QLatin1String("held")) {
            send(*w, msg(in::WorkstationState, {"4"}));  // awaits payment; the next pass would close it
        } else {
            w->close();
            ASSERT_TRUE(allGone());
        }
        if (c.paid) modFunctions::subSessionPay(*first);
        else modFunctions::subSessionCancelPay(*first);

        if (path == QLatin1String("held")) {
            send(*w, msg(in::WorkstationState, {"6"}) + msg(in::UserBalance, {"7.00"}));
            server->tmrStateUpdade_Timer();
        } else {
            // Another computer is refused, and told nothing of the settlement.
            auto other = connectWorkstation();
            send(*other, msg(in::ComputerName, {"pc9", "u", "0", "020000000009"}) + msg(in::WorkstationState, {"2"}) +
                             resume(QStringLiteral("6#1#%1#1#").arg(id)) + msg(in::ServerDate));
            // The date it asked for after the resume comes after the push's.
            ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return other->count(out::ServerDate) == 2; }));
            EXPECT_EQ(other->count(out::EmptySerialzdUsr), 0);
            other->close();
            ASSERT_TRUE(allGone());

            w = station(1);
            w->clearReceived();
            if (path == QLatin1String("running resume")) {
                send(*w, resume(QStringLiteral("6#1#%1#1#").arg(id)));
                // Told what the settlement told the workstations on the link:
                // it stops counting a session that nothing books.
                EXPECT_TRUE(w->waitForReceived(encode(out::ActivateWksn) + encode(out::EmptySerialzdUsr)));
                send(*w, msg(in::WorkstationState, {"6"}) + msg(in::UserBalance, {"6.10"}));
                server->tmrStateUpdade_Timer();
                send(*w, msg(in::UserBalance, {"8.40"}) + msg(in::ConnectedTime, {"0.2"}));
                server->tmrStateUpdade_Timer();
            } else {
                send(*w, resume(QStringLiteral("4#0#%1#1##0.2#0#0#45000.5#8.40#").arg(id)));
                EXPECT_TRUE(w->waitForReceived(encode(out::ActivateWksn) + encode(out::EmptySerialzdUsr)));
            }
            EXPECT_EQ(recordOf(*w)->SessionID, -1);  // a settled session is not taken again
        }
        send(*w, msg(in::WorkstationState, {"2"}));
        server->tmrStateUpdade_Timer();
        w->close();
        ASSERT_TRUE(allGone());

        const auto paidTotal = value("SELECT COALESCE(SUM(income), 0) FROM journ_income WHERE paid = ?", -1).toDouble();
        const auto unpaidTotal =
            value("SELECT COALESCE(SUM(income), 0) FROM journ_income WHERE COALESCE(paid, 0) <> ?", -1).toDouble();
        EXPECT_DOUBLE_EQ(paidTotal, c.paid ? 6.0 : 0.0);
        EXPECT_DOUBLE_EQ(unpaidTotal, 0.0);
        EXPECT_NEAR(value("SELECT Time FROM journ_income WHERE session_id = ?", id).toDouble(), 0.125, 1e-12);
    }
}

// A second session on the same link books nothing of the first one's
// figures, with or without a pass between its running report and its end;
// nor does a session resumed on a record that ran another one before, even
// when the resume names another kind of account than the row's.
TEST_F(Booking, EachSessionIsBookedWithItsOwnFigures) {
    const auto seconds = [](int s) { return QString::number(s / 86400.0, 'g', 17); };
    for (const bool passBetween : {false, true}) {
        SCOPED_TRACE(passBetween ? "a pass between" : "no pass between");
        auto w = station(1);
        const qint32 first = openPostPaidSession(*w);
        send(*w, msg(in::WorkstationState, {"6"}) + msg(in::UserBalance, {"2.00"}) + msg(in::ConnectedTime, {seconds(120)}));
        server->tmrStateUpdade_Timer();
        send(*w, msg(in::WorkstationState, {"2"}));
        server->tmrStateUpdade_Timer();
        ASSERT_FALSE(sessionEnd(first).isNull());

        const qint32 second = openPostPaidSession(*w);
        send(*w, msg(in::WorkstationState, {"6"}));
        if (passBetween) server->tmrStateUpdade_Timer();
        send(*w, msg(in::WorkstationState, {"2"}));
        server->tmrStateUpdade_Timer();
        ASSERT_FALSE(sessionEnd(second).isNull());
        EXPECT_DOUBLE_EQ(value("SELECT COALESCE(income, 0) FROM journ_income WHERE session_id = ?", second).toDouble(), 0);
        EXPECT_DOUBLE_EQ(value("SELECT COALESCE(Time, 0) FROM journ_income WHERE session_id = ?", second).toDouble(), 0);
        EXPECT_DOUBLE_EQ(value("SELECT COALESCE(time_connected, 0) FROM journ_sessions WHERE ID = ?", second).toDouble(), 0);
        EXPECT_DOUBLE_EQ(value("SELECT income FROM journ_income WHERE session_id = ?", first).toDouble(), 2.0);
        w->close();
        ASSERT_TRUE(allGone());
    }

    // A connection of pc1 ran ann's session at 0.9 and ended it; bob's
    // session then ran on pc1's next connection and its link broke at 0.1;
    // the first connection resumes bob's reporting a card session.
    addMember({"ann", "pw", 1});
    addMember({"bob", "pw", 0.5});
    auto w = station(1);
    openMemberSession(*w, "ann");
    playTo(*w, 0.9);
    server->tmrStateUpdade_Timer();
    send(*w, msg(in::WorkstationState, {"2"}));
    server->tmrStateUpdade_Timer();
    auto next = station(1);
    const qint32 bob = openMemberSession(*next, "bob");
    playTo(*next, 0.1);
    server->tmrStateUpdade_Timer();
    next->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    send(*w, resume(QStringLiteral("6#1#%1#2#").arg(bob)));
    ASSERT_EQ(recordOf(*w)->SessionID, bob);
    server->tmrStateUpdade_Timer();
    EXPECT_NEAR(memberCredit("bob"), 0.1, 1e-12);
    send(*w, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {"0.5"}));
    server->tmrStateUpdade_Timer();
    EXPECT_NEAR(memberCredit("bob"), 0.1, 1e-12);  // a report may only spend bob's credit
    EXPECT_NEAR(memberCredit("ann"), 0.9, 1e-12);
}
