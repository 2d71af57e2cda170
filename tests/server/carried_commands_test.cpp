// A workstation whose link broke half-open comes back on a new connection
// while its old one, silent, still holds its session and its tile: the
// operator's end of use or pause given to that tile meanwhile is carried
// with the session and done on the connection that takes it, however the
// wait ends, and never on a session its workstation has left. The figures
// expected are the workstation's own count: it counts its credit down by
// the seconds played. The tests move the program's clock.
#include "support/held_up_fixture.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "database/db_main.h"
#include "database/session_counts.h"
#include "server/carried_commands.h"
#include "server/workstation_server.h"
#include "support/day_units.h"

using namespace protocol;

namespace {
QByteArray bare(const char* tag) { return QByteArray(tag) + E; }
}  // namespace

class CarriedCommands : public HeldUpTest {
protected:
    // Card 111111 (0.5) on pc1, played down to 0.45 and written back.
    qint32 playing(std::unique_ptr<FakeWorkstation>& old) {
        addCard({111111, 0.5});
        addCard({222222, 0.5});
        old = station(1);
        const qint32 id = openCardSession(*old, 111111);
        playTo(*old, 0.45);
        send(*old, msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();
        return id;
    }
    // ... whose link breaks half-open: pc1 is back at once on `back`, and
    // its resume waits for the old connection to fall silent.
    qint32 breakHalfOpen(std::unique_ptr<FakeWorkstation>& old, std::unique_ptr<FakeWorkstation>& back) {
        const qint32 id = playing(old);
        back = station(1);
        send(*back, resumeOf(id) + msg(in::WorkstationState, {"6"}));
        return id;
    }
    // The workstation's report `s` seconds into its play on the new link.
    static QByteArray countAfter(int s, const char* state = "6") {
        return msg(in::RemainingTime, {day(0.45 - s * kSecond)}) + msg(in::WorkstationState, {state});
    }
    // Ten seconds of play on the new link, a report every five, a pass after each.
    void playTen(FakeWorkstation& back) {
        for (int s = 5; s <= 10; s += 5) {
            appclock::advance(5000);
            send(back, countAfter(s));
            server->tmrStateUpdade_Timer();
        }
    }
    void give(FakeWorkstation& old, const char* tag) {
        const auto r = recordOf(old);
        ASSERT_TRUE(r);
        carriedcommands::give(*r, tag);
    }
    // The next row of a table: a fresh listener, an empty café.
    void nextRow(std::unique_ptr<FakeWorkstation>& old, std::unique_ptr<FakeWorkstation>& back) {
        old.reset();
        back.reset();
        killAndRestart();
        for (const char* table :
             {"cards", "journ_sessions", "journ_income", "session_counts", "sessions_over", "carried_commands", "carried_sales"})
            dbMain.run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }
    // What pc1 reports `s` seconds after the resume it waited with: a card
    // counted down from 0.45, or post-paid a minute in. Its count first: a
    // state below 5 ends the reading of counts.
    static QByteArray report(bool postPaid, double s, const char* state = "6") {
        const QByteArray st = msg(in::WorkstationState, {state});
        if (!postPaid) return msg(in::RemainingTime, {day(0.45 - s * kSecond)}) + st;
        return msg(in::ConnectedTime, {day((60 + s) * kSecond)}) +
               msg(in::UserBalance, {QString::number((60 + s) / 60, 'f', 2)}) + st;
    }
    static QByteArray resumeOf(qint32 id, bool postPaid = false) {
        return QByteArray(in::SessionResume) + QStringLiteral("6#1#%1#%2#").arg(id).arg(postPaid ? 1 : 2).toLatin1() + E;
    }
    // pc1 plays card 111111 or post-paid; its link breaks half-open, it is
    // back at once on `back`, its resume waiting, and the operator ends its
    // use on the old tile; it plays 10 s on the new link.
    qint32 closedWhileComingBack(bool postPaid, std::unique_ptr<FakeWorkstation>& old,
                                 std::unique_ptr<FakeWorkstation>& back) {
        addCard({111111, 0.5});
        old = station(1);
        const qint32 id = postPaid ? openPostPaidSession(*old) : openCardSession(*old, 111111);
        if (postPaid) {
            send(*old, msg(in::WorkstationState, {"6"}));
            appclock::advance(60000);
            send(*old, report(true, 0));
        } else {
            playTo(*old, 0.45);
            send(*old, msg(in::WorkstationState, {"6"}));
        }
        server->tmrStateUpdade_Timer();
        back = station(1);
        send(*back, resumeOf(id, postPaid) + msg(in::WorkstationState, {"6"}));
        give(*old, out::SessionClose);
        for (int s = 5; s <= 10; s += 5) {
            appclock::advance(5000);
            send(*back, report(postPaid, s));
            server->tmrStateUpdade_Timer();
        }
        return id;
    }
    // The session is over, the card or the income row holding what pc1
    // counted in `played` seconds, and the close done and said so.
    void expectEndedAsCounted(bool postPaid, qint32 id, double played) {
        EXPECT_EQ(sessioncounts::endOf(id), sessioncounts::End::Ended);
        if (postPaid) {
            EXPECT_NEAR(value(QStringLiteral("SELECT income FROM journ_income WHERE session_id = ?"), id).toDouble(),
                        QString::number((60 + played) / 60, 'f', 2).toDouble(), 1e-4);
        } else {
            EXPECT_NEAR(cardCredit(111111), 0.45 - played * kSecond, 1e-9)
                << (0.45 - cardCredit(111111)) / kSecond << " s booked of " << played;
        }
        EXPECT_EQ(count(QStringLiteral("carried_commands")), 0);
        EXPECT_EQ(notice(id), modFunctions::funLoadResString(11191, QStringLiteral("PC-1"))) << "the close is done";
    }
    QString lastBox() const { return env.presenter.last() ? env.presenter.last()->text : QString(); }
    // What the status bar says of the session's carried commands.
    static QString notice(qint32 session) {
        const auto n = colStatusBarMessages.item(QStringLiteral("CARRIED_") + QString::number(session));
        return n ? n->Text : QString();
    }
    static QString carriedBox() { return modFunctions::funLoadResString(11125, QStringLiteral("PC-1"), QStringLiteral("X")); }
    // The box that says the command is carried, whatever its seconds.
    bool saidCarried() const {
        const QString expected = carriedBox();
        return lastBox().startsWith(expected.left(expected.indexOf(u'X')));
    }
};

// {the new connection takes the session, it closes before, the program
// stops, the program is killed and started again, the new connection held
// beyond the places of a full café}: the end of use given to the old
// connection's tile while the resume waits is done: the connection that
// takes the session is told (the new one, or, where it went first, the one
// the workstation comes back on), the session is ended with what its
// workstation reported and, under a keep-credit constant of 0, the card
// cleared. Before, the close went to the old connection only: the customer
// played on, the card kept 0.45 less 10 s and more, the count stayed "not
// ended", and nothing in the log said.
TEST_F(CarriedCommands, AnEndOfUseGivenWhileTheResumeWaitsIsDoneHoweverTheWaitEnds) {
    enum class Cut { Taken, ConnectionCloses, ProgramStops, ProgramKilled, HeldBeyondThePlaces };
    const std::pair<Cut, const char*> cuts[] = {{Cut::Taken, "the new connection takes the session"},
                                                {Cut::ConnectionCloses, "the new connection closes first"},
                                                {Cut::ProgramStops, "the program stops in order"},
                                                {Cut::ProgramKilled, "the program is killed and started again"},
                                                {Cut::HeldBeyondThePlaces, "the new connection waits beyond the places"}};
    conConstRecord.srvCrdKeepCredit = 0;
    for (const auto& [cut, name] : cuts) {
        SCOPED_TRACE(name);
        lngWorkstationCount = cut == Cut::HeldBeyondThePlaces ? 1 : 20;
        std::unique_ptr<FakeWorkstation> old, back;
        qint32 id = 0;
        if (cut == Cut::HeldBeyondThePlaces) {
            id = playing(old);
            // Every place held: the new connection waits apart, unanswered,
            // keeping what it sends.
            back = std::make_unique<FakeWorkstation>(server->listeningPort());
            ASSERT_TRUE(back->connectToServer());
            back->sendRaw(msg(in::WorkstationName, {"PC-1"}) +
                          msg(in::ComputerName, {"pc1", "user", "0", "020000000001"}) + resumeOf(id) +
                          msg(in::WorkstationState, {"6"}));
            ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return server->heldApartFor(*recordOf(*old)).has_value(); }));
        } else {
            id = breakHalfOpen(old, back);
        }
        give(*old, out::SessionClose);
        EXPECT_TRUE(saidCarried()) << lastBox().toStdString();
        EXPECT_TRUE(old->waitForReceived(bare(out::SessionClose))) << "the old connection is sent it all the same";
        if (cut == Cut::HeldBeyondThePlaces) {
            for (int s = 5; s <= 10; s += 5) {
                appclock::advance(5000);
                back->sendRaw(countAfter(s));
            }
            FakeWorkstation::settle(50);
        } else {
            playTen(*back);
        }
        appclock::advance(1000);
        // The connection that takes the session is told, and the workstation
        // ends with its last count a moment later; else it plays on. Its
        // answer shows the close reached it.
        const auto told = [&](FakeWorkstation& taker) {
            server->tmrStateUpdade_Timer();
            ASSERT_TRUE(recordOf(taker));
            EXPECT_EQ(recordOf(taker)->SessionID, id);
            if (taker.waitForReceived(bare(out::SessionClose))) {
                appclock::advance(200);
                send(taker, countAfter(11, "2"));
                server->tmrStateUpdade_Timer();
            } else {
                ADD_FAILURE() << "the connection that took the session is not told";
            }
        };
        switch (cut) {
        case Cut::Taken:
        case Cut::HeldBeyondThePlaces:
            fallSilent(*old);
            told(*back);
            break;
        case Cut::ConnectionCloses:
        case Cut::ProgramKilled:
            // Gone before it took the session, never told: the workstation
            // plays on and comes back once more, and is told there.
            if (cut == Cut::ConnectionCloses) closeThenFallSilent(*back, *old);
            else killAndRestart();
            back = station(1);
            send(*back, resumeOf(id) + countAfter(11));
            told(*back);
            break;
        case Cut::ProgramStops:
            stopInOrder();
            EXPECT_TRUE(back->waitForReceived(bare(out::SessionClose))) << "the new connection is told";
            break;
        }
        EXPECT_FALSE(value(QStringLiteral("SELECT date_end FROM journ_sessions WHERE ID = ?"), id).isNull());
        EXPECT_EQ(sessioncounts::endOf(id), sessioncounts::End::Ended) << "closed as one that may go on";
        EXPECT_NEAR(cardCredit(111111), 0.0, 1e-9) << "the keep-credit constant of 0 not applied: "
                                                     << (0.45 - cardCredit(111111)) / kSecond << " s taken off";
        EXPECT_EQ(count(QStringLiteral("carried_commands")), 0);
        EXPECT_TRUE(env.logText().contains(QStringLiteral("carriedCommands: session %1: the operator's end of use").arg(id)));
        nextRow(old, back);
    }
}

