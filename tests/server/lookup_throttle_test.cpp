// Card numbers and member passwords cannot be walked: past ten failed
// look-ups in a minute from one address, its look-ups are made one after
// another, each after the delay the failures before it set, however many are
// sent at once and on however many connections; the café as a whole fails
// sixty a minute once its first sixty are spent; and a look-up that waits is
// not made before its turn, so that nothing the peer sees meanwhile depends
// on what it would find. An honest café's workstations are answered at once
// whatever the attack, the operator is told, and what waits is bounded in
// look-ups. The tests move the program's clock: nothing here waits for the
// time it checks.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "server/known_workstations.h"
#include "server/link_dispatch.h"
#include "server/link_send.h"
#include "server/lookup_throttle.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <new>

using namespace protocol;

class LookupThrottle : public SessionTest {
protected:
    static constexpr qint64 kStart = 1000000;
    void SetUp() override {
        SessionTest::SetUp();
        appclock::freezeMonotonic(kStart);
        lngWorkstationCount = 150;
    }
    // Moves the clock on a second at a time, as the throttle's timer would.
    static void pass(qint64 seconds) {
        for (qint64 i = 0; i < seconds; ++i) {
            appclock::advance(1000);
            lookupthrottle::releaseDue();
        }
    }
    // Moves the clock on a second at a time until the condition holds, at
    // most `seconds`; returns the seconds it took, or -1.
    static int passUntil(const std::function<bool()>& done, int seconds) {
        for (int s = 0; s <= seconds; ++s) {
            if (FakeWorkstation::waitUntil(done, s == seconds ? 300 : 40)) return s;
            appclock::advance(1000);
            lookupthrottle::releaseDue();
        }
        return -1;
    }
    static QByteArray heartbeat() { return encode(out::ServerHeartBeat); }
    // `n` balance enquiries for cards that do not exist, in one write.
    static QByteArray guesses(int n, int first = 200000) {
        QByteArray bytes = msg(in::SessionType, {"2"});
        for (int i = 0; i < n; ++i) bytes += msg(in::CheckCardBalance, {QString::number(first + i)});
        return bytes;
    }
    static int answers(const FakeWorkstation& w) { return w.count(out::SessionNOK) + w.count(out::SessionOK); }
    // The answers the connection has received once every look-up the
    // server has made of the `sent` ones reached it (the rest wait).
    static int answersOf(FakeWorkstation& w, int sent) {
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return answers(w) == sent - lookupthrottle::waiting(); }))
            << answers(w) << " of " << sent << " with " << lookupthrottle::waiting() << " waiting";
        return answers(w);
    }
    std::unique_ptr<FakeWorkstation> from(const QString& address) {
        auto w = connectFrom(address.toLatin1().constData());
        EXPECT_TRUE(w) << address.toStdString();
        return w;
    }
    static std::shared_ptr<clsStatusBarMessage> notice() {
        return colStatusBarMessages.item(QStringLiteral("LOOKUP_GUESSES"));
    }
};

TEST_F(LookupThrottle, FailedLookUpsFromOneAddressAreSlowedAndAnswersKeepTheirOrder) {
    addCard({123456, 0.5});
    addMember({"ann", "pw", 0.5});
    auto w = station(1);
    const auto own = recordOf(*w);
    ASSERT_TRUE(own);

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
    pass(lookupthrottle::kMinDelayMs / 1000 - 1);
    EXPECT_FALSE(w->received().contains(out::SessionNOK));
    pass(1);
    EXPECT_TRUE(w->waitForReceived(refusal(1)));

    // A right number waits as a wrong one would, and is not looked up before
    // its turn: meanwhile no session is open on it, and another workstation
    // finds the card free (sooner, that would tell the card from the
    // numbers that are none). At its turn the card is in use.
    send(*w, msg(in::SessionOpen, {"2", "", "123456", "2"}));
    EXPECT_LE(own->SessionID, 0);
    EXPECT_TRUE(own->AuthenticationInProgress);
    auto other = from(QStringLiteral("127.0.4.1"));
    ASSERT_TRUE(other);
    sendAndWait(*other, msg(in::SessionOpen, {"2", "", "123456", "2"}));
    EXPECT_TRUE(other->received().contains(out::SessionOK));
    EXPECT_FALSE(w->received().contains(out::SessionNOK));
    ASSERT_GE(passUntil([&] { return w->received().contains(out::SessionNOK); }, 10), 5);
    EXPECT_TRUE(w->received().contains(refusal(4)));
    EXPECT_FALSE(own->AuthenticationInProgress);

    // A minute later the address is still slowed; after ten quiet minutes
    // it is answered at once again.
    pass(lookupthrottle::kWindowMs / 1000);
    send(*w, msg(in::SessionOpen, {"4", "wrong", "ann", "2"}));
    EXPECT_FALSE(w->received().contains(refusal(5)));
    ASSERT_GE(passUntil([&] { return w->received().contains(refusal(5)); }, 10), 5);
    pass(lookupthrottle::kQuietMs / 1000);
    send(*w, msg(in::SessionOpen, {"4", "wrong", "ann", "2"}));
    EXPECT_TRUE(w->received().contains(refusal(5)));
}

