// Card numbers and member passwords cannot be walked: past ten failed
// look-ups in a minute from one address, its look-ups are made one after
// another, each after the delay the failures before it set, however many are
// sent at once and on however many connections; the café as a whole fails
// sixty a minute once its first sixty are spent; and a look-up that waits is
// not made before its turn, so that nothing the peer sees meanwhile depends
// on what it would find. The café's regular workstations are answered at
// once whatever the attack, the operator is told the truth of it, and what
// waits is bounded in look-ups. The tests move the program's clock and fire
// the throttle's timer when it is due, as the event loop would: nothing here
// waits for the time it checks.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/conversions.h"
#include "core/registry_settings.h"
#include "platform/registry_store.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "database/db_main.h"
#include "server/known_workstations.h"
#include "server/link_dispatch.h"
#include "server/link_send.h"
#include "server/lookup_alarm.h"
#include "server/lookup_throttle.h"
#include "server/regular_workstations.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <new>

using namespace protocol;

class LookupThrottle : public SessionTest {
protected:
    static constexpr qint64 kStart = 1000000;
    void SetUp() override {
        SessionTest::SetUp();
        appclock::setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        appclock::freezeMonotonic(kStart);
        lngWorkstationCount = 150;
    }
    // Fires the throttle's timer if it is due by now, as the event loop
    // would: never when it is not set.
    static void fireTimer() {
        for (int i = 0; i < 16; ++i) {
            const qint64 due = lookupthrottle::timerDueAt();
            if (due < 0 || due > appclock::monotonicMs()) return;
            lookupthrottle::releaseDue();
        }
    }
    // Moves the clock on a second at a time.
    static void pass(qint64 seconds) {
        for (qint64 i = 0; i < seconds; ++i) {
            appclock::advance(1000);
            fireTimer();
        }
    }
    // Moves the clock on a second at a time until the condition holds, at
    // most `seconds`; returns the seconds it took, or -1.
    static int passUntil(const std::function<bool()>& done, int seconds) {
        for (int s = 0; s <= seconds; ++s) {
            if (FakeWorkstation::waitUntil(done, s == seconds ? 300 : 40)) return s;
            appclock::advance(1000);
            fireTimer();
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
    // station(n) connected from `address`.
    std::unique_ptr<FakeWorkstation> stationFrom(int n, const QString& address) {
        auto w = from(address);
        if (!w) return w;
        const QString number = QString::number(n);
        send(*w, msg(in::WorkstationName, {QStringLiteral("PC-") + number}) +
                     msg(in::ComputerName, {QStringLiteral("pc") + number, QStringLiteral("user"), QStringLiteral("0"),
                                            QStringLiteral("0200000000%1").arg(n, 2, 10, QLatin1Char('0'))}));
        w->clearReceived();
        return w;
    }
    static std::shared_ptr<clsStatusBarMessage> notice() {
        return colStatusBarMessages.item(QStringLiteral("LOOKUP_GUESSES"));
    }
    // A workstation the café knows: a session on its card booked eleven
    // minutes under its names and adapter once (the program's clock moved
    // on meanwhile), and it is connected again (as after a break or a
    // restart), holding no session.
    std::unique_ptr<FakeWorkstation> regular(int n, const QString& address = QStringLiteral("127.0.0.1")) {
        const qint32 card = 990000 + n;
        addCard({card, 0.5});
        const int before = colWorkstations.count();
        {
            auto first = stationFrom(n, address);
            openCardSession(*first, card);
            send(*first, msg(in::WorkstationState, {"6"}));
            appclock::advance(11 * 60000);
            send(*first, msg(in::WorkstationState, {"6"}) +
                             msg(in::RemainingTime, {modGlobalFunctions::funDblToStr(0.5 - 11.0 / 1440)}));
            first->close();
        }
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return colWorkstations.count() == before; }));
        auto again = stationFrom(n, address);
        EXPECT_GT(regulars::standingOf(regulars::identityOf(*recordOf(*again))).since, 0) << n;
        return again;
    }
    // The names and adapter of regular identity `n` as a workstation
    // reports them, and the identity made a regular at `address`, as a
    // session on card `card` booking ten minutes under them there would.
    static QByteArray identity(int n) {
        return msg(in::WorkstationName, {QStringLiteral("ATK-%1").arg(n)}) +
               msg(in::ComputerName, {QStringLiteral("atk-%1").arg(n), "user", "0",
                                      QStringLiteral("0C%1").arg(n, 10, 16, QLatin1Char('0'))});
    }
    static void makeRegular(int n, qint32 card, const QString& address) {
        clsWorkstation w = cardSessionOf(QStringLiteral("ATK-%1").arg(n),
                                         QStringLiteral("0C%1").arg(n, 10, 16, QLatin1Char('0')), card, card, address);
        regulars::noteBooked(w, regulars::kEarningUse);
    }
    // The figures of the alarm's notice when it reads as text `number` (after
    // text 10369, the figures where the text has them); none otherwise.
    struct Shown {
        bool matched = false;
        int first = 0, second = 0;
        QString third;
    };
    static Shown shownAs(qint32 number) {
        const auto n = notice();
        if (!n) return {};
        QString pattern = QRegularExpression::escape(
            modFunctions::funLoadResString(10369) + modFunctions::funLoadResString(number, QStringLiteral("MARKONE"),
                                                                                   QStringLiteral("MARKTWO"),
                                                                                   QStringLiteral("MARKTHREE")));
        pattern.replace(QStringLiteral("MARKONE"), QStringLiteral("(\\d+)"))
            .replace(QStringLiteral("MARKTWO"), QStringLiteral("(\\d+)"))
            .replace(QStringLiteral("MARKTHREE"), QStringLiteral("(.+)"));
        const auto m = QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')).match(n->Text);
        if (!m.hasMatch()) return {};
        return {true, m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3)};
    }
    // The log's lines of the alarm.
    QStringList alarmLines() const {
        return env.logText().split(QLatin1Char('\n')).filter(QStringLiteral("modFunctions.funCheckCardBalance:"));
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

// Which accounts are being played costs a guess: a request for a card or a
// member another workstation plays is refused as in use (reason 4 or 8,
// whatever the password) and counts as a failed look-up of its address, as
// a wrong number or password does, so that the eleventh in a minute waits
// its turn.
TEST_F(LookupThrottle, AnAccountInUseElsewhereCostsAGuess) {
    addCard({123456, 0.5});
    addMember({"ann", "pw", 0.5});
    auto cardHolder = station(1);
    openCardSession(*cardHolder, 123456);
    auto memberHolder = station(2);
    openMemberSession(*memberHolder, QStringLiteral("ann"));
    auto peer = from(QStringLiteral("127.0.4.9"));
    ASSERT_TRUE(peer);
    const int failedBefore = lookupthrottle::failedInAll();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const bool card = i % 2 == 0;
        send(*peer, card ? msg(in::SessionOpen, {"2", "", "123456", "2"})
                         : msg(in::SessionOpen, {"4", i % 4 == 1 ? "pw" : "wrong", "ann", "2"}));
        EXPECT_TRUE(peer->received().startsWith(refusal(card ? 4 : 8))) << peer->received().constData();
    }
    EXPECT_EQ(lookupthrottle::failedInAll() - failedBefore, 10);
    send(*peer, msg(in::SessionOpen, {"4", "pw", "ann", "2"}) + msg(in::ServerDate));
    EXPECT_TRUE(peer->received().contains(out::ServerDate));
    EXPECT_FALSE(peer->received().contains(out::SessionNOK));
    ASSERT_GE(passUntil([&] { return peer->received().contains(refusal(8)); }, 10), 5);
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
                fireTimer();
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
    const auto ask = [&](const std::shared_ptr<clsWorkstation>& r, int n, bool failing = false) {
        for (int i = 0; i < n; ++i)
            lookupthrottle::ask(*r, [&made, failing](clsWorkstation& w, bool) {
                lookupthrottle::noteOutcome(failing);
                ++made[w.Key];
            });
    };
    // The address spends its free failures; what its other connections ask
    // waits, each as good as the other (no failure of its own).
    QTcpSocket spender;
    ask(connectIt(&spender, 4), lookupthrottle::kFreeFailures, true);
    QTcpSocket keeper;
    ask(connectIt(&keeper, 1), 12);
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
        fireTimer();
    }
    EXPECT_EQ(made.value(QStringLiteral("Key: 1")), 6);
    EXPECT_EQ(made.value(QStringLiteral("Key: 3")), 6);
    EXPECT_EQ(made.value(QStringLiteral("Key: 2")), 0);
    colWorkstations.clear();
    reborn->~QTcpSocket();
}