// Under a keep-credit constant of 1 the close books what the workstation
// counted, no more: 10 s on the new link.
TEST_F(CarriedCommands, ACarriedEndOfUseBooksWhatTheWorkstationCounted) {
    std::unique_ptr<FakeWorkstation> old, back;
    const qint32 id = breakHalfOpen(old, back);
    give(*old, out::SessionClose);
    playTen(*back);
    fallSilent(*old);
    server->tmrStateUpdade_Timer();
    ASSERT_TRUE(back->waitForReceived(bare(out::SessionClose))) << env.logText().toStdString();
    send(*back, countAfter(10, "2"));
    EXPECT_EQ(sessioncounts::endOf(id), sessioncounts::End::Ended);
    EXPECT_NEAR(cardCredit(111111), 0.45 - 10 * kSecond, 1e-9);
}

// What is carried is done only on the session it was given for, while it
// plays: a customer who ends while the resume waits, the next one logging
// on at once with card 222222, gets neither the close nor the pause the
// operator gave the old tile; they go with a log line.
TEST_F(CarriedCommands, NothingCarriedReachesTheNextCustomer) {
    for (const char* tag : {out::SessionClose, out::PauseWksn}) {
        SCOPED_TRACE(tag);
        std::unique_ptr<FakeWorkstation> old, back;
        const qint32 id = breakHalfOpen(old, back);
        give(*old, tag);
        appclock::advance(5000);
        send(*back, countAfter(5, "2") + msg(in::SessionOpen, {"2", "", "222222", "2"}));
        fallSilent(*old);
        server->tmrStateUpdade_Timer();
        server->tmrStateUpdade_Timer();
        ASSERT_TRUE(recordOf(*back));
        EXPECT_GT(recordOf(*back)->SessionID, id) << "the next customer's session";
        EXPECT_EQ(back->count(bare(tag)), 0);
        EXPECT_EQ(count(QStringLiteral("carried_commands")), 0);
        EXPECT_TRUE(env.logText().contains(QStringLiteral("session %1: the operator's").arg(id)));
        EXPECT_NEAR(cardCredit(111111), 0.45 - 5 * kSecond, 1e-9);
        nextRow(old, back);
    }
}

