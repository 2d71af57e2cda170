// What a session may book is bounded over the whole session, never per
// write, and by the fastest ratio and dearest tariff in force at any moment
// of the time it bounds: a workstation that writes often gains nothing by
// it, an operator's change between the play and the resume costs an honest
// customer nothing, and an ended resume's end and times lie within what its
// session could have held. Every figure is predicted by the rules as
// docs/sessions.md states them ("What a resume may book"), computed here
// apart from the program's code.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/rates_in_force.h"
#include "database/recharges_table.h"
#include "support/db_fixture.h"
#include "support/day_units.h"

#include <QScopeGuard>

#include <cmath>
#include <functional>

using namespace protocol;
using modGlobalFunctions::funDblToStr;

namespace {
constexpr double kStart = 46000.5;


// The rules, from the docs. What a time `since` allows a session's times
// together, or a count to fall at rate 1: that time, a clock 1 % ahead, and
// 5 s once for a report's way.
double allowed(double since) { return std::max(0.0, since) * 1.01 + 5 * kSecond; }
// What a post-paid session's amount may reach: the dearest tariff's price a
// day over its billed time, and one tariff's price.
double amountCap(double perDay, double price, double billed) { return perDay * billed + price; }
}  // namespace

class SessionBounds : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        appclock::setNow(fromDayNumber(kStart));
        setRatios(100, 100);
    }
    void TearDown() override {
        intRatioOffPeak = intRatioDisconnected = 100;
        SessionTest::TearDown();
    }
    // The operator saves new ratios in the options: every workstation
    // connected is sent them.
    static void setRatios(qint16 offPeak, qint16 disconnected) {
        intRatioOffPeak = offPeak;
        intRatioDisconnected = disconnected;
        ratesinforce::sentToAll(appclock::nowDay());
    }
    // The café's one post-paid tariff, an hour at `price` (added, or changed
    // in the tariff editor; the options not saved: no workstation is sent it
    // before it connects again).
    void setTariff(float price) {
        RechargeRow t;
        t.id = tariff_;
        t.caption = QStringLiteral("1 h");
        t.time = kHour;
        t.price = price;
        t.typePostpaidSs = true;
        if (tariff_ == 0) tariff_ = modFunctionsDB::funDBAddRecharge(t);
        else ASSERT_TRUE(modFunctionsDB::funDBModifyRecharge(t));
    }
    // The program killed and started again on the same database: every
    // record is gone, the settings in memory stay as its start reads them.
    void restartProgram() {
        server.reset();
        colWorkstations.clear();
        db->close();
        ASSERT_TRUE(db->open());
        startServer();
    }
    void breakLink(std::unique_ptr<FakeWorkstation>& w) {
        w->close();
        w.reset();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
    static double amountOf(qint32 id) {
        return value(QStringLiteral("SELECT income FROM journ_income WHERE session_id = ?"), id).toDouble();
    }
    static double timeOf(const char* column, qint32 id) {
        return value(QStringLiteral("SELECT %1 FROM journ_sessions WHERE ID = ?").arg(QLatin1String(column)), id).toDouble();
    }
    qint32 tariff_ = 0;
};

