// Card numbers and member passwords cannot be walked: past ten failed
// look-ups in a minute from one address, its answers leave one after
// another, each after the delay the failures before it set, whatever its
// outcome, however many are sent at once and on however many connections;
// the slowed addresses together get sixty answers a minute, and an address
// that has not failed is answered at once whatever the others do. The
// server goes on serving every connection meanwhile, the operator is told,
// and what waits is bounded. The tests move the program's clock: nothing
// here waits for the time it checks.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/statusbar.h"
#include "server/known_workstations.h"
#include "server/link_send.h"
#include "server/lookup_throttle.h"

#include <QRegularExpression>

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
        lookupthrottle::releaseDue();
        linkoutput::releaseDue();
        FakeWorkstation::settle(20);
    }
    // Moves the clock on a second at a time, as the throttle's timer would.
    static void pass(qint64 seconds) {
        for (qint64 i = 0; i < seconds; ++i) {
            appclock::advance(1000);
            lookupthrottle::releaseDue();
        }
        FakeWorkstation::settle(50);
    }
    static QByteArray heartbeat() { return encode(out::ServerHeartBeat); }
    // `n` balance enquiries for cards that do not exist, in one write.
    static QByteArray guesses(int n, int first = 200000) {
        QByteArray bytes = msg(in::SessionType, {"2"});
        for (int i = 0; i < n; ++i) bytes += msg(in::CheckCardBalance, {QString::number(first + i)});
        return bytes;
    }
    // What the answers received so far add up to, once they stop coming.
    static int answersOf(FakeWorkstation& w) {
        int seen = -1;
        while (seen != w.count(out::SessionNOK) + w.count(out::SessionOK)) {
            seen = w.count(out::SessionNOK) + w.count(out::SessionOK);
            FakeWorkstation::settle(30);
        }
        return seen;
    }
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

    // The eleventh waits; the date asked after it does not.
    send(*w, msg(in::SessionOpen, {"2", "", "300000", "2"}) + msg(in::ServerDate));
    EXPECT_TRUE(w->received().contains(out::ServerDate));
    EXPECT_FALSE(w->received().contains(out::SessionNOK));
    advance(lookupthrottle::kMinDelayMs - 1);
    EXPECT_FALSE(w->received().contains(out::SessionNOK));
    advance(1);
    EXPECT_TRUE(w->waitForReceived(refusal(1)));

    // A right number waits as a wrong one would, with the session's
    // identifier behind its acceptance; the session itself is open at once.
    send(*w, msg(in::SessionOpen, {"2", "", "123456", "2"}));
    EXPECT_GT(record(1)->SessionID, 0);
    EXPECT_GT(linkoutput::held(record(1)->Cnx.data()), 0);
    advance(lookupthrottle::kMinDelayMs - 1);
    EXPECT_FALSE(w->received().contains(out::SessionOK));
    advance(1);
    ASSERT_TRUE(w->waitForReceived(out::SessionID));
    EXPECT_LT(w->received().indexOf(out::SessionOK), w->received().indexOf(out::SessionID));

    // A minute later the address is still slowed; after ten quiet minutes
    // it is answered at once again.
    advance(lookupthrottle::kWindowMs);
    send(*w, msg(in::SessionOpen, {"4", "wrong", "ann", "2"}));
    EXPECT_FALSE(w->received().contains(refusal(5)));
    advance(lookupthrottle::kMinDelayMs);
    EXPECT_TRUE(w->waitForReceived(refusal(5)));
    advance(lookupthrottle::kQuietMs);
    send(*w, msg(in::SessionOpen, {"4", "wrong", "ann", "2"}));
    EXPECT_TRUE(w->received().contains(refusal(5)));
}