// Of the pause commands the last one given is carried, and an end of use
// makes them moot: after the decision the new connection gets exactly one.
TEST_F(CarriedCommands, TheLastPauseCommandIsCarriedAndAnEndOfUseOutweighsThem) {
    const struct {
        std::vector<const char*> given;
        const char* done;
    } cases[] = {{{out::PauseWksn}, out::PauseWksn},
                 {{out::PauseWksn, out::UnPauseWksn}, out::UnPauseWksn},
                 {{out::PauseFollowWksn, out::SessionClose}, out::SessionClose},
                 {{out::SessionClose, out::PauseLocKWksn}, out::SessionClose}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.done);
        std::unique_ptr<FakeWorkstation> old, back;
        breakHalfOpen(old, back);
        for (const char* tag : c.given) give(*old, tag);
        fallSilent(*old);
        send(*back, msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();
        EXPECT_TRUE(back->waitForReceived(bare(c.done)));
        for (const char* tag : {out::PauseWksn, out::UnPauseWksn, out::PauseFollowWksn, out::PauseLocKWksn, out::SessionClose})
            EXPECT_EQ(back->count(bare(tag)), tag == c.done ? 1 : 0) << tag;
        nextRow(old, back);
    }
}

// A peer naming the workstation connects while the workstation itself is
// alive: a command given before the old connection's next report is sent
// to it and carried; its report shows it alive, and what was carried goes
// (it reached it). The peer's resume is refused at the liveness limit and
// gets nothing carried. A command given after the report goes straight to
// the workstation, no box, nothing carried.
TEST_F(CarriedCommands, AWorkstationAliveAfterAllGetsItsCommandsAndNothingIsCarried) {
    std::unique_ptr<FakeWorkstation> old, peer;
    breakHalfOpen(old, peer);
    give(*old, out::PauseWksn);
    ASSERT_EQ(count(QStringLiteral("carried_commands")), 1);
    EXPECT_TRUE(old->waitForReceived(bare(out::PauseWksn)));
    appclock::advance(5000);
    send(*old, msg(in::WorkstationState, {"9"}));
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(count(QStringLiteral("carried_commands")), 0);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("reached it: that connection has reported since")));

    const qsizetype boxes = env.presenter.boxes.size();
    give(*old, out::UnPauseWksn);
    EXPECT_TRUE(old->waitForReceived(bare(out::UnPauseWksn)));
    EXPECT_EQ(env.presenter.boxes.size(), boxes);
    EXPECT_EQ(count(QStringLiteral("carried_commands")), 0);

    // Both report on; the peer's resume is refused at the liveness limit.
    for (int s = 0; s < 7; ++s) {
        appclock::advance(5000);
        send(*old, msg(in::WorkstationState, {"6"}));
        peer->sendRaw(msg(in::WorkstationState, {"6"}));
        FakeWorkstation::settle(20);
        server->tmrStateUpdade_Timer();
    }
    ASSERT_TRUE(recordOf(*peer));
    EXPECT_TRUE(recordOf(*peer)->ResumesAwaitingHolder.isEmpty());
    EXPECT_EQ(peer->count(bare(out::PauseWksn)) + peer->count(bare(out::UnPauseWksn)), 0);
}