// A peer that sends its guesses without waiting gains nothing: they are
// looked up at the pace of one that waits, a right card among them included
// (after as long as the wrong ones), and the connection gets its heartbeats
// and dates meanwhile.
TEST_F(LookupThrottle, GuessesSentAtOnceAreAnsweredAtThePaceOfAPeerThatWaits) {
    addCard({200015, 0.5});
    auto w = station(1);
    send(*w, guesses(60));
    EXPECT_EQ(w->count(out::SessionNOK), lookupthrottle::kFreeFailures);

    pass(30);
    server->tmrStateUpdade_Timer();
    sendAndWait(*w, msg(in::ServerDate));
    EXPECT_TRUE(w->waitForReceived(heartbeat()));
    EXPECT_TRUE(w->received().contains(out::ServerDate));
    pass(30);
    const int firstMinute = answersOf(*w, 60);
    EXPECT_LE(firstMinute, 20);
    EXPECT_GE(firstMinute, 15);
    // The right card's answer comes in its place among the refusals.
    const QByteArray got = w->received();
    const int accepted = got.indexOf(out::SessionOK);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(QByteArrayView(got).first(accepted).count(out::SessionNOK), 15);

    pass(60);
    const int secondMinute = answersOf(*w, 60) - firstMinute;
    EXPECT_LE(secondMinute, 12);
    EXPECT_GE(secondMinute, 10);
    EXPECT_TRUE(recordOf(*w));  // still connected: its look-ups waiting are few
}

// Thirty failed balance enquiries from one connection, then a session asked
// for with a good card from another connection of the same address: the
// workstation that waits for its answer goes before the connection that
// holds many, both get their heartbeats and texts meanwhile, and a card in
// use elsewhere is told at its turn only.
TEST_F(LookupThrottle, ConnectionsOfAnAddressTakeTurnsAndNothingElseWaits) {
    addCard({123456, 0.5});
    auto prober = station(1);
    auto customer = station(2);
    send(*prober, guesses(30));
    EXPECT_EQ(prober->count(out::SessionNOK), lookupthrottle::kFreeFailures);

    send(*customer, msg(in::SessionOpen, {"2", "", "123456", "2"}));
    EXPECT_FALSE(customer->received().contains(out::SessionOK));
    for (auto* w : {prober.get(), customer.get()}) {
        w->clearReceived();
        server->tmrStateUpdade_Timer();
        const auto r = recordOf(*w);
        ASSERT_TRUE(r);
        modFunctions::subWorkstationChat(*r, QStringLiteral("hello"));
        EXPECT_TRUE(w->waitForReceived(heartbeat()));
        EXPECT_TRUE(w->waitForReceived(QByteArray(out::ChatMessage) + "hello" + E));
    }

    prober->clearReceived();
    const int waited = passUntil([&] { return customer->received().contains(out::SessionOK); }, 10);
    EXPECT_GE(waited, lookupthrottle::kMinDelayMs / 1000);
    ASSERT_TRUE(customer->waitForReceived(out::SessionID));
    EXPECT_LT(customer->received().indexOf(out::SessionOK), customer->received().indexOf(out::SessionID));
    EXPECT_EQ(answers(*prober), 0);

    sendAndWait(*prober, msg(in::SessionOpen, {"2", "", "123456", "2"}));
    EXPECT_EQ(prober->count(refusal(4)), 0);
    ASSERT_GE(passUntil([&] { return prober->received().contains(refusal(4)); }, 21 * lookupthrottle::kMaxDelayMs / 1000), 0);
    EXPECT_EQ(prober->count(out::SessionNOK), 20 + 1);
}

