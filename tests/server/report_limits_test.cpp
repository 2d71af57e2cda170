// A workstation's reports may only spend: a remaining credit above what the
// server held plus what the counter sold since, a negative use in an ended
// resume or a negative billed time create nothing, an amount due is taken
// only within its bounds, and a number outside the calendar's day numbers
// is a malformed message.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "server/account_lookup.h"
#include "server/recharges.h"
#include "support/day_units.h"

using namespace protocol;
using ReportLimits = SessionTest;

namespace {
}  // namespace

// "RemainingTime" and "ForceCardUpdate" alike, on a card and on a member.
TEST_F(ReportLimits, AReportedCreditNeverExceedsTheStoredOnePlusTheTimeSoldSince) {
    addCard({123456, 0.5});
    addMember({"ann", "pw", 0.5});
    struct Case {
        const char* what;
        std::function<qint32(FakeWorkstation&)> open;
        std::function<QByteArray(const QString& credit)> report;
        std::function<double()> stored;
        std::function<void(double sold)> sell;
    };
    const auto remaining = [](const QString& c) { return msg(in::RemainingTime, {c}); };
    const auto forced = [](const QString& c) { return msg(in::ForceCardUpdate, {c, c}); };
    const auto sellCard = [&](double sold) {
        clsCard card;
        card.ID = 123456;
        modFunctions::subCardRecharge(card, 10, sold, "t",
                                      sessionengine::workstationAt(modFunctions::funCardInUse(card, true)));
    };
    const auto sellMember = [&](double sold) {
        clsClient member;
        member.login = QStringLiteral("ann");
        modFunctions::subClientRecharge(member, 10, sold, "t",
                                        sessionengine::workstationAt(modFunctions::funClientInUse(member, true)));
    };
    const Case cases[] = {
        {"card, remaining time", [&](FakeWorkstation& w) { return openCardSession(w, 123456); }, remaining,
         [] { return cardCredit(123456); }, sellCard},
        {"member, forced update", [&](FakeWorkstation& w) { return openMemberSession(w, "ann"); }, forced,
         [] { return memberCredit("ann"); }, sellMember},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbMain.run(QStringLiteral("UPDATE cards SET time_credit = 0.5"));
        dbMain.run(QStringLiteral("UPDATE clients SET time_credit = 0.5"));
        auto w = station(1);
        c.open(*w);
        send(*w, msg(in::WorkstationState, {"6"}) + c.report(QStringLiteral("2958465")));  // 31 December 9999
        server->tmrStateUpdade_Timer();
        EXPECT_DOUBLE_EQ(c.stored(), 0.5);
        appclock::advance(qint64(0.1 * 86400000));  // it plays down to 0.4
        send(*w, c.report(QStringLiteral("0.4")));
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(c.stored(), 0.4, 1e-12);
        send(*w, c.report(QStringLiteral("0.45")));  // spent is spent
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(c.stored(), 0.4, 1e-12);

        // An hour sold: the workstation takes it in (having spent 0.01 since
        // its last report), and no more: what it spent stays spent.
        c.sell(kHour);
        appclock::advance(qint64(0.01 * 86400000));
        send(*w, c.report(QString::number(0.39 + kHour, 'g', 17)));
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(c.stored(), 0.39 + kHour, 1e-12);
        send(*w, c.report(QStringLiteral("1")));
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(c.stored(), 0.39 + kHour, 1e-12);

        // What the session leaves is the last credit written, not the claim.
        send(*w, c.report(QStringLiteral("100")) + msg(in::WorkstationState, {"2"}));
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(c.stored(), 0.39 + kHour, 1e-12);
        w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
}

// The recharge dialog shows the live credit of an account in use and raises
// it by the time it sells: the workstation may take that time in once, not
// once more on top of the raise.
TEST_F(ReportLimits, TimeSoldThroughTheLiveRecordIsTakenInOnce) {
    addCard({123456, 0.5});
    auto w = station(1);
    openCardSession(*w, 123456);
    playTo(*w, 0.4);
    server->tmrStateUpdade_Timer();
    clsCard& live = *record(1)->CurrentCard;
    live.TimeCredit += kHour;
    modFunctions::subCardRecharge(live, 10, kHour, "t", sessionengine::workstationAt(modFunctions::funCardInUse(live, true)));
    send(*w, msg(in::RemainingTime, {QString::number(0.4 + 2 * kHour, 'g', 17)}));
    server->tmrStateUpdade_Timer();
    EXPECT_NEAR(cardCredit(123456), 0.4 + kHour, 1e-12);
}

// An ended session resumed with a negative use gives nothing back, whatever
// end date each report carries.
TEST_F(ReportLimits, AnEndedResumeWithANegativeUseLeavesTheCredit) {
    addCard({123456, 0.5});
    auto w = station(1);
    const qint32 id = openCardSession(*w, 123456);
    send(*w, msg(in::WorkstationState, {"6"}));
    server->tmrStateUpdade_Timer();
    w->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    auto again = station(1);
    for (const char* end : {"45000.5", "45000.6", "45000.7"}) {
        send(*again, resume(QStringLiteral("2#0#%1#2##0.1#0#0#%2#123456#-0.25#").arg(id).arg(QLatin1String(end))));
        EXPECT_DOUBLE_EQ(cardCredit(123456), 0.5) << end;
    }
}

// An amount due is taken only when it reads as a finite number from 0 to
// the ceiling, with "." or "," as its decimal separator (a workstation under
// a locale that writes "6,50"); anything else is logged and the amount last
// taken stays: in the half-second write-back and in an ended post-paid
// resume. A billed time below zero bills nothing. The income row of a
// running session keeps the highest amount booked: one reported lower (0,
// then 8.75 after 10,000,000) is the record's, not the row's.
TEST_F(ReportLimits, AnAmountDueIsTakenOnlyWhenItReadsAsOneWithinItsBounds) {
    auto w = station(1);
    const qint32 id = openPostPaidSession(*w);
    const auto income = [&] {
        return dbMain.query(QStringLiteral("SELECT income, Time FROM journ_income WHERE session_id = ?"), id);
    };
    send(*w, msg(in::WorkstationState, {"6"}) + msg(in::ConnectedTime, {"-0.5"}));
    const struct {
        const char* text;
        bool taken;
        double held;  // the amount held afterwards
    } cases[] = {
        {"5.00", true, 5},        {"6,50", true, 6.5},       {"3e38", false, 6.5},     {"-1", false, 6.5},
        {"-0.01", false, 6.5},    {"inf", false, 6.5},       {"nan", false, 6.5},      {"", false, 6.5},
        {"abc", false, 6.5},      {"1,000.50", false, 6.5},  {"1.000,50", false, 6.5}, {"1,5,0", false, 6.5},
        {"0x10", false, 6.5},     {" 7,25 ", true, 7.25},    {"0", true, 0},           {"10000000", true, 1e7},
        {"10000000.5", false, 1e7}, {"1e8", false, 1e7},     {"8.75", true, 8.75},
    };
    int refused = 0;
    double booked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        send(*w, msg(in::UserBalance, {QString::fromLatin1(c.text)}));
        server->tmrStateUpdade_Timer();
        booked = std::max(booked, c.held);
        EXPECT_FLOAT_EQ(record(1)->UserBalance, static_cast<float>(c.held));
        EXPECT_FLOAT_EQ(income().value(0, 0).toFloat(), static_cast<float>(booked));
        EXPECT_DOUBLE_EQ(income().value(0, 1).toDouble(), 0);
        refused += !c.taken;
    }
    EXPECT_EQ(env.logText().count(QStringLiteral("reported an amount due that is none")), refused);
    EXPECT_EQ(record(1)->State, 6);  // the workstation is not disabled for it

    w->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    auto again = station(1);
    send(*again, resume(QStringLiteral("2#0#%1#1##-0.2#0#0#45000.5#3e38#").arg(id)));
    EXPECT_FLOAT_EQ(income().value(0, 0).toFloat(), 1e7f);
    EXPECT_DOUBLE_EQ(income().value(0, 1).toDouble(), 0);
    EXPECT_FLOAT_EQ(colWorkstations.at(1)->UserBalance, 1e7f);
    // The same session's end again writes nothing; another session's ended
    // resume, five hours later, takes an amount written "9,5".
    send(*again, resume(QStringLiteral("2#0#%1#1##0.2#0#0#45000.6#9,5#").arg(id)));
    EXPECT_FLOAT_EQ(income().value(0, 0).toFloat(), 1e7f);
    server->tmrStateUpdade_Timer();
    const qint32 next = openPostPaidSession(*again);
    send(*again, msg(in::WorkstationState, {"6"}));
    server->tmrStateUpdade_Timer();
    again->close();
    FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    appclock::setNow(appclock::now().addSecs(5 * 3600));
    auto third = station(1);
    send(*third, resume(QStringLiteral("2#0#%1#1##0.2#0#0#45000.6#9,5#").arg(next)));
    const auto nextIncome = dbMain.query(QStringLiteral("SELECT income, Time FROM journ_income WHERE session_id = ?"), next);
    EXPECT_FLOAT_EQ(nextIncome.value(0, 0).toFloat(), 9.5f);
    EXPECT_DOUBLE_EQ(nextIncome.value(0, 1).toDouble(), 0.2);
}

