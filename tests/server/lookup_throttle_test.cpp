// Card numbers and member logins cannot be walked: after ten failed look-ups
// in a minute from one address, each further answer to that address waits a
// second longer, in order, while the server goes on serving everyone else.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "server/link_send.h"
#include "server/lookup_throttle.h"

#include <QElapsedTimer>

using namespace protocol;
using LookupThrottle = SessionTest;

TEST_F(LookupThrottle, FailedLookUpsFromOneAddressAreSlowedAndAnswersKeepTheirOrder) {
    appclock::freezeMonotonic(1000000);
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

    // The eleventh waits a second; the message after it waits behind it.
    w->clearReceived();
    QElapsedTimer clock;
    clock.start();
    w->sendRaw(msg(in::SessionOpen, {"2", "", "300000", "2"}) + msg(in::ServerDate));
    // Meanwhile nothing blocks: another workstation is served at once.
    auto other = station(2);
    send(*other, msg(in::ServerDate));
    EXPECT_TRUE(other->received().contains(out::ServerDate));
    EXPECT_FALSE(w->received().contains(out::SessionNOK));
    ASSERT_TRUE(w->waitForReceived(out::ServerDate, 5000));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_TRUE(w->received().startsWith(refusal(1)));

    // A right number waits too (a second for each failure beyond ten), with
    // the session's identifier behind its acceptance; the session itself is
    // open at once.
    w->clearReceived();
    clock.restart();
    w->sendRaw(msg(in::SessionOpen, {"2", "", "123456", "2"}));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return record(1)->SessionID > 0; }));
    EXPECT_GT(linkoutput::held(record(1)->Cnx.data()), 0);
    ASSERT_TRUE(w->waitForReceived(out::SessionID, 5000));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(w->received().indexOf(out::SessionOK), w->received().indexOf(out::SessionID));

    // A minute after the failures, answers come at once again.
    appclock::advance(lookupthrottle::kWindowMs + 1000);
    send(*w, msg(in::SessionOpen, {"4", "wrong", "ann", "2"}));
    EXPECT_TRUE(w->received().contains(refusal(5)));
}

// The delay grows a second with each failure beyond ten in the window, up to
// its limit, and the delayed answers to one address leave one after the
// other, not side by side.
TEST(LookupThrottleDelays, GrowASecondAFailureUpToTheLimitOneAfterTheOther) {
    appclock::freezeMonotonic(1000000);
    lookupthrottle::reset();
    const QHostAddress peer(QStringLiteral("192.0.2.7")), another(QStringLiteral("192.0.2.8"));
    for (int i = 0; i < lookupthrottle::kFreeFailures; ++i) EXPECT_EQ(lookupthrottle::answerNotBefore(peer, true), 0);
    EXPECT_EQ(lookupthrottle::answerNotBefore(another, true), 0);
    EXPECT_EQ(lookupthrottle::answerNotBefore(another, false), 0);
    const qint64 start = linkoutput::steadyNowMs();
    qint64 previous = start;
    for (int over = 1; over <= 14; ++over) {
        const qint64 notBefore = lookupthrottle::answerNotBefore(peer, true);
        const qint64 wait = notBefore - previous;
        EXPECT_NEAR(wait, std::min<qint64>(over * lookupthrottle::kStepMs, lookupthrottle::kMaxDelayMs), 50) << over;
        previous = notBefore;
    }
    // A right answer in the meantime waits too.
    EXPECT_GT(lookupthrottle::answerNotBefore(peer, false), previous);
    appclock::advance(lookupthrottle::kWindowMs);
    EXPECT_EQ(lookupthrottle::answerNotBefore(peer, false), 0);
    lookupthrottle::reset();
    appclock::reset();
}