// Nothing a peer sees before an answer leaves depends on the look-ups that
// wait: the same stream, with and without a usable card (or a member's right
// password) among them, gets the same bytes back at the same moments, the
// close of a connection that asks too many included, until they are made.
TEST_F(LookupThrottle, WhatWaitsTellsNothingBeforeItsTurn) {
    addCard({123456, 0.5});
    addMember({"ann", "pw", 0.5});
    const QDateTime wall = appclock::now();
    // What the peer gets: after the stream is handled, then after each
    // second of the program's clock for 40 s; and whether it is connected.
    const auto transcript = [&](int held, bool member, bool usable) {
        lookupthrottle::reset();
        appclock::setNow(wall);
        appclock::freezeMonotonic(kStart);
        auto w = from(QStringLiteral("127.0.6.1"));
        if (!w) return QList<QByteArray>();
        // Its free failures first: what follows waits.
        sendAndWait(*w, guesses(lookupthrottle::kFreeFailures, 300000));
        w->clearReceived();
        // The usable one halfway: its turn comes long after the 40 s.
        QByteArray stream = guesses(held, 400000);
        const QByteArray halfway = msg(in::CheckCardBalance, {QString::number(400000 + held / 2)});
        if (member) stream.replace(halfway, msg(in::SessionOpen, {"4", usable ? "pw" : "px", "ann", "2"}));
        else if (usable) stream.replace(halfway, msg(in::CheckCardBalance, {"123456"}));
        stream += msg(in::CheckCardBalance, {"500000"}) + msg(in::ServerDate);
        w->sendRaw(stream);
        const int asked = held + 1;
        QList<QByteArray> seen;
        for (int s = 0; s <= 40; ++s) {
            if (s > 0) {
                appclock::advance(1000);
                lookupthrottle::releaseDue();
            }
            // Everything the server sent by then has come: the stream handled
            // (its date back) and the look-ups made since, or the close.
            EXPECT_TRUE(FakeWorkstation::waitUntil([&] {
                return !w->isConnected() ||
                       (w->received().contains(out::ServerDate) && answers(*w) == asked - lookupthrottle::waiting());
            }));
            seen << w->received() + (w->isConnected() ? "" : "<closed>");
        }
        EXPECT_EQ(colWorkstations.count(), 0 + (w->isConnected() ? 1 : 0));
        // Nobody holds the account meanwhile.
        for (const auto& e : colWorkstations) EXPECT_LE(e.item->SessionID, 0);
        w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; });
        return seen;
    };
    for (const int held : {200, 799}) {
        for (const bool member : {false, true}) {
            SCOPED_TRACE(testing::Message() << held << (member ? " member" : " card"));
            const QList<QByteArray> without = transcript(held, member, false);
            const QList<QByteArray> with = transcript(held, member, true);
            ASSERT_EQ(with.size(), 41);
            for (int i = 0; i < with.size(); ++i)
                ASSERT_EQ(with[i].toStdString(), without[i].toStdString()) << "after " << i << " s";
            // Under the bound the date comes back at once; past it the
            // connection is closed, either way.
            EXPECT_EQ(with.first().contains(out::ServerDate), held < lookupthrottle::kMostWaitingPerConnection);
            EXPECT_EQ(with.last().endsWith("<closed>"), held >= lookupthrottle::kMostWaitingPerConnection);
        }
    }
}

// A connection that asks for more look-ups than its bound while they wait is
// closed, whatever its address holds in all; and one that closes takes its
// turn with it, so that a socket made later at the same place in memory
// takes no second turn a round.
TEST_F(LookupThrottle, WhatWaitsIsBoundedPerConnection) {
    auto customer = station(1);
    auto flooder = station(2);
    send(*customer, guesses(lookupthrottle::kFreeFailures + 1, 300000));
    auto other = from(QStringLiteral("127.0.5.1"));
    ASSERT_TRUE(other);
    other->sendRaw(guesses(lookupthrottle::kMostWaitingPerConnection + 20));
    ASSERT_TRUE(other->waitForDisconnected(20000));
    // What was answered before the close reaches it.
    EXPECT_EQ(other->count(out::SessionNOK), lookupthrottle::kFreeFailures);
    flooder->sendRaw(guesses(lookupthrottle::kMostWaitingPerConnection + 20));
    ASSERT_TRUE(flooder->waitForDisconnected(20000));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("card or member look-ups while its look-ups waited; connection closed")))
        << env.logText().toStdString();
    ASSERT_GE(passUntil([&] { return customer->count(out::SessionNOK) == lookupthrottle::kFreeFailures + 1; }, 10), 0);
    EXPECT_TRUE(customer->isConnected());
}