// A workstation that shares its address with connections that keep
// failing, each waiting for its answers as a workstation does, is answered
// at the address's next turn: the connection that failed least goes first
// (the turns once went round them all, five connections 27 s, forty
// minutes), and the one that has waited longest still goes once three
// turns went past it.
TEST_F(LookupThrottle, AWorkstationOnAnAddressWhoseConnectionsKeepFailingGoesFirst) {
    addCard({123456, 0.5});
    std::vector<std::unique_ptr<FakeWorkstation>> attackers;
    std::vector<int> asked;
    for (int i = 0; i < 5; ++i) {
        attackers.push_back(from(QStringLiteral("127.0.19.1")));
        ASSERT_TRUE(attackers.back());
        attackers.back()->sendRaw(msg(in::SessionType, {"2"}));
        asked.push_back(0);
    }
    int guess = 300000;
    const auto guessAgain = [&] {
        for (size_t i = 0; i < attackers.size(); ++i)
            if (answers(*attackers[i]) == asked[i]) {
                attackers[i]->sendRaw(msg(in::CheckCardBalance, {QString::number(++guess)}));
                ++asked[i];
            }
        FakeWorkstation::settle(10);
    };
    for (int s = 0; s < 180; ++s) {
        guessAgain();
        pass(1);
    }
    auto customer = from(QStringLiteral("127.0.19.1"));
    ASSERT_TRUE(customer);
    send(*customer, msg(in::WorkstationName, {QStringLiteral("PC-9")}) +
                        msg(in::SessionOpen, {"2", "", "123456", "2"}));
    int waited = -1;
    for (int s = 0; s <= 30 && waited < 0; ++s) {
        if (FakeWorkstation::waitUntil([&] { return customer->received().contains(out::SessionOK); }, 30)) waited = s;
        guessAgain();
        pass(1);
    }
    EXPECT_GE(waited, 0);
    EXPECT_LE(waited, lookupthrottle::kMaxDelayMs / 1000 + 1);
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

    // A workstation that has just connected there (no regular of the café) asks for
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
// free failures) get the café's sixty failures but the twenty kept for its
// regulars at once, then sixty a minute for them all. Meanwhile a regular of
// the café is answered at once, mistyping twice and then logging on, and a
// newcomer goes before the addresses that guessed. The operator sees a
// notice that stays in view with the minute's figures, and the log a line a
// minute.
TEST_F(LookupThrottle, TheCafeAsAWholeIsBoundedAndAnHonestCafeIsNot) {
    addCard({123456, 0.5});
    auto own = regular(1);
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
            EXPECT_EQ(answered(), lookupthrottle::kCafeFreeFailures - lookupthrottle::kRegularsFreeFailures);
            ASSERT_TRUE(notice());
            EXPECT_TRUE(notice()->StaysInView);
            // A regular of the café: two mistakes, then its card, at once.
            send(*own, guesses(2, 900000));
            EXPECT_EQ(own->count(out::SessionNOK), 2);
            send(*own, msg(in::SessionOpen, {"2", "", "123456", "2"}));
            EXPECT_TRUE(own->received().contains(out::SessionOK));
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
            EXPECT_LE(waited, (2 * lookupthrottle::kOthersStepMs + 999) / 1000);
            pass(30 - std::max(waited, 0));
        } else {
            pass(60);
        }
        const int sent = 30 * 10 * (minute + 1);
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return answered() == sent - lookupthrottle::waiting(); }));
        perMinute.push_back(answered() - before);
        before = answered();
    }
    // The flood's share: the café's failures but its regulars'.
    constexpr int share = lookupthrottle::kCafeFailuresPerMinute - lookupthrottle::kRegularsFailuresPerMinute;
    constexpr int atOnce = lookupthrottle::kCafeFreeFailures - lookupthrottle::kRegularsFreeFailures;
    EXPECT_LE(perMinute[0], atOnce + share + 1);
    EXPECT_GE(perMinute[0], atOnce + share - 5);
    for (size_t m = 1; m < perMinute.size(); ++m) {
        EXPECT_LE(perMinute[m], share + 1) << m;
        EXPECT_GE(perMinute[m], share - 5) << m;
    }

    // The notice: the failed look-ups of the last minute and from how many
    // addresses first, then the one that failed most; the log's lines
    // likewise, the program's own, one a minute.
    ASSERT_TRUE(notice());
    const Shown shown = shownAs(11047);
    ASSERT_TRUE(shown.matched) << notice()->Text.toStdString();
    EXPECT_GE(shown.first, share - 5);
    EXPECT_LE(shown.first, share + 2);
    EXPECT_GE(shown.second, 20);
    EXPECT_TRUE(shown.third.startsWith(QStringLiteral("127.0.2."))) << shown.third.toStdString();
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

