// A workstation whose link breaks without a close comes back at once on a
// new connection while its old one, half-open, still holds its session: the
// resume waits until that connection falls silent past the liveness limit.
// Nothing the workstation reports meanwhile is lost: its customer, who
// plays on and ends while the resume waits, is billed what he played, a
// post-paid amount included, whatever the keep-credit constants say; and
// the next customer's log-on there waits with it, so that the old session is
// ended before a new one begins. The tests move the program's clock.
#include "support/held_up_fixture.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "server/workstation_server.h"
#include "support/day_units.h"

#include <random>

using namespace protocol;

namespace {
}  // namespace

class HeldUpResume : public HeldUpTest {};

// Card 111111, member ann or a post-paid session on pc1, played down to
// 0.45 (or 0.16 due) and written back; the link breaks half-open and pc1
// comes back at once. Its customer plays 20 s more on the new connection,
// reporting every 5 s, and logs off; the next customer logs on with card
// 222222 at once. Only then does the old connection fall silent.
TEST_F(HeldUpResume, WhatTheWorkstationReportsWhileItsResumeWaitsIsBooked) {
    struct Case {
        const char* what;
        QString kind;
        bool keepCredit;
    };
    const Case cases[] = {
        {"card", "2", true},        {"card, keep-credit 0", "2", false},
        {"member", "4", true},      {"member, keep-credit 0", "4", false},
        {"post-paid", "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        conConstRecord.srvCrdKeepCredit = conConstRecord.srvCliKeepCredit = c.keepCredit ? 1 : 0;
        dbMain.run(QStringLiteral("DELETE FROM cards"));
        dbMain.run(QStringLiteral("DELETE FROM clients"));
        addCard({111111, 0.5});
        addCard({222222, 0.5});
        addMember({"ann", "pw", 0.5});
        const bool postPaid = c.kind == QLatin1String("1");
        const bool member = c.kind == QLatin1String("4");
        const auto credit = [&] { return member ? memberCredit(QStringLiteral("ann")) : cardCredit(111111); };

        auto old = station(1);
        const qint32 id = postPaid ? openPostPaidSession(*old)
                          : member ? openMemberSession(*old, QStringLiteral("ann"))
                                   : openCardSession(*old, 111111);
        if (postPaid) {
            send(*old, msg(in::WorkstationState, {"6"}));
            appclock::advance(60000);
            send(*old, msg(in::WorkstationState, {"6"}) + msg(in::ConnectedTime, {day(60 * kSecond)}) +
                           msg(in::UserBalance, {"0.16"}));
            server->tmrStateUpdade_Timer();
        } else {
            playTo(*old, 0.45);
            send(*old, msg(in::WorkstationState, {"6"}));
            server->tmrStateUpdade_Timer();
            ASSERT_NEAR(credit(), 0.45, 1e-9);
        }

        // The old link says nothing more; pc1 is back on a new one.
        auto back = station(1);
        send(*back, resume(QStringLiteral("6#1#%1#%2#").arg(id).arg(c.kind)) + msg(in::WorkstationState, {"6"}));
        ASSERT_NE(recordOf(*back)->SessionID, id);
        for (int s = 5; s <= 20; s += 5) {
            appclock::advance(5000);
            QByteArray report = msg(in::WorkstationState, {"6"});
            if (postPaid)
                report += msg(in::ConnectedTime, {day((60 + s) * kSecond)}) +
                          msg(in::UserBalance, {s == 20 ? QStringLiteral("0.46") : QStringLiteral("0.3")});
            else
                report += msg(in::RemainingTime, {day(0.45 - s * kSecond)});
            send(*back, report);
            server->tmrStateUpdade_Timer();
        }
        send(*back, msg(in::WorkstationState, {"2"}));  // the customer logs off
        send(*back, msg(in::SessionOpen, {"2", "", "222222", "2"}));
        ASSERT_NE(recordOf(*back)->SessionID, id);

        // The old connection falls silent; the resume takes the session, what
        // was reported meanwhile is booked and the session ended, and then
        // the next customer's session opens.
        fallSilent(*old);
        server->tmrStateUpdade_Timer();
        server->tmrStateUpdade_Timer();
        const auto rec = recordOf(*back);
        ASSERT_TRUE(rec);
        EXPECT_GT(rec->SessionID, id);
        EXPECT_EQ(rec->CurrentCard->ID, 222222);
        EXPECT_TRUE(back->waitForReceived(out::SessionOK));
        EXPECT_FALSE(value(QStringLiteral("SELECT date_end FROM journ_sessions WHERE ID = ?"), id).isNull());
        if (postPaid) {
            EXPECT_FLOAT_EQ(value(QStringLiteral("SELECT income FROM journ_income WHERE session_id = ?"), id).toFloat(),
                            0.46f);
            EXPECT_NEAR(value(QStringLiteral("SELECT time_connected FROM journ_sessions WHERE ID = ?"), id).toDouble(),
                        80 * kSecond, 1e-9);
        } else {
            EXPECT_NEAR(credit(), c.keepCredit ? 0.45 - 20 * kSecond : 0.0, 1e-9);
        }
        // Nothing of the first session is booked on the next customer's card.
        EXPECT_NEAR(cardCredit(222222), 0.5, 1e-9);
        old->close();
        back->close();
        EXPECT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
    }
}

// The cable is pulled twice: the workstation's second connection breaks
// half-open too while its resume waits, and the third resumes. The second
// takes the session once the first falls silent, and its kept reports say
// that it was alive when they came, not when they are handled: the third's
// resume then takes the session once the second has been silent as long,
// and the end its customer reported there is booked. Handled kept reports
// once made the second look alive for 30 s more, the third's resume was
// refused after its own 30 s (told to close) and its customer's last 15 s
// and end were lost, the account never cleared under a keep-credit constant
// of 0.
TEST_F(HeldUpResume, ASecondHalfOpenBreakWhileTheResumeWaitsLosesNothing) {
    conConstRecord.srvCrdKeepCredit = 0;
    addCard({111111, 0.5});
    auto first = station(1);
    const qint32 id = openCardSession(*first, 111111);
    playTo(*first, 0.45);
    send(*first, msg(in::WorkstationState, {"6"}));
    server->tmrStateUpdade_Timer();
    ASSERT_NEAR(cardCredit(111111), 0.45, 1e-9);

    auto second = station(1);
    send(*second, resume(QStringLiteral("6#1#%1#2#").arg(id)) + msg(in::WorkstationState, {"6"}));
    appclock::advance(5000);
    send(*second, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {day(0.45 - 5 * kSecond)}));
    server->tmrStateUpdade_Timer();
    // The second breaks half-open as well.
    appclock::advance(1000);
    auto third = station(1);
    send(*third, resume(QStringLiteral("6#1#%1#2#").arg(id)) + msg(in::WorkstationState, {"6"}));
    for (int s = 10; s <= 20; s += 5) {
        appclock::advance(5000);
        send(*third, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {day(0.45 - s * kSecond)}));
        server->tmrStateUpdade_Timer();
    }
    send(*third, msg(in::ForceCardUpdate, {day(0.45 - 20 * kSecond), day(0.45 - 20 * kSecond)}) +
                     msg(in::WorkstationState, {"2"}));
    // The first falls silent: the second takes the session; then, silent
    // as long, it gives way to the third.
    const auto waiting = [&] {
        return value("SELECT date_end FROM journ_sessions WHERE ID = ?", id).isNull() ||
               (recordOf(*third) && !recordOf(*third)->ResumesAwaitingHolder.isEmpty());
    };
    for (int t = 0; t < 40 && waiting(); ++t) {
        appclock::advance(1000);
        server->tmrStateUpdade_Timer();
        FakeWorkstation::settle(5);
    }
    ASSERT_TRUE(recordOf(*third));
    EXPECT_EQ(third->count(msg(out::SessionClose)), 0);
    EXPECT_EQ(recordOf(*third)->StickySessionID, id);
    EXPECT_FALSE(value("SELECT date_end FROM journ_sessions WHERE ID = ?", id).isNull());
    EXPECT_EQ(value("SELECT ended FROM session_counts WHERE session_id = ?", id).toInt(), 1);
    EXPECT_NEAR(cardCredit(111111), 0.0, 1e-9);
}