TEST_F(LookupThrottle, AConnectionsTurnGoesWithIt) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    const auto connectIt = [&](QTcpSocket* socket, int n) {
        socket->connectToHost(QHostAddress::LocalHost, listener.serverPort());
        EXPECT_TRUE(socket->waitForConnected(5000));
        auto r = std::make_shared<clsWorkstation>();
        r->Key = QStringLiteral("Key: %1").arg(n);
        r->Cnx = socket;
        r->PeerAddress = QStringLiteral("10.1.1.1");
        colWorkstations.add(r->Key, r);
        return r;
    };
    QMap<QString, int> made;
    const auto ask = [&](const std::shared_ptr<clsWorkstation>& r, int n) {
        for (int i = 0; i < n; ++i)
            lookupthrottle::ask(*r, [&made](clsWorkstation& w, bool) {
                lookupthrottle::noteOutcome(true);
                ++made[w.Key];
            });
    };
    QTcpSocket keeper;
    ask(connectIt(&keeper, 1), lookupthrottle::kFreeFailures + 12);
    // A connection with look-ups in turn goes, and the next one is made at
    // the same place in memory.
    alignas(QTcpSocket) unsigned char place[sizeof(QTcpSocket)];
    auto* leaving = new (place) QTcpSocket;
    ask(connectIt(leaving, 2), 12);
    colWorkstations.remove(QStringLiteral("Key: 2"));
    leaving->~QTcpSocket();
    auto* reborn = new (place) QTcpSocket;
    ask(connectIt(reborn, 3), 12);
    // Twelve turns of the address: six each, not four and eight.
    made.clear();
    for (int s = 0; s < 12 * 11 && made.value(QStringLiteral("Key: 1")) + made.value(QStringLiteral("Key: 3")) < 12; ++s) {
        appclock::advance(1000);
        lookupthrottle::releaseDue();
    }
    EXPECT_EQ(made.value(QStringLiteral("Key: 1")), 6);
    EXPECT_EQ(made.value(QStringLiteral("Key: 3")), 6);
    colWorkstations.clear();
    reborn->~QTcpSocket();
}

// Past the look-ups an address may have waiting, the connection that holds
// the most is closed: a workstation of the address that waits for its answer
// is never, and is answered within 20 s however many connections flood; so
// in the café as a whole.
TEST_F(LookupThrottle, WhatWaitsIsBoundedPerAddressAndInTheCafeAndAnHonestWorkstationGoesFirst) {
    addCard({123456, 0.5});
    std::vector<std::unique_ptr<FakeWorkstation>> flood;
    for (int i = 0; i < 100; ++i) {
        flood.push_back(station(10 + i));
        flood.back()->sendRaw(guesses(20, 300000 + 100 * i) + msg(in::ServerDate));
    }
    // Each handled: closed, or its date back.
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] {
        return std::all_of(flood.begin(), flood.end(),
                           [](auto& w) { return !w->isConnected() || w->received().contains(out::ServerDate); });
    }, 20000));
    // The address holds past its bound: the biggest go, not all of them.
    EXPECT_LE(lookupthrottle::waiting(), lookupthrottle::kMostWaitingPerAddress);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("held the most card or member look-ups of its address")));
    const int closed = static_cast<int>(std::count_if(flood.begin(), flood.end(), [](auto& w) { return !w->isConnected(); }));
    EXPECT_GT(closed, 0);
    EXPECT_LT(closed, 100);

    // A workstation that has just connected there (not yet trusted) asks for
    // a session: answered within 20 s, before the flood's connections.
    auto customer = station(3);
    send(*customer, msg(in::SessionOpen, {"2", "", "123456", "2"}));
    const int waited = passUntil([&] { return customer->received().contains(out::SessionOK); }, 20);
    EXPECT_GE(waited, 0);
    EXPECT_LE(waited, 20);
    EXPECT_TRUE(customer->isConnected());

    // The café as a whole: addresses of their own, each under its bound.
    flood.clear();
    FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }, 10000);
    for (int a = 0; a < 20; ++a) {
        auto w = from(QStringLiteral("127.0.7.%1").arg(a + 1));
        ASSERT_TRUE(w);
        w->sendRaw(guesses(250, 600000 + 1000 * a));
        flood.push_back(std::move(w));
    }
    ASSERT_TRUE(FakeWorkstation::waitUntil(
        [&] { return std::any_of(flood.begin(), flood.end(), [](auto& w) { return !w->isConnected(); }); }, 20000));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("held the most card or member look-ups, past the")));
    EXPECT_LE(lookupthrottle::waiting(), lookupthrottle::kMostWaitingInCafe);
    EXPECT_TRUE(customer->isConnected());
}