// A sale to the account while the resume waits: booked and in the account at
// once, the operator told it reaches the workstation once its new connection
// takes the session; nothing to the old connection, whose link is gone. It
// is handed (sent, and pending for the count) to the first connection heard
// from that holds the session, once, however the wait ends; a session its
// workstation ends meanwhile leaves it in the account. The card is left
// what the workstation counted with the hour in it. Before, the hour went to
// the old connection only: the workstation never had it, the operator was
// not told, and it stayed in the account for the next session.
TEST_F(CarriedCommands, ASaleWhileTheResumeWaitsReachesTheCustomerOnce) {
    enum class End { Taken, AliveAfterAll, ProgramKilled, SessionEnds };
    const std::pair<End, const char*> ends[] = {{End::Taken, "the new connection takes the session"},
                                                {End::AliveAfterAll, "the old connection reports again"},
                                                {End::ProgramKilled, "the program is killed, the workstation resumes"},
                                                {End::SessionEnds, "the customer ends while the resume waits"}};
    constexpr double kHour = 1.0 / 24;
    const QByteArray recharge(out::RechargeCard);
    for (const auto& [end, name] : ends) {
        SCOPED_TRACE(name);
        std::unique_ptr<FakeWorkstation> old, back;
        const qint32 id = breakHalfOpen(old, back);
        env.presenter.boxes.clear();
        old->clearReceived();
        appclock::advance(1000);
        const qint32 income = sell(111111, {}, kHour);
        const QString box = modFunctions::funLoadResString(11129, QStringLiteral("PC-1"), QStringLiteral("X"));
        EXPECT_EQ(env.presenter.boxes.size(), 1);
        EXPECT_TRUE(lastBox().startsWith(box.left(box.indexOf(u'X')))) << lastBox().toStdString();
        EXPECT_NEAR(cardCredit(111111), 0.45 + kHour, 1e-9) << "in the account at once";
        FakeWorkstation::settle(30);
        EXPECT_EQ(old->count(recharge), 0) << "sent to a link that is gone";
        std::unique_ptr<FakeWorkstation>* playsOn = &back;
        switch (end) {
        case End::Taken:
            playTen(*back);
            fallSilent(*old);
            server->tmrStateUpdade_Timer();
            break;
        case End::AliveAfterAll:
            playsOn = &old;
            appclock::advance(5000);
            send(*old, msg(in::RemainingTime, {day(0.45 - 10 * kSecond)}) + msg(in::WorkstationState, {"6"}));
            server->tmrStateUpdade_Timer();
            break;
        case End::ProgramKilled:
            playTen(*back);
            killAndRestart();
            back = station(1);
            send(*back, resumeOf(id) + countAfter(10));
            server->tmrStateUpdade_Timer();
            break;
        case End::SessionEnds:
            appclock::advance(10000);
            send(*back, countAfter(10, "2") + msg(in::SessionOpen, {"2", "", "222222", "2"}));
            fallSilent(*old);
            server->tmrStateUpdade_Timer();
            server->tmrStateUpdade_Timer();
            FakeWorkstation::settle(30);
            EXPECT_EQ(back->count(recharge), 0) << "nothing reaches the next customer";
            EXPECT_EQ(count(QStringLiteral("carried_sales")), 0);
            EXPECT_NEAR(cardCredit(111111), 0.45 - 10 * kSecond + kHour, 1e-9) << "the hour stays in the account";
            nextRow(old, back);
            continue;
        }
        ASSERT_TRUE((*playsOn)->waitForReceived(recharge)) << "the workstation the customer sits at is sent the hour";
        FakeWorkstation::settle(30);
        EXPECT_EQ((*playsOn)->count(recharge), 1);
        EXPECT_EQ(count(QStringLiteral("carried_sales")), 0);
        server->tmrStateUpdade_Timer();
        EXPECT_EQ((*playsOn)->count(recharge), 1) << "handed once";
        // It counts the hour in and plays five seconds more.
        appclock::advance(5000);
        send(**playsOn, msg(in::RemainingTime, {day(0.45 + kHour - 15 * kSecond)}) + msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(cardCredit(111111), 0.45 + kHour - 15 * kSecond, 1e-9)
            << (cardCredit(111111) - 0.45 - kHour) / kSecond << " s";
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM journ_income WHERE ID = ?"), income).toInt(), 1);
        nextRow(old, back);
    }
}

// The connection that took the session is told the carried end of use, but
// it never reaches the customer: that link breaks half-open too (the
// workstation comes back a third time), or the program is killed before
// what it sent left it (its outbox goes with it) and the workstation
// resumes on the next run. The close is done on the connection that resumes
// the session then. Before, what was carried went as it was handed to the
// second connection: the customer played on, and the log said it was done.
TEST_F(CarriedCommands, AnEndOfUseThatNeverReachedTheConnectionThatTookTheSessionIsDoneOnTheNext) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed before it left" : "that link broke too");
        std::unique_ptr<FakeWorkstation> old, back;
        const qint32 id = breakHalfOpen(old, back);
        give(*old, out::SessionClose);
        fallSilent(*old);
        server->tmrStateUpdade_Timer();
        ASSERT_TRUE(recordOf(*back));
        ASSERT_EQ(recordOf(*back)->SessionID, id);
        std::unique_ptr<FakeWorkstation> third;
        if (killed) {
            killAndRestart();  // before the event loop sends what the tick queued
            third = station(1);
            send(*third, resumeOf(id) + msg(in::WorkstationState, {"6"}));
        } else {
            appclock::advance(1000);
            third = station(1);
            send(*third, resumeOf(id) + msg(in::WorkstationState, {"6"}));
            fallSilent(*back);
        }
        server->tmrStateUpdade_Timer();
        ASSERT_TRUE(recordOf(*third));
        EXPECT_EQ(recordOf(*third)->SessionID, id);
        server->tmrStateUpdade_Timer();
        EXPECT_TRUE(third->waitForReceived(bare(out::SessionClose), 1000)) << "the customer plays on";
        third.reset();
        nextRow(old, back);
    }
}