// A peer that sends its guesses without waiting gains nothing: they are
// answered at the pace of one that waits, a right card among them included
// (after as long as the wrong ones), and the connection gets its heartbeats
// and dates meanwhile.
TEST_F(LookupThrottle, GuessesSentAtOnceAreAnsweredAtThePaceOfAPeerThatWaits) {
    addCard({200015, 0.5});
    auto w = station(1);
    send(*w, guesses(60));
    EXPECT_EQ(w->count(out::SessionNOK), lookupthrottle::kFreeFailures);

    w->clearReceived();
    pass(30);
    server->tmrStateUpdade_Timer();
    sendAndWait(*w, msg(in::ServerDate));
    EXPECT_TRUE(w->waitForReceived(heartbeat()));
    EXPECT_TRUE(w->received().contains(out::ServerDate));
    pass(30);
    const int firstMinute = lookupthrottle::kFreeFailures + answersOf(*w);
    EXPECT_LE(firstMinute, 20);
    EXPECT_GE(firstMinute, 15);
    // The right card's answer comes in its place among the refusals.
    const QByteArray got = w->received();
    const int accepted = got.indexOf(out::SessionOK);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(QByteArrayView(got).first(accepted).count(out::SessionNOK), 15 - lookupthrottle::kFreeFailures);

    w->clearReceived();
    pass(60);
    const int secondMinute = answersOf(*w);
    EXPECT_LE(secondMinute, 12);
    EXPECT_GE(secondMinute, 10);
    EXPECT_TRUE(record(1));  // still connected: its answers waiting are few
}

// Thirty failed balance enquiries from one connection, then a session asked
// for with a good card from another connection of the same address: the
// connections take turns, so its answer does not wait behind the
// enquiries', and both get their heartbeats and texts meanwhile. What
// concerns the session follows its answer.
TEST_F(LookupThrottle, ConnectionsOfAnAddressTakeTurnsAndNothingElseWaits) {
    addCard({123456, 0.5});
    auto prober = station(1);
    auto customer = station(2);
    send(*prober, guesses(30));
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
    modGlobalFunctions::funSendData(record(2)->Cnx.data(), encode(out::PauseWksn), true);

    // One answer of the prober's, then the customer's.
    for (int s = 0; s < 2 * lookupthrottle::kMaxDelayMs / 1000 && !customer->received().contains(out::SessionOK); ++s)
        pass(1);
    ASSERT_TRUE(customer->waitForReceived(out::PauseWksn));
    const QByteArray got = customer->received();
    EXPECT_LT(got.indexOf(out::SessionOK), got.indexOf(out::SessionID));
    EXPECT_LT(got.indexOf(out::SessionID), got.indexOf(out::PauseWksn));
    EXPECT_EQ(prober->count(out::SessionNOK), 1);

    // A card in use elsewhere is told as late as any other answer: sooner,
    // it would tell the card from those that do not exist.
    const int before = prober->count(out::SessionNOK);
    prober->send(in::SessionOpen, {"2", "", "123456", "2"});
    FakeWorkstation::settle(50);
    EXPECT_EQ(prober->count(refusal(4)), 0);
    pass(30 * lookupthrottle::kMaxDelayMs / 1000);
    EXPECT_TRUE(prober->waitForReceived(refusal(4)));
    EXPECT_EQ(prober->count(out::SessionNOK), 20 + 1);
    EXPECT_GE(before, 1);
}

// Twenty addresses sending thirty guesses each in one write: their free
// failures are answered at once, then sixty a minute for them all. Meanwhile
// an address that has not failed is answered at once, and one that passes
// its free failures during the attack waits its turn among the failing
// addresses, not behind all they have waiting. The operator sees a notice,
// and the log one line a minute naming the addresses that failed most.
TEST_F(LookupThrottle, TheCafeAsAWholeIsBoundedAndAnHonestAddressIsNot) {
    addCard({123456, 0.5});
    std::vector<std::unique_ptr<FakeWorkstation>> flood;
    for (int i = 0; i < 20; ++i) {
        flood.push_back(connectFrom(QStringLiteral("127.0.2.%1").arg(i + 1).toLatin1().constData()));
        ASSERT_TRUE(flood.back());
        flood.back()->sendRaw(guesses(30 + i));
    }
    const auto answered = [&] {
        int all = 0;
        for (auto& w : flood) all += w->count(out::SessionNOK);
        return all;
    };
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return answered() == 200; }));
    EXPECT_TRUE(colStatusBarMessages.item(QStringLiteral("LOOKUP_GUESSES")));

    pass(30);
    auto honest = connectFrom("127.0.3.1");
    ASSERT_TRUE(honest);
    sendAndWait(*honest, msg(in::SessionOpen, {"2", "", "123456", "2"}));
    EXPECT_TRUE(honest->received().contains(out::SessionOK));

    auto mistyper = connectFrom("127.0.3.2");
    ASSERT_TRUE(mistyper);
    sendAndWait(*mistyper, guesses(lookupthrottle::kFreeFailures + 1));
    EXPECT_EQ(mistyper->count(out::SessionNOK), lookupthrottle::kFreeFailures);
    pass(30);
    // Its own delay, then its turn among twenty-one.
    EXPECT_EQ(mistyper->count(out::SessionNOK), lookupthrottle::kFreeFailures + 1);

    FakeWorkstation::settle(50);
    const int inAMinute = answered() - 200;
    EXPECT_LE(inAMinute, 60 + 1);
    EXPECT_GE(inAMinute, 50);

    // One line a minute at most, the program's own, naming who failed most.
    for (int minute = 0; minute < 3; ++minute) {
        for (int s = 0; s < 6; ++s) {
            sendAndWait(*mistyper, guesses(2, 500000 + 100 * minute + 10 * s));
            pass(10);
        }
    }
    const QStringList lines = env.logText().split(QLatin1Char('\n')).filter(QStringLiteral("look-ups failed lately"));
    EXPECT_GE(lines.size(), 3);
    EXPECT_LE(lines.size(), 5);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains(QStringLiteral("most by 127.0.2.20 (49), 127.0.2.19 (48)"))) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("by other addresses")));
    EXPECT_TRUE(lines.last().contains(QStringLiteral("most by 127.0.3.2 (")));

    // Quiet for ten minutes, the notice goes.
    for (auto& w : flood) w->close();
    FakeWorkstation::settle(100);
    pass(lookupthrottle::kQuietMs / 1000 + 300);
    EXPECT_FALSE(colStatusBarMessages.item(QStringLiteral("LOOKUP_GUESSES")));
}