// Thirty addresses that each send ten guesses a minute (never past their own
// free failures) get the café's sixty failures at once, then sixty a minute
// for them all. Meanwhile a workstation named a minute ago is answered at
// once, mistyping twice and then logging on, and a newcomer goes before the
// addresses that guessed. The operator sees a notice that stays in view with
// the minute's figures, and the log a line a minute.
TEST_F(LookupThrottle, TheCafeAsAWholeIsBoundedAndAnHonestCafeIsNot) {
    addCard({123456, 0.5});
    auto regular = station(1);
    pass(lookupthrottle::kTrustAfterMs / 1000);
    std::vector<std::unique_ptr<FakeWorkstation>> flood;
    for (int a = 0; a < 30; ++a) flood.push_back(from(QStringLiteral("127.0.2.%1").arg(a + 1)));
    const auto answered = [&] {
        int all = 0;
        for (auto& w : flood) all += answers(*w);
        return all;
    };
    std::vector<int> perMinute;
    int before = 0;
    for (int minute = 0; minute < 3; ++minute) {
        // Each address's ten, handled before the clock moves on.
        for (int a = 0; a < 30; ++a)
            sendAndWait(*flood[a], guesses(10, 200000 + 10000 * a + 100 * minute));
        if (minute == 0) {
            EXPECT_EQ(answered(), lookupthrottle::kCafeFreeFailures);
            ASSERT_TRUE(notice());
            EXPECT_TRUE(notice()->StaysInView);
            // A regular of the café: two mistakes, then its card, at once.
            send(*regular, guesses(2, 900000));
            EXPECT_EQ(regular->count(out::SessionNOK), 2);
            send(*regular, msg(in::SessionOpen, {"2", "", "123456", "2"}));
            EXPECT_TRUE(regular->received().contains(out::SessionOK));
        }
        if (minute == 1) {
            // Halfway through, every address of the flood has failed in
            // the last minute: a newcomer goes before them.
            pass(30);
            auto newcomer = from(QStringLiteral("127.0.3.1"));
            ASSERT_TRUE(newcomer);
            sendAndWait(*newcomer, guesses(1, 950000));
            const int waited = passUntil([&] { return answers(*newcomer) == 1; }, 5);
            // Two of the café's turns at most: one by rank, one by age.
            EXPECT_GE(waited, 0);
            EXPECT_LE(waited, (2 * lookupthrottle::kCafeStepMs + 999) / 1000);
            pass(30 - std::max(waited, 0));
        } else {
            pass(60);
        }
        const int sent = 30 * 10 * (minute + 1);
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return answered() == sent - lookupthrottle::waiting(); }));
        perMinute.push_back(answered() - before);
        before = answered();
    }
    // The flood's share: the café's failures but the trusted ones'.
    constexpr int share = lookupthrottle::kCafeFailuresPerMinute - lookupthrottle::kTrustedFailuresPerMinute;
    EXPECT_LE(perMinute[0], lookupthrottle::kCafeFreeFailures + share + 1);
    EXPECT_GE(perMinute[0], lookupthrottle::kCafeFreeFailures + share - 5);
    for (size_t m = 1; m < perMinute.size(); ++m) {
        EXPECT_LE(perMinute[m], share + 1) << m;
        EXPECT_GE(perMinute[m], share - 5) << m;
    }

    // The notice: the failed look-ups of the last minute, from how many
    // addresses, and the one that failed most; the log's lines likewise,
    // the program's own, one a minute.
    ASSERT_TRUE(notice());
    const QRegularExpression figures(QStringLiteral("(127\\.0\\.\\d+\\.\\d+)\\D*(\\d+)\\D*(\\d+)"));
    const auto shown = figures.match(notice()->Text);
    ASSERT_TRUE(shown.hasMatch()) << notice()->Text.toStdString();
    EXPECT_GE(shown.captured(2).toInt(), 35);
    EXPECT_LE(shown.captured(2).toInt(), 42);
    EXPECT_GE(shown.captured(3).toInt(), 20);
    const QStringList lines = env.logText().split(QLatin1Char('\n')).filter(QStringLiteral("look-ups failed in the last minute"));
    EXPECT_GE(lines.size(), 2);
    EXPECT_LE(lines.size(), 4);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(QStringLiteral("from 3"))) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("most by 127.0.2."))) << lines.last().toStdString();

    // Quiet for ten minutes, the notice goes.
    flood.clear();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    pass(lookupthrottle::kQuietMs / 1000 + 30);
    EXPECT_FALSE(notice());
}

