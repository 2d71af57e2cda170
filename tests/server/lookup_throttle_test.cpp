// Card numbers and member logins cannot be walked: after ten failed look-ups
// in a minute from one address, each further answer to that address waits a
// second longer per failure, at most ten, whatever its outcome; the answer
// waits alone with what must follow it, and the server goes on serving that
// connection and everyone else meanwhile. The tests move the program's
// clock: nothing here waits for the time it checks.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "server/known_workstations.h"
#include "server/link_send.h"
#include "server/lookup_throttle.h"

using namespace protocol;

class LookupThrottle : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        appclock::freezeMonotonic(1000000);
    }
    // Moves the clock on and lets out what is due by then.
    static void advance(qint64 ms) {
        appclock::advance(ms);
        linkoutput::releaseDue();
        FakeWorkstation::settle(50);
    }
    static QByteArray heartbeat() { return encode(out::ServerHeartBeat); }
};

TEST_F(LookupThrottle, FailedLookUpsFromOneAddressAreSlowedAndAnswersKeepTheirOrder) {
    addCard({123456, 0.5});
    addMember({"ann", "pw", 0.5});
    auto w = station(1);

    // A customer who mistypes is answered at once: ten failures a minute,
    // card requests, balance enquiries and member passwords alike.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        QByteArray ask;
        QByteArray refused = refusal(1);
        if (i % 3 == 0) {
            ask = msg(in::SessionOpen, {"2", "", QString::number(200000 + i), "2"});
        } else if (i % 3 == 1) {
            ask = msg(in::SessionType, {"2"}) + msg(in::CheckCardBalance, {QString::number(200000 + i)});
        } else {
            ask = msg(in::SessionOpen, {"4", "wrong", "ann", "2"});
            refused = refusal(5);
        }
        send(*w, ask);
        EXPECT_TRUE(w->received().startsWith(refused)) << w->received().constData();
    }

    // The eleventh waits a second; the date asked after it does not wait.
    send(*w, msg(in::SessionOpen, {"2", "", "300000", "2"}));
    EXPECT_TRUE(w->received().contains(out::ServerDate));
    EXPECT_FALSE(w->received().contains(out::SessionNOK));
    advance(999);
    EXPECT_FALSE(w->received().contains(out::SessionNOK));
    advance(1);
    EXPECT_TRUE(w->waitForReceived(refusal(1)));

    // A right number waits as a wrong one would (two seconds: eleven
    // failures), with the session's identifier behind its acceptance; the
    // session itself is open at once.
    send(*w, msg(in::SessionOpen, {"2", "", "123456", "2"}));
    EXPECT_GT(record(1)->SessionID, 0);
    EXPECT_GT(linkoutput::held(record(1)->Cnx.data()), 0);
    advance(1999);
    EXPECT_FALSE(w->received().contains(out::SessionOK));
    advance(1);
    ASSERT_TRUE(w->waitForReceived(out::SessionID));
    EXPECT_LT(w->received().indexOf(out::SessionOK), w->received().indexOf(out::SessionID));

    // A minute after the failures, answers come at once again.
    appclock::advance(lookupthrottle::kWindowMs);
    send(*w, msg(in::SessionOpen, {"4", "wrong", "ann", "2"}));
    EXPECT_TRUE(w->received().contains(refusal(5)));
}

// Thirty failed balance enquiries from one connection, then a session asked
// for with a good card from another connection of the same address: its
// answer leaves within the bound of its own request, not behind the delays
// of the enquiries, and both connections get their heartbeats, texts and
// dates meanwhile. The enquiries' answers keep their order.
TEST_F(LookupThrottle, AnAnswerWaitsAtMostTheBoundAndNothingElseWaitsBehindIt) {
    addCard({123456, 0.5});
    auto prober = station(1);
    auto customer = station(2);
    QByteArray enquiries = msg(in::SessionType, {"2"});
    for (int i = 0; i < 30; ++i) enquiries += msg(in::CheckCardBalance, {QString::number(200000 + i)});
    send(*prober, enquiries);
    EXPECT_EQ(prober->count(out::SessionNOK), 10);

    send(*customer, msg(in::SessionOpen, {"2", "", "123456", "2"}));
    EXPECT_GT(record(2)->SessionID, 0);
    EXPECT_FALSE(customer->received().contains(out::SessionOK));
    for (auto* w : {prober.get(), customer.get()}) {
        w->clearReceived();
        server->tmrStateUpdade_Timer();
        modFunctions::subWorkstationChat(*record(w == prober.get() ? 1 : 2), QStringLiteral("hello"));
        EXPECT_TRUE(w->waitForReceived(heartbeat()));
        EXPECT_TRUE(w->waitForReceived(QByteArray(out::ChatMessage) + "hello" + E));
    }
    // What concerns the session follows its answer.
    modGlobalFunctions::funSendData(record(2)->Cnx.data(), encode(out::PauseWksn), true);

    advance(lookupthrottle::kMaxDelayMs - 1);
    EXPECT_FALSE(customer->received().contains(out::SessionOK));
    EXPECT_FALSE(customer->received().contains(out::PauseWksn));
    advance(1);
    ASSERT_TRUE(customer->waitForReceived(out::PauseWksn));
    const QByteArray got = customer->received();
    EXPECT_LT(got.indexOf(out::SessionOK), got.indexOf(out::SessionID));
    EXPECT_LT(got.indexOf(out::SessionID), got.indexOf(out::PauseWksn));
    // Every enquiry was answered within the bound of its own, in order.
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return prober->count(out::SessionNOK) == 20; }));
    EXPECT_EQ(linkoutput::held(record(1)->Cnx.data()), 0);

    // A card in use elsewhere is told as late as any other answer: sooner,
    // it would tell the card from those that do not exist.
    send(*prober, msg(in::SessionOpen, {"2", "", "123456", "2"}));
    EXPECT_FALSE(prober->received().contains(out::SessionNOK));
    advance(lookupthrottle::kMaxDelayMs);
    EXPECT_TRUE(prober->waitForReceived(refusal(4)));
}

// The delay grows a second with each failure beyond ten in the window, up to
// its limit, from each look-up's own instant; it depends on the failures
// before the look-up only, so a right answer waits as a wrong one would.
TEST(LookupThrottleDelays, GrowASecondAFailureUpToTheLimitSideBySide) {
    appclock::freezeMonotonic(1000000);
    lookupthrottle::reset();
    const QHostAddress peer(QStringLiteral("192.0.2.7")), another(QStringLiteral("192.0.2.8"));
    for (int i = 0; i < lookupthrottle::kFreeFailures; ++i) EXPECT_EQ(lookupthrottle::answerNotBefore(peer, true), 0);
    EXPECT_EQ(lookupthrottle::answerNotBefore(another, true), 0);
    EXPECT_EQ(lookupthrottle::answerNotBefore(another, false), 0);
    for (int over = 1; over <= 14; ++over) {
        const qint64 now = linkoutput::steadyNowMs();
        const qint64 wait = std::min<qint64>(over * lookupthrottle::kStepMs, lookupthrottle::kMaxDelayMs);
        EXPECT_EQ(lookupthrottle::answerNotBefore(peer, over % 2 == 0), now + wait) << over;
        if (over % 2) lookupthrottle::answerNotBefore(peer, true);  // the failure the right one did not bring
        appclock::advance(100);
    }
    appclock::advance(lookupthrottle::kWindowMs);
    EXPECT_EQ(lookupthrottle::answerNotBefore(peer, false), 0);
    lookupthrottle::reset();
    appclock::reset();
}