// A post-paid session (an hour at 60) that reports a day connected and 100
// more every half second for 11 s holds what 11 s allow whatever the number
// of its writes: 11 s × 1.01 and 5 s connected, and 60 an hour of that with
// 60 for the step begun (it was once booked 1,320.16 and 121 s). Alike over
// a break and a running resume, and across a restart of the program.
TEST_F(SessionBounds, APostPaidSessionGrowsNoFasterThanItsWholeTime) {
    setTariff(60);
    const struct {
        const char* name;
        int writes;
        bool broken;    // the link breaks halfway, and the session resumes running
        bool restart;   // the program is killed during the break
    } cases[] = {
        {"22 writes", 22, false, false},
        {"one write", 1, false, false},
        {"22 writes, a break halfway", 22, true, false},
        {"22 writes, a kill during a break halfway", 22, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = station(1);
        const qint32 id = openPostPaidSession(*w);
        const double start = appclock::nowDay();
        send(*w, msg(in::WorkstationState, {"6"}));
        for (int i = 1; i <= c.writes; ++i) {
            appclock::advance(11000 / c.writes);
            send(*w, msg(in::ConnectedTime, {"1"}) + msg(in::UserBalance, {QString::number(100 * i * 22 / c.writes)}));
            server->tmrStateUpdade_Timer();
            if (c.broken && i == c.writes / 2) {
                breakLink(w);
                if (c.restart) restartProgram();
                w = station(1);
                send(*w, resume(QStringLiteral("6#1#%1#1#").arg(id)));
            }
        }
        const double connected = allowed(appclock::nowDay() - start);
        EXPECT_NEAR(timeOf("time_connected", id), connected, 1e-9);
        EXPECT_NEAR(amountOf(id), amountCap(60 * 24, 60, connected), 1e-3);
        // The operator is told the times were cut, with both figures: once
        // a session's record, however often it writes (the resumed one
        // again).
        const QString said = QStringLiteral("booking: session %1 of ").arg(id);
        const QStringList lines = env.logText().split(u'\n').filter(said).filter(QStringLiteral(" of time; its row holds "));
        EXPECT_EQ(lines.size(), c.broken ? 2 : 1) << lines.join(u'\n').toStdString();
        if (!lines.isEmpty()) EXPECT_TRUE(lines.front().contains(QStringLiteral(" reported 24:00:00 of time; ")));
        breakLink(w);
    }
}

// The café's ratios change between the play and the resume. Lowered from
// 200 % to 100 % while the link is down, the workstation, which was not told,
// counts on at 200 %: 10 minutes away use 20, booked whole by an ended or a
// running resume, before a restart as after one (at 100 % they were once cut
// to 10 minutes and 11 s). Raised during the play, the time before the raise
// counts at the old ratio: a fall of 30 minutes reported 10 minutes after a
// raise to 200 %, from 10 minutes played at 100 %, takes what those 20
// minutes allowed (it once took the 30, the raise applied to the whole
// session). A post-paid tariff lowered from 60 to 30 an hour during a 2-hour
// break: an honest 121 for 2 h 1 min at 60 is booked whole (it was once
// booked as 91).
TEST_F(SessionBounds, ARateChangedBetweenThePlayAndTheResumeCostsAnHonestCustomerNothing) {
    const struct {
        const char* name;
        bool member;
        bool ended;     // else a running resume and a report
        bool restart;   // the program is killed during the break
    } accounts[] = {
        {"card, ended resume", false, true, false},
        {"card, running resume", false, false, false},
        {"member, ended resume", true, true, false},
        {"member, running resume, a kill during the break", true, false, true},
        {"card, ended resume, a kill during the break", false, true, true},
    };
    for (const auto& c : accounts) {
        SCOPED_TRACE(testing::Message() << "ratio lowered, " << c.name);
        setRatios(100, 200);
        addCard({123456, 0.5});
        addMember({"ann", "pw", 0.5});
        const auto credit = [&] { return c.member ? memberCredit("ann") : cardCredit(123456); };
        auto w = station(1);
        const qint32 id = c.member ? openMemberSession(*w, "ann") : openCardSession(*w, 123456);
        play(*w, 10, 0.5 - 20 * kMinute);
        ASSERT_NEAR(credit(), 0.5 - 20 * kMinute, 1e-9);
        breakLink(w);
        appclock::advance(1000);
        setRatios(100, 100);
        if (c.restart) restartProgram();
        appclock::advance(10 * 60000 - 1000);
        w = station(1);
        const QString kind = c.member ? QStringLiteral("4") : QStringLiteral("2");
        const QString account = c.member ? QStringLiteral("ann") : QStringLiteral("123456");
        if (c.ended) {
            send(*w, resume(QStringLiteral("2#0#%1#%2##0#0#0#%3#%4#%5#")
                                .arg(id)
                                .arg(kind, day(appclock::nowDay()), account, day(20 * kMinute))));
        } else {
            send(*w, resume(QStringLiteral("6#1#%1#%2#").arg(id).arg(kind)));
            play(*w, 0, 0.5 - 40 * kMinute);
        }
        EXPECT_NEAR(credit(), 0.5 - 40 * kMinute, 1e-9);
        breakLink(w);
        dbMain.run(QStringLiteral("DELETE FROM cards"));
        dbMain.run(QStringLiteral("DELETE FROM clients"));
    }
    {
        SCOPED_TRACE("ratio raised during the play");
        setRatios(100, 100);
        addCard({123456, 0.5});
        auto w = station(1);
        openCardSession(*w, 123456);
        play(*w, 10, 0.5 - 10 * kMinute);
        setRatios(100, 200);
        play(*w, 10, 0.5 - 40 * kMinute);
        // 10 minutes at 100 % and 10 at 200 %, 1 % and 5 s; less the 10 read.
        EXPECT_NEAR(cardCredit(123456), 0.5 - allowed(10 * kMinute + 20 * kMinute), 1e-9);
        breakLink(w);
        dbMain.run(QStringLiteral("DELETE FROM cards"));
    }
    for (const bool restart : {false, true}) {
        for (const bool ended : {true, false}) {
            SCOPED_TRACE(testing::Message() << "post-paid tariff lowered during a break" << (restart ? ", a kill" : "")
                                            << (ended ? ", ended resume" : ", running resume"));
            setRatios(100, 100);
            setTariff(60);
            auto w = station(1);
            const qint32 id = openPostPaidSession(*w);
            send(*w, msg(in::WorkstationState, {"6"}));
            appclock::advance(60000);
            send(*w, msg(in::ConnectedTime, {day(kMinute)}) + msg(in::UserBalance, {"1.00"}));
            server->tmrStateUpdade_Timer();
            ASSERT_NEAR(amountOf(id), 1.00, 1e-6);
            breakLink(w);
            setTariff(30);
            if (restart) restartProgram();
            appclock::advance(2 * 3600000);
            w = station(1);
            const double played = 2 * kHour + kMinute;
            if (ended)
                send(*w, resume(QStringLiteral("2#0#%1#1##%2#0#0#%3#121.00#").arg(id).arg(day(played), day(appclock::nowDay()))));
            else
                send(*w, resume(QStringLiteral("6#1#%1#1#").arg(id)) + msg(in::WorkstationState, {"6"}) +
                             msg(in::ConnectedTime, {day(played)}) + msg(in::UserBalance, {"121.00"}));
            server->tmrStateUpdade_Timer();
            EXPECT_NEAR(timeOf("time_connected", id), played, 1e-9);
            EXPECT_NEAR(amountOf(id), 121.00, 1e-3);
            breakLink(w);
        }
    }
    // A workstation connected while the tariff is lowered from 60 to 30 is
    // sent the new one only when the options are saved: a session it starts
    // before bills 2 h 1 min at 60 (121, booked whole); one it starts after
    // is sent 30, and an amount at 60 is held to 30 an hour with 30 for the
    // step begun.
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "post-paid tariff lowered, the options saved, then a session"
                           : "post-paid tariff lowered while connected, then a session");
        setTariff(60);
        setRatios(100, 100);
        auto w = station(1);
        appclock::advance(60000);
        setTariff(30);
        if (saved) setRatios(100, 100);
        appclock::advance(60000);
        const qint32 id = openPostPaidSession(*w);
        send(*w, msg(in::WorkstationState, {"6"}));
        const double played = 2 * kHour + kMinute;
        appclock::advance(std::llround(played * 86'400'000));
        send(*w, msg(in::ConnectedTime, {day(played)}) + msg(in::UserBalance, {"121.00"}));
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(amountOf(id), saved ? amountCap(30 * 24, 30, played) : 121.00, 1e-3);
        breakLink(w);
    }
    // Nothing an honest workstation reported was cut: the log says none was.
    EXPECT_FALSE(env.logText().contains(QStringLiteral(" of time; its row holds ")));
    EXPECT_FALSE(env.logText().contains(QStringLiteral("booking: the ended resume of session ")));
}