// What is kept of the failures for the operator is the last ten minutes',
// also while nothing waits and no notice reads them.
TEST_F(LookupThrottle, TheFailuresKeptForTheOperatorAreTheLastTenMinutes) {
    auto w = station(1);
    for (int minute = 0; minute < 15; ++minute) {
        send(*w, guesses(5, 300000 + 10 * minute));
        EXPECT_EQ(w->count(out::SessionNOK), 5) << minute;
        pass(lookupthrottle::kWindowMs / 1000 + 1);
    }
    EXPECT_FALSE(notice());
    EXPECT_LE(lookupalarm::failuresKept(), 50);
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

// What a connection that has not named itself sends means the same however
// the reads cut it: each field longer than 8 KiB its first and last 4 KiB. A
// member request whose state field is 5,000 spaces, "x", 5,000 spaces and
// "2" opens the session whole as in two writes (the "x" is in the middle);
// sent whole it was once malformed, while cut as it came it opened it.
TEST_F(LookupThrottle, ANamelessConnectionsMessageMeansTheSameWholeOrCutAsItCame) {
    addMember({"ann", "pw", 0.5});
    const QString state = QString(5000, u' ') + QStringLiteral("x") + QString(5000, u' ') + QStringLiteral("2");
    const QByteArray whole = msg(in::SessionOpen, {"4", "pw", "ann", state});
    for (const bool inTwo : {false, true}) {
        SCOPED_TRACE(inTwo ? "in two writes" : "whole");
        auto w = connectWorkstation();
        const auto r = recordOf(*w);
        ASSERT_TRUE(r);
        if (inTwo) {
            const QByteArray open = whole.chopped(kTagLength);
            w->sendRaw(open);
            ASSERT_TRUE(FakeWorkstation::waitUntil(
                [&] { return r->CnxIncomingBuffer.size() + r->CnxBufferDropped == open.size(); }));
            w->sendRaw(QByteArray(kEndTag));
        } else {
            w->sendRaw(whole);
        }
        EXPECT_TRUE(w->waitForReceived(out::SessionOK));
        EXPECT_EQ(w->count(out::DisableWksn), 0);
        EXPECT_GT(r->SessionID, 0);
        w->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
    }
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
// the café's turn within 30 s (its address's delay, then a few of the
// café's turns), also while other addresses, each under its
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
    EXPECT_LE(waited, 30);
}

// A regular of the café, connecting again as after a break or a restart,
// is answered within a second under each attack that does not take its
// names and adapter: fresh addresses with a guess each that look as new as
// any newcomer, named connections of addresses of their own spending what
// was once kept for named workstations (while others keep the café spent),
// and forty connections on its own address, each waiting for its answers as
// a workstation does. It once waited its turn behind them (108 to 396 s for
// the café's workstations once named connections spent the trusted share).
TEST_F(LookupThrottle, ARegularIsAnsweredWithinASecondUnderEveryAttack) {
    addCard({123456, 0.5});
    regular(1)->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
    struct Attack {
        const char* name;
        const char* addresses;  // "%1" the address's number
        int count;              // addresses, or connections of one address
        int guessesEach;
        bool named;
    };
    for (const Attack& attack : {Attack{"fresh addresses, a guess each", "127.0.16.%1", 80, 1, false},
                                 Attack{"named connections spending the share", "127.0.17.%1", 10, 4, true},
                                 Attack{"forty connections on its address", "127.0.0.1", 40, 2, false}}) {
        SCOPED_TRACE(attack.name);
        std::vector<std::unique_ptr<FakeWorkstation>> peers;
        for (int i = 0; i < attack.count; ++i) {
            const QString address = QString::fromLatin1(attack.addresses);
            peers.push_back(from(address.contains(u'%') ? address.arg(i + 1) : address));
            ASSERT_TRUE(peers.back());
            if (attack.named)
                send(*peers.back(), msg(in::WorkstationName, {QStringLiteral("X-%1").arg(i)}) +
                                        msg(in::ComputerName, {QStringLiteral("x%1").arg(i), QStringLiteral("user"),
                                                               QStringLiteral("0"),
                                                               QStringLiteral("0300000000%1").arg(i, 2, 10, QLatin1Char('0'))}));
        }
        if (attack.named) {
            pass(61);
            // Others keep the café spent meanwhile.
            for (int a = 0; a < 7; ++a) {
                peers.push_back(from(QStringLiteral("127.0.12.%1").arg(a + 1)));
                ASSERT_TRUE(peers.back());
                peers.back()->sendRaw(guesses(20, 300000 + 100 * a));
            }
        }
        for (int i = 0; i < attack.count; ++i)
            sendAndWait(*peers[static_cast<size_t>(i)], guesses(attack.guessesEach, 400000 + 100 * i));
        ASSERT_GT(lookupthrottle::waiting(), 0);
        auto own = station(1);
        send(*own, msg(in::SessionOpen, {"2", "", "123456", "2"}));
        EXPECT_EQ(passUntil([&] { return own->received().contains(out::SessionOK); }, 1), 0);
        own->close();
        peers.clear();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }, 20000));
        lookupthrottle::reset();
    }
}