// A peer that does not wait for its answers cannot make the server hold
// them without bound: past the bound its connection is closed, while a
// workstation of the same address that waits for its answer is served.
TEST_F(LookupThrottle, WhatWaitsIsBoundedPerConnectionAndPerAddress) {
    addCard({123456, 0.5});
    auto customer = station(1);
    auto flooder = station(2);
    send(*customer, guesses(lookupthrottle::kFreeFailures + 1, 300000));
    flooder->sendRaw(guesses(5000));
    ASSERT_TRUE(flooder->waitForDisconnected(20000));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("of look-up answers waiting; connection closed"))) << env.logText().toStdString();
    pass(lookupthrottle::kMaxDelayMs / 1000);
    EXPECT_EQ(customer->count(out::SessionNOK), lookupthrottle::kFreeFailures + 1);

    // Many connections of one address: those that do not wait are closed
    // once the address holds its bound, the one that waits is not.
    std::vector<std::unique_ptr<FakeWorkstation>> many;
    for (int i = 0; i < 8; ++i) {
        many.push_back(station(10 + i));
        many.back()->sendRaw(guesses(600, 400000 + 1000 * i));
    }
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] {
        return std::any_of(many.begin(), many.end(), [](auto& w) { return !w->isConnected(); });
    }, 20000));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("look-up answers waiting past the")));
    customer->clearReceived();
    sendAndWait(*customer, msg(in::CheckCardBalance, {"123456"}));
    pass(8 * lookupthrottle::kMaxDelayMs / 1000);
    EXPECT_TRUE(customer->waitForReceived(out::SessionOK));
    EXPECT_TRUE(customer->isConnected());
}

// However many addresses failed, the table holds a bounded number, and an
// address that keeps failing stays slowed among them.
TEST_F(LookupThrottle, TheTableOfAddressesIsBounded) {
    auto prober = station(1);
    send(*prober, guesses(lookupthrottle::kFreeFailures + 1));
    pass(lookupthrottle::kMinDelayMs / 1000);
    ASSERT_TRUE(prober->waitForReceived(refusal(1)));
    for (int i = 0; i < lookupthrottle::kMaxAddresses + 50; ++i) {
        auto peer = connectFrom(QStringLiteral("127.1.%1.%2").arg(i / 200).arg(i % 200 + 1).toLatin1().constData());
        ASSERT_TRUE(peer) << i;
        sendAndWait(*peer, guesses(1, 300000 + i));
        if (i % 100 == 0) sendAndWait(*prober, guesses(1, 400000 + i));
        peer->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return colWorkstations.count() == 1; }));
    }
    EXPECT_LE(lookupthrottle::addressesCounted(), lookupthrottle::kMaxAddresses);
    // Still slowed: its next answer waits.
    pass(10 * lookupthrottle::kMaxDelayMs / 1000);
    send(*prober, guesses(1, 500000));
    EXPECT_FALSE(prober->received().contains(out::SessionNOK));
}