// A trusted workstation's failures are its own few: past them it waits as
// any other; and trusted look-ups that failed twenty times in the café's
// minute are trusted no more, so that connections kept named cannot add up
// past the café's bound.
TEST_F(LookupThrottle, TrustHasItsBounds) {
    std::vector<std::unique_ptr<FakeWorkstation>> regulars;
    for (int i = 0; i < 8; ++i) regulars.push_back(station(1 + i));
    pass(lookupthrottle::kTrustAfterMs / 1000);
    // Drain the café.
    std::vector<std::unique_ptr<FakeWorkstation>> flood;
    for (int a = 0; a < 7; ++a) {
        flood.push_back(from(QStringLiteral("127.0.8.%1").arg(a + 1)));
        flood.back()->sendRaw(guesses(10, 300000 + 100 * a));
    }
    FakeWorkstation::waitUntil([] { return lookupthrottle::waiting() > 0; });
    // Four failures at once (three before it at most), the fifth waits.
    for (int i = 0; i < lookupthrottle::kTrustedFailures + 1; ++i) {
        send(*regulars[0], guesses(1, 400000 + i));
        EXPECT_EQ(regulars[0]->count(out::SessionNOK), 1) << i;
    }
    send(*regulars[0], guesses(1, 400100));
    EXPECT_EQ(regulars[0]->count(out::SessionNOK), 0);
    // The others: twenty failures in the minute in all, then they wait.
    int atOnce = lookupthrottle::kTrustedFailures + 1;
    for (size_t r = 1; r < regulars.size(); ++r)
        for (int i = 0; i < lookupthrottle::kTrustedFailures + 1; ++i) {
            send(*regulars[r], guesses(1, 500000 + 100 * static_cast<int>(r) + i));
            atOnce += regulars[r]->count(out::SessionNOK);
        }
    EXPECT_EQ(atOnce, lookupthrottle::kTrustedFailuresPerMinute);
}

// However many addresses failed, the table holds a bounded number, an
// address that keeps failing stays slowed among them, and a peer with more
// addresses than the table holds gets no more than the café's failures.
TEST_F(LookupThrottle, TheTableOfAddressesIsBounded) {
    auto prober = station(1);
    send(*prober, guesses(lookupthrottle::kFreeFailures + 1));
    ASSERT_GE(passUntil([&] { return prober->received().contains(refusal(1)); }, 10), 0);
    int atOnce = 0;
    for (int i = 0; i < lookupthrottle::kMaxAddresses + 50; ++i) {
        auto peer = connectFrom(QStringLiteral("127.1.%1.%2").arg(i / 200).arg(i % 200 + 1).toLatin1().constData());
        ASSERT_TRUE(peer) << i;
        sendAndWait(*peer, guesses(1, 300000 + i));
        atOnce += answers(*peer);
        if (i % 100 == 0) sendAndWait(*prober, guesses(1, 400000 + i));
        peer->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return colWorkstations.count() == 1; }));
        if (i % 60 == 59) pass(60);  // the café's failures come back
    }
    EXPECT_LE(lookupthrottle::addressesCounted(), lookupthrottle::kMaxAddresses);
    EXPECT_LE(atOnce, (lookupthrottle::kMaxAddresses + 50) / 60 * 60 + 60);
    // Still slowed: its next answer waits.
    pass(10 * lookupthrottle::kMaxDelayMs / 1000);
    send(*prober, guesses(1, 500000));
    EXPECT_FALSE(prober->received().contains(out::SessionNOK));
}