// Customers of the café behind one address (a router) who mistype once each
// in the same minute: seven go ahead of the address's pace on its regulars'
// failures, and their failures count against that pace, so that three more
// are answered at once and the rest at the pace of one address (the
// eleventh 5 s later, the twelfth 5 s after it; thirty once got 45 failed
// answers at once, as a peer's regular identities from one address got 116
// a minute). A log-on takes no failure: 20 s after their mistakes each logs
// on at once with its card. The alarm the wait raises names the address.
TEST_F(LookupThrottle, RegularsBehindOneAddressGoAheadOfItsPaceOnItsRegularsFailures) {
    std::vector<std::unique_ptr<FakeWorkstation>> own;
    for (int i = 0; i < 12; ++i) own.push_back(regular(1 + i));
    int atOnce = 0;
    for (int i = 0; i < 12; ++i) {
        send(*own[i], guesses(1, 400000 + 10 * i));
        atOnce += own[i]->count(out::SessionNOK);
    }
    EXPECT_EQ(atOnce, lookupthrottle::kFreeFailures);
    EXPECT_EQ(passUntil([&] { return answers(*own[10]) == 1; }, 10), 5);
    EXPECT_EQ(passUntil([&] { return answers(*own[11]) == 1; }, 10), 5);
    pass(lookupthrottle::kAddressRegularsStepMs / 1000 - 10);
    for (int i = 0; i < 12; ++i) {
        send(*own[i], msg(in::SessionOpen, {"2", "", QString::number(990000 + 1 + i), "2"}));
        EXPECT_TRUE(own[i]->received().contains(out::SessionOK)) << i;
    }
    pass(lookupalarm::kRefreshMs / 1000);
    const Shown shown = shownAs(11047);
    EXPECT_TRUE(shown.matched) << (notice() ? notice()->Text.toStdString() : "no notice");
    EXPECT_EQ(shown.third, QStringLiteral("127.0.0.1"));
}

// A regular's failures ahead of the pace are a customer's few, counted
// against its names and adapter whatever connection they come on, and the
// café's regulars share twenty of them at once, one every 3 s after, drawn
// from no one else: eight regulars of addresses of their own mistyping four
// times each while a flood keeps the others' share spent get twenty at once,
// and the flood none of theirs; the rest of their look-ups, a regular's
// past its few among them, are any others', and take the café's turns
// with the flood's.
TEST_F(LookupThrottle, ARegularsFailuresAheadOfThePaceAreAFewFromTheRegularsShareOnly) {
    std::vector<std::unique_ptr<FakeWorkstation>> own;
    for (int i = 0; i < 8; ++i) own.push_back(regular(1 + i, QStringLiteral("127.0.5.%1").arg(i + 1)));
    std::vector<std::unique_ptr<FakeWorkstation>> flood;
    for (int a = 0; a < 7; ++a) {
        flood.push_back(from(QStringLiteral("127.0.8.%1").arg(a + 1)));
        flood.back()->sendRaw(guesses(10, 300000 + 100 * a));
    }
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return lookupthrottle::waiting() == 70 - 40; }));
    const auto flooded = [&] {
        int n = 0;
        for (auto& w : flood) n += answers(*w);
        return n;
    };
    ASSERT_EQ(flooded(), 40);
    constexpr int each = lookupthrottle::kTrustedFailures + 1;
    int atOnce = 0;
    for (size_t r = 0; r < own.size(); ++r)
        for (int i = 0; i < each; ++i) {
            own[r]->sendRaw(guesses(1, 500000 + 100 * static_cast<int>(r) + i));
            FakeWorkstation::settle(20);
        }
    for (auto& w : own) atOnce += w->count(out::SessionNOK);
    EXPECT_EQ(atOnce, lookupthrottle::kRegularsFreeFailures);
    EXPECT_EQ(flooded(), 40);
    // The fifth mistake of the first: any other look-up.
    own[0]->sendRaw(guesses(1, 400100));
    FakeWorkstation::settle(50);
    EXPECT_EQ(own[0]->count(out::SessionNOK), each);
    // What waits of the regulars' look-ups takes the café's turns with the
    // flood's, each with its rank.
    const int took = passUntil([&] {
        int n = 0;
        for (auto& w : own) n += answers(*w);
        return n == 8 * each + 1;
    }, 120);
    EXPECT_GE(took, 0);
    EXPECT_GT(flooded(), 40);
}

// A regular's trust is its own, across a restart too: a peer on another
// address that copies its workstation name, computer name and adapter
// neither goes ahead as it nor strips it. While a flood keeps the others'
// share spent, the copy's four failed look-ups wait their turn with the
// flood's (they were once answered at once, as the regular's), and the
// regular, mistyping twice and then logging on, is answered at once (it
// once waited as a newcomer for the next ten minutes, 150 s while 100
// fresh addresses held a guess each).
TEST_F(LookupThrottle, ACopyOfARegularOnAnotherAddressNeitherGoesAheadAsItNorStripsIt) {
    const QString at = QStringLiteral("127.0.5.1");
    auto own = regular(1, at);
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "as it earned");
        if (restarted) {
            own->close();
            ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
            regsettings::flush();
            platform::RegistryStore::resetAll();
            lookupthrottle::reset();
            own = stationFrom(1, at);
        }
        std::vector<std::unique_ptr<FakeWorkstation>> flood;
        for (int a = 0; a < 7; ++a) {
            flood.push_back(from(QStringLiteral("127.0.8.%1").arg(a + 1)));
            flood.back()->sendRaw(guesses(10, 300000 + 100 * a));
        }
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return lookupthrottle::waiting() == 70 - 40; }));
        auto copy = stationFrom(1, QStringLiteral("127.0.9.1"));
        copy->sendRaw(guesses(lookupthrottle::kTrustedFailures + 1, 500000));
        EXPECT_TRUE(FakeWorkstation::waitUntil(
            [] { return lookupthrottle::waiting() == 70 - 40 + lookupthrottle::kTrustedFailures + 1; }))
            << lookupthrottle::waiting();
        EXPECT_EQ(answers(*copy), 0);
        send(*own, guesses(2, 600000));
        EXPECT_EQ(own->count(out::SessionNOK), 2);
        send(*own, msg(in::SessionOpen, {"2", "", "990001", "2"}));
        EXPECT_TRUE(own->received().contains(out::SessionOK));
        send(*own, msg(in::WorkstationState, {"2"}));
        flood.clear();
        copy.reset();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    }
}