// An ended resume's end lies between the last moment the session's rows
// show it running (its stored count's, 10 minutes after its start) and now
// (30 minutes after it): one far in the past (day 1, 1899) or the future
// (year 9999), or before that moment, is taken as the nearest of them; one
// within is taken as it is. Its times together grow no more than the time
// since its start allows, for a card or member session as for a post-paid
// one: 5 days connected reported after 30 minutes are 30 minutes × 1.01 and
// 5 s. They were once written as reported (an end in 1899, before its
// start).
// A report kept while its resume waits is read as of the moment it came, and
// held to the ratios in force up to then: a ratio saved after it had not been
// sent to the workstation when it counted. Back on a new connection while
// the old one still holds the session, the workstation reports 40 s gone
// 20 s after the count it resumes; a second later the café saves 200 %, and
// the old connection falls silent: 20 s × 1.01 and 5 s are booked (the
// whole 40 s once were, the 200 % read over a time it did not cover).
TEST_F(SessionBounds, AReportKeptWhileItsResumeWaitsIsHeldToTheRatiosInForceWhenItCame) {
    addCard({123456, 0.5});
    auto old = station(1);
    const qint32 id = openCardSession(*old, 123456);
    play(*old, 1, 0.5 - kMinute);
    ASSERT_NEAR(cardCredit(123456), 0.5 - kMinute, 1e-9);
    auto back = station(1);
    send(*back, resume(QStringLiteral("6#1#%1#2#").arg(id)) + msg(in::WorkstationState, {"6"}));
    ASSERT_FALSE(back->received().contains(out::SessionClose)) << back->received().constData();  // it waits
    appclock::advance(20000);
    send(*back, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {day(0.5 - kMinute - 40 * kSecond)}));
    appclock::advance(1000);
    setRatios(100, 200);
    fallSilent(*old);
    server->tmrStateUpdade_Timer();
    ASSERT_EQ(recordOf(*back)->SessionID, id);
    EXPECT_NEAR(cardCredit(123456), 0.5 - kMinute - allowed(20 * kSecond), 1e-9);
}