// A peer that copied a live workstation's names and adapter claims its
// session again after each of its reports (every 10 s): the operator's
// commands of the machine to it (a chat line, the shutdown, the recharge
// dialog) are refused only while a claim that no report has yet answered
// waits, not for as long as the peer goes on. Once the workstation has
// reported while a claim of its session waited, it is a live workstation
// until that claim has gone. Before, every claim held its commands up
// afresh: refused 110 of the 120 seconds.
TEST_F(CarriedCommands, APeerClaimingALiveWorkstationAgainAndAgainHoldsUpItsCommandsOnce) {
    std::unique_ptr<FakeWorkstation> live;
    const qint32 id = playing(live);
    std::vector<std::unique_ptr<FakeWorkstation>> peer;
    int refused = 0;
    for (int s = 0; s < 120; ++s) {
        if (s % 10 == 0) {
            send(*live, msg(in::WorkstationState, {"6"}));
            // A new connection each time: a connection keeps at most four waiting.
            peer.push_back(station(1));
            send(*peer.back(), resumeOf(id));
        }
        appclock::advance(1000);
        server->tmrStateUpdade_Timer();
        ASSERT_TRUE(recordOf(*live)) << s;
        if (carriedcommands::awaitedSince(*recordOf(*live))) ++refused;
    }
    EXPECT_LE(refused, 10) << "seconds of 120 its commands were refused";
}