// Six addresses that each fail six times a minute, 36 failures a minute in
// the café, for four minutes: no look-up waits, and the operator is told all
// the same, and the truth of it: the notice's figures brought up to date,
// the failures and addresses first, a log line each minute, once the
// guesses stopped when and how many at most came in a minute, and both gone
// ten quiet minutes later. With nothing waiting, the alarm once kept the
// figures of its first moment ("20 failures from 6 addresses" while 36 a
// minute came), wrote no line, and outlived the attack by more than its ten
// minutes; after an attack that waited it read an address "-" with 0
// failures from 0 addresses.
TEST_F(LookupThrottle, TheAlarmTellsAPacedAttackAsItGoesAndWhenItStopped) {
    appclock::setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    std::vector<std::unique_ptr<FakeWorkstation>> flood;
    for (int a = 0; a < 6; ++a) {
        flood.push_back(from(QStringLiteral("127.0.13.%1").arg(a + 1)));
        ASSERT_TRUE(flood.back());
    }
    int refused = 0;
    for (int minute = 0; minute < 4; ++minute) {
        for (int a = 0; a < 6; ++a) {
            send(*flood[a], guesses(6, 300000 + 1000 * a + 10 * minute));
            refused += flood[a]->count(out::SessionNOK);
        }
        pass(minute < 3 ? 60 : 30);
    }
    // 10:03:30.
    EXPECT_EQ(refused, 4 * 36);
    EXPECT_EQ(lookupthrottle::waiting(), 0);
    const Shown live = shownAs(11047);
    ASSERT_TRUE(live.matched) << (notice() ? notice()->Text.toStdString() : "no notice");
    EXPECT_EQ(live.first, 36);
    EXPECT_EQ(live.second, 6);
    EXPECT_TRUE(live.third.startsWith(QStringLiteral("127.0.13."))) << live.third.toStdString();
    // The counts first, so that a status bar too narrow for the whole text
    // keeps them.
    for (const qint32 text : {11047, 11048, 11049})
        EXPECT_LT(modFunctions::funLoadResString(text, QStringLiteral("<1>"), QStringLiteral("<2>"), QStringLiteral("<3>"))
                      .indexOf(QStringLiteral("<2>")),
                  30)
            << text;
    EXPECT_EQ(alarmLines().filter(QStringLiteral("36 card and member look-ups failed in the last minute from 6")).size(), 4)
        << alarmLines().join(u'\n').toStdString();

    // They stopped at 10:03; at 10:04:40 the notice says so.
    pass(70);
    const Shown stopped = shownAs(11049);
    ASSERT_TRUE(stopped.matched) << notice()->Text.toStdString();
    EXPECT_EQ(stopped.first, 36);
    EXPECT_EQ(stopped.second, 6);
    EXPECT_EQ(stopped.third, QStringLiteral("10:03"));
    // 10:09:40: the log has said it once.
    pass(5 * 60);
    const QStringList stopLines = alarmLines().filter(QStringLiteral("no card or member look-up failed"));
    ASSERT_EQ(stopLines.size(), 1) << alarmLines().join(u'\n').toStdString();
    EXPECT_TRUE(stopLines.first().contains(QStringLiteral("at most 36 in a minute from 6 addresses")))
        << stopLines.first().toStdString();
    // Ten quiet minutes after 10:03, not before.
    const qsizetype lines = alarmLines().size();
    pass(190);
    EXPECT_TRUE(shownAs(11049).matched);
    pass(20);
    EXPECT_FALSE(notice());
    EXPECT_EQ(alarmLines().size(), lines);
}

// The alarm names an address only when it failed more than a customer who
// mistypes does (past three in ten minutes): in an attack spread over many
// addresses, a guess each, it says how many addresses, never the customer
// who mistyped twice among them (it once named that customer minute after
// minute, two failures against the attacker's one an address), and names
// the address that goes past three.
TEST_F(LookupThrottle, TheAlarmNamesOnlyAnAddressThatFailedMoreThanACustomer) {
    auto customer = from(QStringLiteral("127.0.14.1"));
    ASSERT_TRUE(customer);
    send(*customer, guesses(2, 300000));
    std::vector<std::unique_ptr<FakeWorkstation>> spread;
    for (int a = 0; a < 25; ++a) {
        spread.push_back(from(QStringLiteral("127.0.15.%1").arg(a + 1)));
        ASSERT_TRUE(spread.back());
        sendAndWait(*spread.back(), guesses(1, 400000 + 10 * a));
    }
    pass(lookupalarm::kRefreshMs / 1000);
    const Shown counted = shownAs(11048);
    ASSERT_TRUE(counted.matched) << (notice() ? notice()->Text.toStdString() : "no notice");
    EXPECT_EQ(counted.first, 27);
    EXPECT_EQ(counted.second, 26);
    pass(lookupthrottle::kWindowMs / 2000);
    ASSERT_FALSE(alarmLines().isEmpty());
    EXPECT_TRUE(alarmLines().last().contains(QStringLiteral("from 26 addresses, 27 in the last ten minutes, none more "
                                                            "than 3 times from one address")))
        << alarmLines().last().toStdString();
    EXPECT_FALSE(alarmLines().join(u'\n').contains(QStringLiteral("127.0.14.1")));

    send(*spread.front(), guesses(3, 500000));
    pass(lookupalarm::kRefreshMs / 1000);
    const Shown named = shownAs(11047);
    ASSERT_TRUE(named.matched) << notice()->Text.toStdString();
    EXPECT_EQ(named.third, QStringLiteral("127.0.15.1"));
}

// A regular's mistakes at its own address, each followed by its own card
// (typed again right), are a busy café's, not an attack, while they are
// few: its first six there count for nothing, and its seventh makes every
// one of them count, each judged as it comes. Beside fourteen failures of
// two other addresses, the regular's sixth leaves the alarm down (had six
// been too many, 20 in the minute would raise it), and its seventh raises
// it with all 21 counted, from 3 addresses (had seven been few, 14 would
// leave it down; had only the seventh counted, 15).
TEST_F(LookupThrottle, TheAlarmSparesARegularsSixthFailureAtItsAddressAndCountsAllFromTheSeventh) {
    auto own = regular(1, QStringLiteral("127.0.52.1"));
    ASSERT_TRUE(own);
    std::vector<std::unique_ptr<FakeWorkstation>> others;
    for (int a = 0; a < 2; ++a) {
        others.push_back(from(QStringLiteral("127.0.53.%1").arg(a + 1)));
        ASSERT_TRUE(others.back());
        send(*others.back(), guesses(7, 300000 + 100 * a));
        ASSERT_EQ(others.back()->count(out::SessionNOK), 7);
    }
    const QByteArray ownCard = msg(in::CheckCardBalance, {QString::number(990001)});
    for (int i = 1; i <= 7; ++i) {
        send(*own, guesses(1, 400000 + i) + ownCard);
        ASSERT_EQ(own->count(out::SessionNOK), 1) << "failure " << i << " was not answered at once";
        ASSERT_EQ(own->count(out::SessionOK), 1) << i;
        if (i <= 6) EXPECT_FALSE(notice()) << "raised at the regular's failure " << i;
    }
    const Shown shown = shownAs(11047);
    ASSERT_TRUE(shown.matched) << (notice() ? notice()->Text.toStdString() : "no notice");
    EXPECT_EQ(shown.first, 21);
    EXPECT_EQ(shown.second, 3);
}