TEST_F(SessionBounds, AnEndedResumesEndAndTimesLieWithinItsSession) {
    setTariff(60);
    const struct {
        const char* name;
        double end;       // reported, minutes from the start (or a day number, when absolute)
        bool absolute;
        double expected;  // minutes from the start
    } ends[] = {
        {"day 1", 1, true, 10},
        {"year 9999", 2958465, true, 30},
        {"before the last count", 5, false, 10},
        {"after now", 45, false, 30},
        {"within", 20, false, 20},
    };
    for (const QString kind : {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("1")}) {
        for (const auto& c : ends) {
            SCOPED_TRACE(testing::Message() << "kind " << kind.toStdString() << ", " << c.name);
            dbMain.run(QStringLiteral("DELETE FROM cards"));
            dbMain.run(QStringLiteral("DELETE FROM clients"));
            addCard({123456, 0.5});
            addMember({"ann", "pw", 0.5});
            auto w = station(1);
            const double start = appclock::nowDay();
            qint32 id = 0;
            if (kind == QLatin1String("1")) {
                id = openPostPaidSession(*w);
                send(*w, msg(in::WorkstationState, {"6"}));
                appclock::advance(10 * 60000);
                send(*w, msg(in::ConnectedTime, {day(10 * kMinute)}) + msg(in::UserBalance, {"10"}));
                server->tmrStateUpdade_Timer();
            } else {
                id = kind == QLatin1String("2") ? openCardSession(*w, 123456) : openMemberSession(*w, "ann");
                play(*w, 10, 0.5 - 10 * kMinute);
            }
            breakLink(w);
            appclock::advance(20 * 60000);
            const double end = c.absolute ? c.end : start + c.end * kMinute;
            const QString account = kind == QLatin1String("2")   ? QStringLiteral("123456#0#")
                                    : kind == QLatin1String("4") ? QStringLiteral("ann#0#")
                                                                 : QStringLiteral("20#");
            w = station(1);
            send(*w, resume(QStringLiteral("2#0#%1#%2##5#0#0#%3#%4").arg(id).arg(kind, day(end), account)));
            EXPECT_NEAR(sessionEnd(id).toDouble(), start + c.expected * kMinute, 1e-9);
            EXPECT_NEAR(timeOf("time_connected", id), allowed(30 * kMinute), 1e-9);
            // One line tells what the resume reported and what was booked:
            // 5 days connected as 30 minutes × 1.01 and 5 s; an end moved,
            // with both moments.
            const QStringList lines = env.logText().split(u'\n').filter(
                QStringLiteral("booking: the ended resume of session %1 by ").arg(id));
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines.front().contains(QStringLiteral(" reported 120:00:00 of time, booked as 00:30:23")))
                << lines.front().toStdString();
            EXPECT_EQ(lines.front().contains(QStringLiteral("; its end at ")), c.expected != c.end || c.absolute)
                << lines.front().toStdString();
            breakLink(w);
        }
    }
}