namespace {
constexpr double kStartDay = 0.5;
// The amount a post-paid session's workstation shows after `s` seconds.
QString amountAfter(int s) { return QString::number(s * 1.2 / 3600, 'f', 2); }
}  // namespace

// Sessions whose cables are pulled at random moments: the workstation comes
// back at once on a new connection while the old one, half-open, says
// nothing (once or twice), its customer ends before or after the old
// connection falls silent, and the next customer may log on at once. The
// workstation's own count is the truth: every card and member is left what
// its workstation last reported (or nothing under a keep-credit constant of
// 0), every post-paid session is booked the amount and connected time its
// workstation last reported, every session is ended, and the next
// customer's session opens on an account the first never touched. The
// draws are fixed, so that a failure names a case that can be run again;
// the program's clock moves a second a step, the workstation reporting
// and the program's pass every five.
TEST_F(HeldUpResume, RandomSessionsBrokenHalfOpenAreLeftWhatTheirWorkstationCounted) {
    lngWorkstationCount = 40;
    std::mt19937 draw(20261216);
    const auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(draw); };
    for (int n = 1; n <= 30; ++n) {
        const int kind = between(0, 2);  // card, member, post-paid
        const bool keepCredit = between(0, 1) == 1;
        const int breaks = between(1, 2);
        const int firstBreak = between(3, 40);
        const int end = firstBreak + between(1, 60);
        // A second break while the session runs: the workstation resumes it.
        const int secondBreak = between(firstBreak + 1, end);
        const bool nextCustomer = between(0, 1) == 1;
        SCOPED_TRACE(QStringLiteral("case %1: kind %2, keep-credit %3, breaks at %4%5, end at %6%7")
                         .arg(n)
                         .arg(kind)
                         .arg(keepCredit)
                         .arg(firstBreak)
                         .arg(breaks == 2 ? QStringLiteral(" and %1").arg(secondBreak) : QString())
                         .arg(end)
                         .arg(nextCustomer ? QStringLiteral(", next customer") : QString())
                         .toStdString());
        conConstRecord.srvCrdKeepCredit = conConstRecord.srvCliKeepCredit = keepCredit ? 1 : 0;
        const qint32 card = 300000 + n, nextCard = 400000 + n;
        const QString login = QStringLiteral("m%1").arg(n);
        addCard({card, kStartDay});
        addCard({nextCard, kStartDay});
        addMember({login, QStringLiteral("pw"), kStartDay});
        const QString kindCode = kind == 0 ? QStringLiteral("2") : kind == 1 ? QStringLiteral("4") : QStringLiteral("1");

        std::vector<std::unique_ptr<FakeWorkstation>> links;
        links.push_back(station(n));
        const qint32 id = kind == 0   ? openCardSession(*links.back(), card)
                          : kind == 1 ? openMemberSession(*links.back(), login)
                                      : openPostPaidSession(*links.back());
        ASSERT_GT(id, 0);
        const int last = std::max({end, firstBreak, breaks == 2 ? secondBreak : 0}) + 70;
        for (int t = 1; t <= last; ++t) {
            appclock::advance(1000);
            if (t == firstBreak || (breaks == 2 && t == secondBreak)) {
                links.push_back(station(n));
                send(*links.back(),
                     QByteArray(in::SessionResume) +
                         QStringLiteral("6#1#%1#%2#").arg(id).arg(kindCode).toLatin1() + E);
            }
            FakeWorkstation& now = *links.back();
            if (t < end && t % 5 == 0) {
                QByteArray report = msg(in::WorkstationState, {"6"});
                report += kind == 2 ? msg(in::ConnectedTime, {day(t * kSecond)}) + msg(in::UserBalance, {amountAfter(t)})
                                        : msg(in::RemainingTime, {day(kStartDay - t * kSecond)});
                send(now, report);
            } else if (t == end) {
                QByteArray report = kind == 2 ? msg(in::ConnectedTime, {day(t * kSecond)}) +
                                                    msg(in::UserBalance, {amountAfter(t)})
                                              : msg(in::ForceCardUpdate,
                                                    {day(kStartDay - t * kSecond), day(kStartDay - t * kSecond)});
                send(now, report + msg(in::WorkstationState, {"2"}));
                if (nextCustomer) send(now, msg(in::SessionOpen, {"2", "", QString::number(nextCard), "2"}));
            } else if (t > end && t % 5 == 0) {
                send(now, msg(in::WorkstationState, {nextCustomer ? "6" : "2"}));
            }
            if (t % 5 == 0 || t == end) server->tmrStateUpdade_Timer();
        }

        EXPECT_FALSE(value(QStringLiteral("SELECT date_end FROM journ_sessions WHERE ID = ?"), id).isNull());
        if (kind == 2) {
            EXPECT_NEAR(value(QStringLiteral("SELECT income FROM journ_income WHERE session_id = ?"), id).toDouble(),
                        amountAfter(end).toDouble(), 1e-6);
            EXPECT_NEAR(value(QStringLiteral("SELECT time_connected FROM journ_sessions WHERE ID = ?"), id).toDouble(),
                        end * kSecond, 1e-9);
        } else {
            const double left = kind == 0 ? cardCredit(card) : memberCredit(login);
            EXPECT_NEAR(left, keepCredit ? kStartDay - end * kSecond : 0.0, 1e-9);
        }
        const auto rec = recordOf(*links.back());
        ASSERT_TRUE(rec);
        if (nextCustomer) {
            EXPECT_GT(rec->SessionID, id);
            EXPECT_TRUE(rec->CurrentCard && rec->CurrentCard->ID == nextCard);
        }
        EXPECT_NEAR(cardCredit(nextCard), kStartDay, 1e-9);
        for (auto& link : links) link->close();
        EXPECT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
    }
}