// A time or credit outside the calendar's day numbers (year 100 to 9999) is
// no figure the workstation program can count: the message is malformed, the
// workstation is disabled, and nothing of it is kept.
TEST_F(ReportLimits, ADayNumberOutsideTheCalendarIsAMalformedMessage) {
    addCard({123456, 0.5});
    const struct {
        const char* what;
        std::function<QByteArray(qint32 session)> message;
    } cases[] = {
        {"remaining time", [](qint32) { return msg(in::RemainingTime, {"2958466"}); }},
        {"connected time", [](qint32) { return msg(in::ConnectedTime, {"-700000"}); }},
        {"disconnected time, beyond any number", [](qint32) { return msg(in::DisconnectedTime, {"1e400"}); }},
        {"forced update", [](qint32) { return msg(in::ForceCardUpdate, {"1e300", "0"}); }},
        {"remaining time, infinite", [](qint32) { return msg(in::RemTimeAparent, {"inf"}); }},
        {"resume, used credit",
         [](qint32 id) { return resume(QStringLiteral("2#0#%1#2##0.1#0#0#45000.5#123456#1e9#").arg(id)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = station(1);
        const qint32 id = openCardSession(*w, 123456);
        playTo(*w, 0.3);
        server->tmrStateUpdade_Timer();
        w->clearReceived();
        w->sendRaw(c.message(id));
        EXPECT_TRUE(w->waitForReceived(msg(out::DisableWksn, {"1"})));
        flushBoxes();
        EXPECT_TRUE(env.logText().contains(QStringLiteral("Overflow")));
        server->tmrStateUpdade_Timer();
        EXPECT_DOUBLE_EQ(cardCredit(123456), 0.3);
        EXPECT_DOUBLE_EQ(value("SELECT time_connected FROM journ_sessions WHERE ID = ?", id).toDouble(), 0);
        w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
    }
    // A text that is no number still counts as 0, as before.
    auto w = station(1);
    send(*w, msg(in::ConnectedTime, {"abc"}));
    EXPECT_FALSE(w->received().contains(out::DisableWksn));
}