// Only a success soon after spares a regular's failure: a mistyped card is
// typed again right within a minute or two, a guess is not. A regular fails
// six at its address; half a minute later two other addresses fail fourteen.
// Its card looked up 40 s after its failures spares them (the alarm stays
// down); looked up 70 s after, or never, they count from the minute's end,
// and with the fourteen make the twenty of a minute. A regular's few
// failures were once spared whatever followed them.
TEST_F(LookupThrottle, ARegularsFailureIsSparedOnlyByItsWorkstationsSuccessWithinAMinute) {
    const struct {
        const char* what;
        int successAt;  // seconds after its failures; -1: none
        bool raised;
    } cases[] = {{"its card after 40 s", 40, false}, {"its card after 70 s", 70, true}, {"no success", -1, true}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        lookupthrottle::reset();
        modFunctions::subStatusBarMessageRemove(QStringLiteral("LOOKUP_GUESSES"));
        auto own = regular(round, QStringLiteral("127.0.55.%1").arg(round));
        ASSERT_TRUE(own);
        send(*own, guesses(6, 400000));
        ASSERT_EQ(own->count(out::SessionNOK), 6);
        pass(30);
        std::vector<std::unique_ptr<FakeWorkstation>> others;
        for (int a = 0; a < 2; ++a) {
            others.push_back(from(QStringLiteral("127.0.56.%1").arg(2 * round + a)));
            ASSERT_TRUE(others.back());
            send(*others.back(), guesses(7, 300000 + 100 * a));
        }
        bool raised = false;
        for (int second = 30; second < 80; ++second) {
            if (second == c.successAt) {
                send(*own, msg(in::CheckCardBalance, {QString::number(990000 + round)}));
                ASSERT_EQ(own->count(out::SessionOK), 1);
            }
            raised = raised || notice();
            pass(1);
        }
        EXPECT_EQ(raised, c.raised);
        own.reset();
        others.clear();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
    }
}

// Twenty regulars of a peer's own, each earned with a card of its own at an
// address of its own, guess six card numbers each in ten minutes and never
// look up a card of theirs: 120 failures, each a regular's at its address,
// told within the ten minutes. A regular's few failures were once spared
// whatever followed: such regulars made 1,168 failed look-ups an hour, and
// the alarm never rose.
TEST_F(LookupThrottle, TwentyRegularsGuessingSixEachInTenMinutesAreToldWithinThem) {
    std::vector<std::unique_ptr<FakeWorkstation>> peers;
    for (int a = 0; a < 20; ++a) {
        const QString address = QStringLiteral("127.0.54.%1").arg(a + 1);
        makeRegular(200 + a, 730000 + a, address);
        peers.push_back(from(address));
        ASSERT_TRUE(peers.back());
        send(*peers.back(), identity(200 + a));
        ASSERT_GT(regulars::standingOf(regulars::identityOf(*recordOf(*peers.back()))).since, 0) << a;
    }
    int raisedAt = -1;
    for (int second = 0; second < 600 && raisedAt < 0; ++second) {
        for (int a = 0; a < 20; ++a)
            if (second >= a * 5 && (second - a * 5) % 100 == 0) {
                send(*peers[a], guesses(1, 300000 + 1000 * a + second));
                ASSERT_EQ(peers[a]->count(out::SessionNOK), 1) << a << " at " << second;
            }
        if (notice()) raisedAt = second;
        pass(1);
    }
    EXPECT_GE(raisedAt, 0) << "not told within ten minutes";
    EXPECT_EQ(lookupthrottle::waiting(), 0);
}