// A copy on another address names pc1, its computer and adapter, and sends
// its running resume first, with a count far below the customer's; pc1 itself,
// back from its own address, half a second later, with 20 s of play. Then the
// wait is cut short before the old connection falls silent: the program
// stops in order, or is killed and started again. The session goes to pc1's
// own address: the copy is refused (told to close, where it is still
// there), and the card holds what pc1 counted. Before, the wait cut short
// decided the copy first: it took the session and its count, and pc1 was
// refused.
TEST_F(HeldUpResume, ACopyOnAnotherAddressTakesNoSessionWhenTheWaitIsCutShort) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the program is killed" : "the program stops");
        dbMain.run(QStringLiteral("DELETE FROM cards"));
        addCard({111111, 0.5});
        auto old = station(1);
        const qint32 id = openCardSession(*old, 111111);
        playTo(*old, 0.45);
        send(*old, msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();
        const QByteArray running = resume(QStringLiteral("6#1#%1#2#").arg(id));

        auto copy = connectFrom("127.0.0.9");
        ASSERT_TRUE(copy);
        send(*copy, msg(in::WorkstationName, {"PC-1"}) + msg(in::ComputerName, {"pc1", "user", "0", "020000000001"}) +
                        running + msg(in::RemainingTime, {day(0.30)}) + msg(in::WorkstationState, {"6"}));
        appclock::advance(500);
        auto own = station(1);
        send(*own, running + msg(in::WorkstationState, {"6"}));
        appclock::advance(20000);
        send(*own, msg(in::RemainingTime, {day(0.45 - 20 * kSecond)}) + msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();  // a pass stores what is kept
        if (killed) {
            killAndRestart();
        } else {
            stopInOrder();
            EXPECT_TRUE(copy->waitForReceived(msg(out::SessionClose))) << "the copy is not told to close";
        }
        EXPECT_NEAR(cardCredit(111111), 0.45 - 20 * kSecond, 1e-9)
            << (0.45 - cardCredit(111111)) / kSecond << " s taken off where pc1 counted 20";
        old.reset();
        copy.reset();
        own.reset();
        killAndRestart();  // a fresh listener for the next row
    }
}
