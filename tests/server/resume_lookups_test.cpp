// A resume checks a session and, ended, its card or login: it is a look-up
// of the throttle as a session request is. One that names what is not the
// workstation's is a failure of its address, its connection and the café;
// past the free failures it waits its turn, and nothing the peer gets before
// its turn depends on whether it was right. The tests move the program's
// clock.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "server/lookup_throttle.h"

using namespace protocol;

namespace {
// An ended report of a card or member session: 0.1 day used.
QByteArray ended(qint32 id, const QString& kind, const QString& account) {
    return resume(QStringLiteral("2#0#%1#%2##0.1#0#0#45000.5#%3#0.1#").arg(id).arg(kind, account));
}
}  // namespace

class ResumeLookups : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        appclock::freezeMonotonic(1000000);
        lngWorkstationCount = 150;
    }
    // A session opened on workstation n (computer "pc<n>"), seen running,
    // whose link dropped.
    qint32 dropped(int n, const std::function<qint32(FakeWorkstation&)>& open) {
        auto w = station(n);
        const qint32 id = open(*w);
        send(*w, msg(in::WorkstationState, {"6"}));
        server->tmrStateUpdade_Timer();  // the row names its computer
        const int before = colWorkstations.count();
        w->close();
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return colWorkstations.count() == before - 1; }));
        return id;
    }
    static void pass(qint64 seconds) {
        for (qint64 i = 0; i < seconds; ++i) {
            appclock::advance(1000);
            lookupthrottle::releaseDue();
        }
    }
};

// A session that does not exist and one that ran on another computer are
// alike to the peer (a running resume of either is told to close) and each
// is a failed look-up, as an ended report naming another card, or of another
// kind, is, and a report that says neither running nor ended (no
// workstation sends one: bounded, it cannot fill the journal with events).
// The ended report of the session's own card is none, and books.
TEST_F(ResumeLookups, AResumeNamingWhatIsNotTheWorkstationsIsAFailedLookUp) {
    addCard({123456, 0.5});
    addMember({"ann", "pw", 0.5});
    const qint32 card = dropped(1, [&](FakeWorkstation& w) { return openCardSession(w, 123456); });
    const qint32 member = dropped(2, [&](FakeWorkstation& w) { return openMemberSession(w, "ann"); });
    appclock::advance(3 * 3600000);  // what the ended reports say was used could pass
    auto w = station(1);
    const struct {
        const char* what;
        QByteArray report;
        bool failed;
        bool toldToClose;
    } cases[] = {
        {"running, no such session", running(9999, "2"), true, true},
        {"running, another computer's session", running(member, "4"), true, true},
        {"ended, no such session", ended(9999, "2", "123456"), true, false},
        {"ended, another computer's session", ended(member, "4", "ann"), true, false},
        {"ended, another card", ended(card, "2", "654321"), true, false},
        {"ended, another kind", ended(card, "4", "ann"), true, false},
        {"neither running nor ended", resume(QStringLiteral("6#7#%1#2#").arg(card)), true, false},
        {"ended, the session's own card", ended(card, "2", "123456"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = lookupthrottle::failedInAll();
        send(*w, c.report);
        EXPECT_EQ(lookupthrottle::failedInAll(), before + (c.failed ? 1 : 0));
        EXPECT_EQ(w->count(msg(out::SessionClose)), c.toldToClose ? 1 : 0);
        EXPECT_EQ(lookupthrottle::waiting(), 0);
    }
    EXPECT_NEAR(cardCredit(123456), 0.4, 1e-12);
    EXPECT_NEAR(memberCredit("ann"), 0.5, 1e-12);
}

// A peer names itself as the computer of a session whose link dropped,
// spends its free failures, then sends thirty ended resumes guessing the
// card (the right one halfway, or not at all) and a running resume of the
// session. The guesses wait their turn: for 40 s of the program's clock the
// peer gets the same bytes at the same moments either way, and the card
// keeps its credit. Once their turns have come, the right guess has booked
// the end and the running resume is refused; without it, the running resume
// takes the session. Meanwhile an honest workstation of another address
// resumes its own session at once.
TEST_F(ResumeLookups, EndedResumesThatGuessACardWaitTheirTurnAndTellNothingBeforeIt) {
    const QDateTime wall = appclock::now();
    const auto attack = [&](bool withTheCard) {
        lookupthrottle::reset();
        appclock::setNow(wall);
        appclock::freezeMonotonic(1000000);
        dbMain.run(QStringLiteral("DELETE FROM cards"));
        addCard({123456, 0.5});
        addCard({333333, 0.5});
        const qint32 honest = dropped(2, [&](FakeWorkstation& w) { return openCardSession(w, 333333); });
        const qint32 id = dropped(1, [&](FakeWorkstation& w) { return openCardSession(w, 123456); });
        appclock::advance(3 * 3600000);  // what the ended reports say was used could pass
        auto w = station(1);
        QByteArray free;
        for (int i = 0; i < lookupthrottle::kFreeFailures; ++i) free += ended(id, "2", QString::number(200000 + i));
        send(*w, free);
        w->clearReceived();
        QByteArray stream;
        for (int i = 0; i < 30; ++i)
            stream += ended(id, "2", withTheCard && i == 15 ? QStringLiteral("123456") : QString::number(300000 + i));
        stream += running(id, "2") + msg(in::ServerDate);
        w->sendRaw(stream);
        QList<QByteArray> seen;
        for (int s = 0; s <= 40; ++s) {
            if (s > 0) pass(1);
            EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return w->received().contains(out::ServerDate); }));
            FakeWorkstation::settle(10);
            seen << w->received() + (w->isConnected() ? "" : "<closed>");
            EXPECT_NEAR(cardCredit(123456), 0.5, 1e-12) << "after " << s << " s";
        }
        EXPECT_GT(lookupthrottle::waiting(), 0);

        auto back = connectFrom("127.0.8.1");
        EXPECT_TRUE(back);
        if (back) {
            send(*back, msg(in::WorkstationName, {"PC-2"}) + msg(in::ComputerName, {"pc2", "user", "0", "020000000002"}));
            send(*back, running(honest, "2"));
            EXPECT_EQ(colWorkstations.at(colWorkstations.count())->SessionID, honest);
            back->close();
        }

        for (int s = 0; s < 600 && lookupthrottle::waiting() > 0; ++s) pass(1);
        EXPECT_EQ(lookupthrottle::waiting(), 0);
        // The refusal is on its way through the loopback: waited for, as a
        // loaded machine may take more than a few milliseconds to bring it.
        if (withTheCard) FakeWorkstation::waitUntil([&] { return w->count(msg(out::SessionClose)) > 0; });
        FakeWorkstation::settle(50);
        EXPECT_NEAR(cardCredit(123456), withTheCard ? 0.4 : 0.5, 1e-12);
        EXPECT_EQ(w->count(msg(out::SessionClose)), withTheCard ? 1 : 0);
        w->close();
        FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); });
        return seen;
    };
    const QList<QByteArray> without = attack(false);
    const QList<QByteArray> with = attack(true);
    ASSERT_EQ(with.size(), without.size());
    for (int i = 0; i < with.size(); ++i) ASSERT_EQ(with[i].toStdString(), without[i].toStdString()) << "after " << i << " s";
}