// Regular identities a peer holds, however many and however it came by
// them, get from one address no more failed answers than one address gets
// (at most 30 the first minute, 15 a minute after), and are given nothing
// ahead of the others but the regulars' share: meanwhile a newcomer with a
// usable card on an address of its own is answered within 15 s each minute,
// and a regular known before the attack within a second. Thirty connections
// of one address guessing under forty identities once got 116 to 119 failed
// answers the first minute and 60 a minute after, served from both shares
// ahead of every other look-up, and no one else was answered while it
// lasted; the same with four identities on each of ten addresses.
TEST_F(LookupThrottle, RegularIdentitiesGetNoMoreThanAnAddressAndStarveNoOne) {
    addCard({123456, 0.5});
    auto known = regular(1, QStringLiteral("127.0.40.1"));
    struct Attack {
        const char* what;
        int addresses;
        int identitiesEach;
        int connectionsEach;
    };
    int made = 0;
    for (const Attack& attack : {Attack{"forty identities on one address", 1, 40, 30},
                                 Attack{"four identities on each of ten addresses", 10, 4, 3}}) {
        SCOPED_TRACE(attack.what);
        struct Guesser {
            std::unique_ptr<FakeWorkstation> w;
            int address = 0;
            int sent = 0;
            int next = 0;  // the next identity it names
        };
        std::vector<Guesser> guessers;
        std::vector<int> identities;
        for (int a = 0; a < attack.addresses; ++a) {
            for (int i = 0; i < attack.identitiesEach; ++i, ++made) makeRegular(made + 1, 700001 + made, QStringLiteral("127.0.41.%1").arg(a + 1));
            for (int c = 0; c < attack.connectionsEach; ++c) {
                Guesser g{from(QStringLiteral("127.0.41.%1").arg(a + 1)), a, 0, c % attack.identitiesEach};
                ASSERT_TRUE(g.w);
                g.w->sendRaw(msg(in::SessionType, {"2"}));
                guessers.push_back(std::move(g));
            }
        }
        const int firstIdentity = made - attack.addresses * attack.identitiesEach;
        const auto failedBy = [&](int address) {
            int n = 0;
            for (const Guesser& g : guessers)
                if (g.address == address) n += g.w->count(out::SessionNOK);
            return n;
        };
        std::vector<std::vector<int>> perMinute(attack.addresses);
        std::vector<int> before(attack.addresses, 0);
        int guess = 0;
        for (int minute = 0; minute < 4; ++minute) {
            auto newcomer = from(QStringLiteral("127.0.42.%1").arg(minute + 1));
            ASSERT_TRUE(newcomer);
            newcomer->sendRaw(msg(in::SessionType, {"2"}) + msg(in::CheckCardBalance, {"123456"}));
            known->sendRaw(msg(in::SessionType, {"2"}) + msg(in::CheckCardBalance, {QStringLiteral("990001")}));
            const int knownBefore = answers(*known);
            int newcomerAt = -1, knownAt = -1;
            for (int second = 0; second < 60; ++second) {
                int sent = 0;
                for (Guesser& g : guessers) {
                    if (answers(*g.w) == g.sent) {
                        const int named = firstIdentity + 1 + g.address * attack.identitiesEach + g.next;
                        g.next = (g.next + 1) % attack.identitiesEach;
                        g.w->sendRaw(identity(named) + msg(in::SessionType, {"2"}) +
                                     msg(in::CheckCardBalance, {QString::number(200000 + ++guess)}));
                        ++g.sent;
                    }
                    sent += g.sent;
                }
                // Every answer the program made by now has come.
                ASSERT_TRUE(FakeWorkstation::waitUntil([&] {
                    int got = 0;
                    for (const Guesser& g : guessers) got += answers(*g.w);
                    return got + lookupthrottle::waiting() >= sent;
                }));
                FakeWorkstation::settle(5);
                if (newcomerAt < 0 && newcomer->received().contains(out::SessionOK)) newcomerAt = second;
                if (knownAt < 0 && answers(*known) > knownBefore) knownAt = second;
                pass(1);
            }
            EXPECT_GE(newcomerAt, 0) << minute;
            EXPECT_LE(newcomerAt, 15) << minute;
            EXPECT_EQ(knownAt, 0) << minute;
            for (int a = 0; a < attack.addresses; ++a) {
                perMinute[a].push_back(failedBy(a) - before[a]);
                before[a] = failedBy(a);
            }
        }
        for (int a = 0; a < attack.addresses; ++a) {
            SCOPED_TRACE(a);
            EXPECT_LE(perMinute[a][0], 30);
            for (size_t m = 1; m < perMinute[a].size(); ++m) EXPECT_LE(perMinute[a][m], 15) << m;
        }
        guessers.clear();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }, 20000));
        lookupthrottle::reset();
    }
}

// The alarm as docs/link/lookups.md tells it, for failures sent at the
// start of each minute (`failed[m][a]`: address a's in minute m, the
// addresses in order, each one's together) from addresses that are
// regulars there (`own`) or not: raised by the failure that brings those
// that count to 20 in the last minute or 100 in the last ten (an address
// whose failures in the last ten minutes are all a regular's at that
// address and at most six counts none; past them, or with one failure of
// anyone else, all of them count), or by an address's eleventh in a minute,
// which waits. The minute it is raised in, or -1. (The cases keep under the
// café's sixty a minute.)
static int alarmRaisedAt(const std::vector<std::vector<int>>& failed, const std::vector<bool>& own) {
    const size_t addresses = own.size();
    for (size_t m = 0; m < failed.size(); ++m) {
        std::vector<int> tenBefore(addresses, 0);
        for (size_t k = m >= 9 ? m - 9 : 0; k < m; ++k)
            for (size_t a = 0; a < addresses; ++a) tenBefore[a] += failed[k][a];
        std::vector<int> now(addresses, 0);
        for (size_t a = 0; a < addresses; ++a)
            for (int f = 0; f < failed[m][a]; ++f) {
                ++now[a];
                if (now[a] > 10) return static_cast<int>(m);
                int minute = 0, ten = 0;
                for (size_t b = 0; b < addresses; ++b) {
                    const int n = tenBefore[b] + now[b];
                    if (own[b] && n <= 6) continue;
                    minute += now[b];
                    ten += n;
                }
                if (minute >= 20 || ten >= 100) return static_cast<int>(m);
            }
    }
    return -1;
}