// The end of use given while pc1 comes back, its new connection gone before
// its resume was decided: its own close (the link broke once more), then the
// wait decided by the tick or cut short by an orderly stop; or the program
// killed and started 10 s or 2 hours later. pc1 was never told: it plays
// on and comes back once more. That connection takes the session and is
// told; what pc1 played until then is booked, card and post-paid, as it
// counted it. Before, the session was ended as the new connection went:
// pc1's next resume was refused as ended, and what it played in between
// (the gap, and a moment more) was booked nowhere.
TEST_F(CarriedCommands, ACloseTheCustomerWasNeverToldOfBooksHisPlayUntilHeIsTold) {
    enum class Way { Closes, ClosesThenStop, Killed };
    const struct {
        Way way;
        qint64 gapMs;  // from the cut to pc1 back
        const char* name;
    } ways[] = {{Way::Closes, 2000, "the new connection closes, the tick decides"},
                {Way::ClosesThenStop, 10000, "the new connection closes, the program stops"},
                {Way::Killed, 10000, "the program is killed and started 10 s later"},
                {Way::Killed, 2 * 3600 * 1000, "the program is killed and started 2 hours later"}};
    for (const bool postPaid : {false, true}) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(w.name) + (postPaid ? ", post-paid" : ", card"));
            std::unique_ptr<FakeWorkstation> old, back;
            const qint32 id = closedWhileComingBack(postPaid, old, back);
            appclock::advance(1000);
            switch (w.way) {
            case Way::Closes: closeThenFallSilent(*back, *old); break;
            case Way::ClosesThenStop:
                back->close();
                ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
                stopInOrder();
                old.reset();
                killAndRestart();  // started again
                break;
            case Way::Killed: killAndRestart(); break;
            }
            EXPECT_FALSE(sessioncounts::endOf(id) == sessioncounts::End::Ended) << "ended, its workstation never told";
            server->tmrStateUpdade_Timer();
            EXPECT_EQ(notice(id), modFunctions::funLoadResString(11190, QStringLiteral("PC-1"))) << "the close waits";
            appclock::advance(w.gapMs);
            // pc1 has played on all the while.
            const double played = 11 + w.gapMs / 1000.0;
            auto again = station(1);
            send(*again, resumeOf(id, postPaid) + report(postPaid, played));
            server->tmrStateUpdade_Timer();
            ASSERT_TRUE(recordOf(*again));
            EXPECT_EQ(recordOf(*again)->SessionID, id) << "its resume is refused";
            ASSERT_TRUE(again->waitForReceived(bare(out::SessionClose))) << "it is not told";
            // Told, it ends with its count a moment later.
            appclock::advance(200);
            send(*again, report(postPaid, played + 0.2, postPaid ? "4" : "2"));
            server->tmrStateUpdade_Timer();
            expectEndedAsCounted(postPaid, id, played + 0.2);
            again.reset();
            nextRow(old, back);
        }
    }
}