// The changes of the rates are kept only as far back as a session that may
// still book reads them: with none, the rates in force now alone; with a
// post-paid session open, every change since its start and the one in force
// at it, after a restart too; once it has ended, the next change drops them.
TEST_F(SessionBounds, RatesNoSessionReadsAreDropped) {
    const auto kept = [] { return count(QStringLiteral("rates_in_force")); };
    for (const qint16 r : {120, 150, 100}) {
        appclock::advance(1000);
        setRatios(r, 100);
    }
    EXPECT_EQ(kept(), 1);
    auto w = station(1);
    const qint32 id = openPostPaidSession(*w);
    send(*w, msg(in::WorkstationState, {"6"}));
    for (const qint16 r : {120, 150, 100}) {
        appclock::advance(1000);
        setRatios(r, 100);
    }
    EXPECT_EQ(kept(), 4);
    breakLink(w);
    restartProgram();
    EXPECT_EQ(kept(), 4);
    w = station(1);
    send(*w, resume(QStringLiteral("2#0#%1#1##0#0#0#%2#0#").arg(id).arg(day(appclock::nowDay()))));
    appclock::advance(1000);
    setRatios(130, 100);
    EXPECT_EQ(kept(), 1);
}

// A session that is over reads no rate, also once a state tick has kept only
// its end: its workstation ended it (a card or member by its report, a
// post-paid session by the pass after) or its ended resume was booked, a
// tick ran, and the next changes leave the one row in force now, as with no
// session at all; after a restart too. The rows once grew by one a change
// for ever, the session read as not ended once its count had gone.
TEST_F(SessionBounds, ASessionOverReadsNoRatesOnceATickKeptOnlyItsEnd) {
    const auto kept = [] { return count(QStringLiteral("rates_in_force")); };
    setTariff(60);
    addCard({123456, 0.5});
    addMember({"ann", "pw", 0.5});
    const struct {
        const char* name;
        const char* kind;  // as the resume names it
        bool away;         // it ended while its link was down: its ended resume books it
    } cases[] = {
        {"card, ended by its workstation", "2", false},
        {"member, ended by its workstation", "4", false},
        {"post-paid, ended by its workstation", "1", false},
        {"card, its ended resume booked", "2", true},
        {"member, its ended resume booked", "4", true},
        {"post-paid, its ended resume booked", "1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString kind = QString::fromLatin1(c.kind);
        auto w = station(1);
        qint32 id = 0;
        if (kind == QLatin1String("1")) {
            id = openPostPaidSession(*w);
            send(*w, msg(in::WorkstationState, {"6"}));
            appclock::advance(60000);
            send(*w, msg(in::ConnectedTime, {day(kMinute)}) + msg(in::UserBalance, {"1"}));
            server->tmrStateUpdade_Timer();
        } else if (kind == QLatin1String("2")) {
            id = openCardSession(*w, 123456);
            play(*w, 1, cardCredit(123456) - kMinute);
        } else {
            id = openMemberSession(*w, QStringLiteral("ann"));
            play(*w, 1, memberCredit(QStringLiteral("ann")) - kMinute);
        }
        if (c.away) {
            breakLink(w);
            appclock::advance(60000);
            w = station(1);
            const QString account = kind == QLatin1String("2")   ? QStringLiteral("123456#0#")
                                    : kind == QLatin1String("4") ? QStringLiteral("ann#0#")
                                                                 : QStringLiteral("1#");
            send(*w, resume(QStringLiteral("2#0#%1#%2##%3#0#0#%4#%5")
                                .arg(id)
                                .arg(kind, day(kMinute), day(appclock::nowDay()), account)));
        } else {
            send(*w, msg(in::WorkstationState, {"2"}));
        }
        server->tmrStateUpdade_Timer();  // a post-paid session's end, by the pass
        server->tmrStateUpdade_Timer();  // the state tick after: only its end is kept
        ASSERT_FALSE(value(QStringLiteral("SELECT 1 FROM session_counts WHERE session_id = ?"), id).isValid());
        for (const qint16 r : {120, 150, 100}) {
            appclock::advance(1000);
            setTariff(70);
            setRatios(r, 100);
            appclock::advance(1000);
            setTariff(60);
            setRatios(100, 100);
        }
        EXPECT_EQ(kept(), 1);
        restartProgram();
        EXPECT_EQ(kept(), 1);
        breakLink(w);
    }
}