// The alarm tells an attack from a busy café: failures spread thin over
// the café's own workstations, a few each in ten minutes, raise nothing (20
// regulars each looking a card up once a minute, two in five after a
// mistake or two, made 120 failures in ten minutes, at most six from one,
// and 30 customers at regulars mistyping once or twice in the same minute
// each raised it, naming an honest workstation), while an attack paced
// under the café's bound is seen once its failures over ten minutes pass
// what an honest café's busiest ten minutes make: six addresses guessing
// twice a minute each (a usable card in about an hour; once never told),
// twelve a minute from one address, two regulars of a peer's own guessing
// six a minute each (past their few, every failure counts), and a crowd of
// fresh addresses, copies of the café's regulars' names among them. The
// most mistakes measured in a café's busiest ten minutes of newcomers (78
// from 53 addresses) raise nothing. Each case as the model predicts.
TEST_F(LookupThrottle, TheAlarmSeesASlowAttackButNotAnHonestCafesBusiestMinutes) {
    struct Load {
        const char* what;
        int addresses;
        bool own;                                // each a regular at its address
        bool copied;                             // naming a regular of another address
        std::function<int(int, int)> failures;   // of address a in minute m
        int minutes;
    };
    const std::vector<Load> loads{
        {"six addresses guessing twice a minute", 6, false, false, [](int, int) { return 2; }, 10},
        {"an honest café's busiest ten minutes of newcomers", 53, false, false,
         [](int a, int m) {
             int n = 0;
             for (int k = m * 78 / 10; k < (m + 1) * 78 / 10; ++k) n += k % 53 == a;
             return n;
         },
         10},
        {"twenty regulars, a look-up a minute, two in five after a mistake or two", 20, true, false,
         [](int a, int m) { return (a + m) % 5 == 0 ? 2 : (a + m) % 5 == 2 ? 1 : 0; }, 10},
        {"thirty customers at regulars mistyping in the same minute", 30, true, false,
         [](int a, int m) { return m == 0 ? 1 + a % 2 : 0; }, 3},
        {"one address guessing twelve a minute", 1, false, false, [](int, int) { return 12; }, 10},
        {"two regulars of a peer's own guessing six a minute each", 2, true, false, [](int, int) { return 6; }, 10},
        {"a crowd of fresh addresses naming the café's regulars", 25, false, true,
         [](int, int m) { return m == 0 ? 1 : 0; }, 3},
    };
    int regular = 0;
    for (const Load& load : loads) {
        SCOPED_TRACE(load.what);
        lookupthrottle::reset();
        modFunctions::subStatusBarMessageRemove(QStringLiteral("LOOKUP_GUESSES"));
        std::vector<std::vector<int>> failed(static_cast<size_t>(load.minutes), std::vector<int>(load.addresses));
        for (int m = 0; m < load.minutes; ++m)
            for (int a = 0; a < load.addresses; ++a) failed[m][a] = load.failures(a, m);
        const int predicted = alarmRaisedAt(failed, std::vector<bool>(static_cast<size_t>(load.addresses), load.own));
        std::vector<std::unique_ptr<FakeWorkstation>> peers;
        std::vector<QByteArray> ownCard;  // a regular's look-up of its own card
        for (int a = 0; a < load.addresses; ++a) {
            const QString address = QStringLiteral("127.0.43.%1").arg(a + 1);
            peers.push_back(from(address));
            ASSERT_TRUE(peers.back());
            if (load.own || load.copied) {
                ++regular;
                const qint32 card = 720000 + regular;
                addCard({card, 0.5});
                makeRegular(regular, card, load.own ? address : QStringLiteral("127.0.46.%1").arg(a + 1));
                send(*peers.back(), identity(regular));
                if (load.own) ownCard.push_back(msg(in::CheckCardBalance, {QString::number(card)}));
            }
        }
        int raisedAt = -1;
        int sent = 0;
        for (int m = 0; m < load.minutes; ++m) {
            for (int a = 0; a < load.addresses; ++a)
                if (failed[m][a] > 0 || load.own) {
                    peers[a]->sendRaw(guesses(failed[m][a], 300000 + 1000 * a + 20 * m) +
                                      (load.own ? ownCard[static_cast<size_t>(a)] : QByteArray()));
                    sent += failed[m][a] + (load.own ? 1 : 0);
                }
            // Every look-up of the minute made (or waiting) before the clock
            // moves on, however slow the machine.
            ASSERT_TRUE(FakeWorkstation::waitUntil([&] {
                int got = 0;
                for (const auto& p : peers) got += answers(*p);
                return got == sent - lookupthrottle::waiting();
            })) << "minute " << m;
            if (raisedAt < 0 && notice()) raisedAt = m;
            pass(60);
        }
        EXPECT_EQ(raisedAt, predicted);
        if (predicted >= 0) EXPECT_LE(predicted, 8);
        peers.clear();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }, 20000));
    }
}

// The alarm names the address whose failures are the bulk, its regular
// identities' included, and never the bystander with a few: a peer's
// regular identities failing from one address beside a customer who
// mistyped four times on another once had the log say "most by" the
// customer, the peer's address named nowhere. (No success of theirs follows
// their failures: they count a minute after they came, and the log's line
// comes half a minute after that.)
TEST_F(LookupThrottle, TheAlarmNamesTheAddressOfTheBulkRegularIdentitiesIncluded) {
    auto customer = from(QStringLiteral("127.0.44.2"));
    ASSERT_TRUE(customer);
    send(*customer, guesses(4, 300000));
    std::vector<std::unique_ptr<FakeWorkstation>> peer;
    for (int i = 0; i < 10; ++i) {
        makeRegular(100 + i, 710000 + i, QStringLiteral("127.0.44.1"));
        peer.push_back(from(QStringLiteral("127.0.44.1")));
        ASSERT_TRUE(peer.back());
        peer.back()->sendRaw(identity(100 + i) + guesses(3, 500000 + 10 * i));
    }
    pass((lookupalarm::kSparedWithinMs + lookupthrottle::kWindowMs / 2) / 1000);
    const Shown shown = shownAs(11047);
    ASSERT_TRUE(shown.matched) << (notice() ? notice()->Text.toStdString() : "no notice");
    EXPECT_EQ(shown.third, QStringLiteral("127.0.44.1"));
    const QStringList lines = alarmLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(QStringLiteral("most by 127.0.44.1 ("))) << lines.last().toStdString();
}

// The alarm names the address that failed most in the ten minutes it counts,
// as its text says (the last minute's failures, then the address that failed
// most in the last ten), and not the last minute's: an address that failed
// eight times three minutes ago is named beside one that failed five times in
// the last minute, once a crowd of fresh addresses raises it; the log names
// both with their ten minutes' failures.
TEST_F(LookupThrottle, TheAlarmNamesTheAddressThatFailedMostInItsTenMinutes) {
    auto early = from(QStringLiteral("127.0.48.1"));
    auto late = from(QStringLiteral("127.0.48.2"));
    ASSERT_TRUE(early && late);
    send(*early, guesses(8, 300000));
    pass(180);
    EXPECT_FALSE(notice());
    send(*late, guesses(5, 400000));
    std::vector<std::unique_ptr<FakeWorkstation>> crowd;
    for (int a = 0; a < 20; ++a) {
        crowd.push_back(from(QStringLiteral("127.0.49.%1").arg(a + 1)));
        ASSERT_TRUE(crowd.back());
        send(*crowd.back(), guesses(1, 500000 + a));
    }
    pass(lookupalarm::kRefreshMs / 1000);
    const Shown shown = shownAs(11047);
    ASSERT_TRUE(shown.matched) << (notice() ? notice()->Text.toStdString() : "no notice");
    EXPECT_EQ(shown.first, 25);
    EXPECT_EQ(shown.second, 21);
    EXPECT_EQ(shown.third, QStringLiteral("127.0.48.1"));
    // The text names the span of the address it names, ten minutes, between
    // the last minute's figures and the address.
    const QString text = modFunctions::funLoadResString(11047, QStringLiteral("<1>"), QStringLiteral("<2>"),
                                                        QStringLiteral("<3>"));
    EXPECT_TRUE(text.mid(text.indexOf(QStringLiteral("<2>")), text.indexOf(QStringLiteral("<3>")) - text.indexOf(QStringLiteral("<2>")))
                    .contains(QStringLiteral("10")))
        << text.toStdString();
    pass(lookupthrottle::kWindowMs / 2000);
    ASSERT_FALSE(alarmLines().isEmpty());
    EXPECT_TRUE(alarmLines().last().contains(QStringLiteral("most by 127.0.48.1 (8), 127.0.48.2 (5) and 20 by other")))
        << alarmLines().last().toStdString();
}