// What is kept of the failures for the operator is the last minute's, also
// while nothing waits and no notice reads them.
TEST_F(LookupThrottle, TheFailuresKeptForTheOperatorAreTheLastMinutes) {
    auto w = station(1);
    for (int minute = 0; minute < 5; ++minute) {
        send(*w, guesses(5, 300000 + 10 * minute));
        EXPECT_EQ(w->count(out::SessionNOK), 5) << minute;
        pass(lookupthrottle::kWindowMs / 1000 + 1);
    }
    EXPECT_FALSE(notice());
    EXPECT_LE(lookupthrottle::failuresKept(), 5);
}

// A peer's session requests and balance enquiries draw on one address's
// failures, whatever form the socket gives its address in (a listener on
// every adapter gives an IPv4 peer's as IPv6). The record's address stands
// for the one the accept gave.
TEST_F(LookupThrottle, SessionRequestsAndBalanceEnquiriesCountAsOneAddress) {
    auto w = station(1);
    const auto r = recordOf(*w);
    ASSERT_TRUE(r);
    r->PeerAddress = QStringLiteral("10.9.0.1");
    for (int i = 0; i < lookupthrottle::kFreeFailures; ++i) {
        send(*w, msg(in::SessionOpen, {"2", "", QString::number(300000 + i), "2"}));
        ASSERT_TRUE(w->received().contains(refusal(1))) << i;
    }
    send(*w, guesses(1));
    EXPECT_FALSE(w->received().contains(out::SessionNOK));
    ASSERT_GE(passUntil([&] { return w->received().contains(refusal(1)); }, 10), 5);
}

// What a request that waits keeps of a member's login and password is cut as
// a resume's account field is: most of a megabyte sent before the workstation names
// itself holds a few hundred bytes while it waits, and finds no member.
TEST_F(LookupThrottle, AWaitingRequestKeepsLittleOfAHugeLogin) {
    addMember({"ann", "pw", 0.5});
    auto w = connectWorkstation();
    sendAndWait(*w, guesses(lookupthrottle::kFreeFailures));
    const QString huge(400 * 1024, u'a');
    sendAndWait(*w, msg(in::SessionOpen, {"4", huge, QStringLiteral("ann") + huge, "2"}));
    const auto r = recordOf(*w);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->AuthenticationInProgress);
    EXPECT_LE(r->CurrentClient->login.size(), linkdispatch::kResumeAccountChars + 1);
    EXPECT_LE(r->CurrentClient->Password.size(), linkdispatch::kResumeAccountChars + 1);
    ASSERT_GE(passUntil([&] { return w->received().contains(refusal(5)); }, 10), 0);
}

// A connection that has not named itself keeps the start of each field of
// the message it sends while it comes: a login of most of a megabyte holds a
// few kilobytes, and is looked up as none once the message ends.
TEST_F(LookupThrottle, ANamelessConnectionHoldsLittleOfAHugeMessageWhileItComes) {
    addMember({"ann", "pw", 0.5});
    auto w = connectWorkstation();
    const auto r = recordOf(*w);
    ASSERT_TRUE(r);
    const QByteArray whole = msg(in::SessionOpen, {"4", "pw", QStringLiteral("ann") + QString(900 * 1024, u'a'), "2"});
    const QByteArray open = whole.chopped(kTagLength);
    for (qsizetype at = 0; at < open.size(); at += 64 * 1024) w->sendRaw(open.mid(at, 64 * 1024));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return r->CnxIncomingBuffer.size() + r->CnxBufferDropped == open.size(); }));
    EXPECT_LE(r->CnxIncomingBuffer.capacity(), WorkstationServer::kMaxNamelessPendingBytes);
    sendAndWait(*w, QByteArray(kEndTag));
    EXPECT_TRUE(w->received().contains(refusal(5)));
    EXPECT_EQ(r->CnxBufferDropped, 0);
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