// The program stops in order while pc1's new connection waits, a close
// carried: that connection is told at once and the session ends with what
// pc1 counted when told (the stop comes as its count does), card and
// post-paid.
TEST_F(CarriedCommands, AStopWhileTheNewConnectionWaitsTellsItAndBooksWhatItCounted) {
    for (const bool postPaid : {false, true}) {
        SCOPED_TRACE(postPaid ? "post-paid" : "card");
        std::unique_ptr<FakeWorkstation> old, back;
        const qint32 id = closedWhileComingBack(postPaid, old, back);
        stopInOrder();
        EXPECT_TRUE(back->waitForReceived(bare(out::SessionClose))) << "the new connection is not told";
        expectEndedAsCounted(postPaid, id, 10);
        nextRow(old, back);
    }
}

// A pause given while pc1 comes back is done on the connection that takes
// the session: pc1 pauses a second after its last count, stays paused 20 s
// and ends there. The second it played before the pause is booked; before,
// it was lost: the count its new connection sent while its resume waited
// was read as one from before the break, which books nothing up to a pause.
// A pause whose new connection goes first (the program killed) is never
// done: pc1 plays on, and the status bar says so (before, only the log).
TEST_F(CarriedCommands, ACarriedPauseBooksThePlayUpToItAndOneNeverDoneIsTold) {
    std::unique_ptr<FakeWorkstation> old, back;
    qint32 id = breakHalfOpen(old, back);
    give(*old, out::PauseWksn);
    playTen(*back);
    appclock::advance(1000);
    fallSilent(*old);
    server->tmrStateUpdade_Timer();
    ASSERT_TRUE(back->waitForReceived(bare(out::PauseWksn)));
    send(*back, msg(in::WorkstationState, {"9"}) + msg(in::RemainingTime, {day(0.45 - 11 * kSecond)}));
    server->tmrStateUpdade_Timer();
    appclock::advance(20000);
    send(*back, msg(in::WorkstationState, {"9"}) + msg(in::RemainingTime, {day(0.45 - 11 * kSecond)}));
    server->tmrStateUpdade_Timer();
    send(*back, msg(in::WorkstationState, {"2"}));
    EXPECT_EQ(sessioncounts::endOf(id), sessioncounts::End::Ended);
    EXPECT_NEAR(cardCredit(111111), 0.45 - 11 * kSecond, 1e-9) << (0.45 - cardCredit(111111)) / kSecond << " s";
    EXPECT_TRUE(notice(id).isEmpty()) << notice(id).toStdString();

    nextRow(old, back);
    id = breakHalfOpen(old, back);
    give(*old, out::PauseWksn);
    playTen(*back);
    killAndRestart();
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(count(QStringLiteral("carried_commands")), 0);
    EXPECT_EQ(notice(id), modFunctions::funLoadResString(11192, QStringLiteral("PC-1")));
}