// A peer's session requests and balance enquiries draw on one address's
// failures, whatever form the socket gives its address in (a listener on
// every adapter gives an IPv4 peer's as IPv6): otherwise each kind of
// look-up had its own free failures and its own pace, twice the rate. The
// record's address stands for the one the accept gave.
TEST_F(LookupThrottle, SessionRequestsAndBalanceEnquiriesCountAsOneAddress) {
    auto w = station(1);
    record(1)->PeerAddress = QStringLiteral("10.9.0.1");
    for (int i = 0; i < lookupthrottle::kFreeFailures; ++i) {
        send(*w, msg(in::SessionOpen, {"2", "", QString::number(300000 + i), "2"}));
        ASSERT_TRUE(w->received().contains(refusal(1))) << i;
    }
    send(*w, guesses(1));
    EXPECT_FALSE(w->received().contains(out::SessionNOK));
    advance(lookupthrottle::kMinDelayMs);
    EXPECT_TRUE(w->waitForReceived(refusal(1)));
}

// A peer with more addresses than the table holds gains no fresh free
// failures by coming back once its earlier addresses were pushed out: an
// address that still counts failures is never forgotten, and newcomers that
// find no room share one pace. The record's address stands for the
// connection's, so one connection plays every address.
TEST_F(LookupThrottle, AddressesPastTheTableGetNoFreshFreeFailures) {
    auto prober = station(1);
    // Guesses from addresses `from` to `to` (exclusive), `each` from each;
    // returns how many were answered at once.
    int next = 100000;
    const auto round = [&](int from, int to, int each) {
        int atOnce = 0;
        for (int i = from; i < to; ++i) {
            record(1)->PeerAddress = QStringLiteral("10.9.%1.%2").arg(i / 200).arg(i % 200 + 1);
            send(*prober, guesses(each, next));
            next += each;
            atOnce += prober->count(out::SessionNOK);
        }
        return atOnce;
    };
    const int table = lookupthrottle::kMaxAddresses;
    EXPECT_EQ(round(0, table, lookupthrottle::kFreeFailures), table * lookupthrottle::kFreeFailures);
    // A hundred more addresses, then the first hundred again, all within the
    // minute: only the free failures of the addresses not counted apart.
    EXPECT_LE(round(table, table + 100, 1), lookupthrottle::kFreeFailures);
    EXPECT_EQ(round(0, 100, 1), 0);
    EXPECT_LE(lookupthrottle::addressesCounted(), table);

    // Once the failures counted have gone quiet, an address that has not
    // failed is counted apart again, and answered at once.
    pass(lookupthrottle::kQuietMs / 1000 + lookupthrottle::kWindowMs / 1000);
    EXPECT_TRUE(record(1));
    record(1)->PeerAddress = QStringLiteral("10.8.0.1");
    send(*prober, guesses(1, next));
    EXPECT_EQ(prober->count(out::SessionNOK), 1);
}

// The pace of one address, as a workstation that waits for each answer gets
// it: at most twenty failed answers in the first minute, twelve a minute
// after, the delay set by the failures before an answer only.
TEST(LookupThrottlePace, AtMostTwentyTheFirstMinuteAndTwelveAMinuteAfter) {
    for (const bool rightOnes : {false, true}) {
        SCOPED_TRACE(rightOnes);
        lookupthrottle::Pace pace;
        qint64 now = 0;
        std::vector<int> perMinute(5);
        for (int answer = 0; now < 5 * lookupthrottle::kWindowMs; ++answer) {
            now += pace.delay(now);
            if (now >= 5 * lookupthrottle::kWindowMs) break;
            // Every third a right one when asked: it changes what comes
            // after it (fewer failures), never its own delay.
            const bool failed = !(rightOnes && answer % 3 == 2);
            if (failed) ++perMinute[static_cast<size_t>(now / lookupthrottle::kWindowMs)];
            pace.answered(now, failed);
        }
        EXPECT_LE(perMinute[0], 20);
        EXPECT_GE(perMinute[0], 15);
        for (size_t m = 1; m < perMinute.size(); ++m) EXPECT_LE(perMinute[m], 12) << m;
        EXPECT_TRUE(pace.slowed(now));
        EXPECT_FALSE(pace.slowed(now + lookupthrottle::kQuietMs));
        EXPECT_EQ(pace.delay(now + lookupthrottle::kQuietMs), 0);
    }
}