// A workstation that shares a slowed address and waits for its answer gets
// the café's turn within 20 s, also while other addresses, each under its
// free failures, keep the café's failures spent and a rank above its own
// ready at every turn: every other turn goes to the address that has waited
// longest (by rank alone it was never answered).
TEST_F(LookupThrottle, AWorkstationOnASlowedAddressIsAnsweredWhileOtherAddressesKeepTheCafeBusy) {
    addCard({123456, 0.5});
    auto prober = station(1);
    send(*prober, guesses(30));
    std::vector<std::unique_ptr<FakeWorkstation>> busy;
    // Five addresses spend what is left of the café's free failures.
    for (int a = 0; a < 5; ++a) {
        busy.push_back(from(QStringLiteral("127.0.9.%1").arg(a + 1)));
        ASSERT_TRUE(busy.back());
        sendAndWait(*busy.back(), guesses(lookupthrottle::kFreeFailures, 600000 + 1000 * a));
    }
    // Eight more hold many each: sharing the café's turns, none of them
    // fails ten times in a minute.
    for (int a = 0; a < 8; ++a) {
        busy.push_back(from(QStringLiteral("127.0.10.%1").arg(a + 1)));
        ASSERT_TRUE(busy.back());
        sendAndWait(*busy.back(), guesses(200, 700000 + 1000 * a));
    }
    auto customer = station(2);
    send(*customer, msg(in::SessionOpen, {"2", "", "123456", "2"}));
    const int waited = passUntil([&] { return customer->received().contains(out::SessionOK); }, 60);
    EXPECT_GE(waited, 0);
    EXPECT_LE(waited, 20);
}

// Named connections of a peer that spend the café's trusted failures of the
// minute, while other addresses keep the café's failures spent: a regular
// of the café, named a minute ago, waits only its turn as a newcomer (the
// trusted failures are the café's, whoever spends them; they once also drew
// on the bucket, leaving it empty for the twenty seconds they had taken).
TEST_F(LookupThrottle, ARegularWaitsOnlyItsTurnWhileNamedConnectionsSpendTheTrust) {
    addCard({123456, 0.5});
    auto regular = station(1);
    std::vector<std::unique_ptr<FakeWorkstation>> named;
    for (int a = 0; a < 5; ++a) {
        named.push_back(from(QStringLiteral("127.0.11.%1").arg(a + 1)));
        ASSERT_TRUE(named.back());
        send(*named.back(), msg(in::WorkstationName, {QStringLiteral("X-%1").arg(a)}));
    }
    pass(lookupthrottle::kTrustAfterMs / 1000);
    std::vector<std::unique_ptr<FakeWorkstation>> flood;
    for (int a = 0; a < 7; ++a) {
        flood.push_back(from(QStringLiteral("127.0.12.%1").arg(a + 1)));
        ASSERT_TRUE(flood.back());
        sendAndWait(*flood.back(), guesses(20, 300000 + 100 * a));
    }
    for (int a = 0; a < 5; ++a) sendAndWait(*named[a], guesses(lookupthrottle::kTrustedFailures + 1, 400000 + 100 * a));
    send(*regular, msg(in::SessionOpen, {"2", "", "123456", "2"}));
    const int waited = passUntil([&] { return regular->received().contains(out::SessionOK); }, 10);
    EXPECT_GE(waited, 0);
    EXPECT_LE(waited, (2 * lookupthrottle::kCafeStepMs + 999) / 1000);
}

// Six addresses that each fail six times a minute, 36 failures a minute in
// the café, for ten minutes: no look-up waits, and the operator is told all
// the same (neither a notice nor a log line came: a usable card among 1,000
// of 900,000 every half hour or so, unseen).
TEST_F(LookupThrottle, APacedAttackUnderTheCafesBoundIsTold) {
    std::vector<std::unique_ptr<FakeWorkstation>> flood;
    for (int a = 0; a < 6; ++a) {
        flood.push_back(from(QStringLiteral("127.0.13.%1").arg(a + 1)));
        ASSERT_TRUE(flood.back());
    }
    int refused = 0;
    for (int minute = 0; minute < 10; ++minute) {
        for (int a = 0; a < 6; ++a) {
            send(*flood[a], guesses(6, 300000 + 1000 * a + 10 * minute));
            refused += flood[a]->count(out::SessionNOK);
        }
        pass(lookupthrottle::kWindowMs / 1000);
    }
    EXPECT_EQ(refused, 360);
    EXPECT_TRUE(notice());
    EXPECT_TRUE(env.logText().contains(QStringLiteral("look-ups failed in the last minute")));
}
