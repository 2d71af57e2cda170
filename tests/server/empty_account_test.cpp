// A workstation that plays a card or member session on an account the books
// show empty is told to close ("SessionClose"), once, at the next pass: the
// account was used up by another workstation, or cleared at an end under a
// keep-credit constant of 0. A workstation that waits at 0 for a sale, an
// account played without limit, or one a sale has filled again, is not.
#include "resume_accounts_fixture.h"

#include "core/constants.h"

// A one-hour card: workstation 1 plays a minute and its link drops;
// workstation 2 takes the card and plays it to 0; workstation 1 resumes
// with its 59 minutes: it is told to close at the next pass, and plays no
// more than that hour and a pass.
TEST_F(ResumeAccounts, AWorkstationPlayingOnAnAccountAnotherUsedUpIsToldToClose) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        freshAccounts(kHour);
        const Account a{member};
        auto first = station(1);
        const qint32 id = running(*first, a, kHour);
        play(*first, 1, kHour - kMinute);
        drop(first);
        auto second = station(2);
        running(*second, a, kHour - kMinute);
        play(*second, 59, 0);
        play(*second, 0, 0, true, QStringLiteral("8"));
        ASSERT_NEAR(a.credit(), 0, 1e-12);

        auto again = station(1);
        second->clearReceived();
        resumeRunning(*again, id, a);
        server->tmrStateUpdade_Timer();
        EXPECT_TRUE(again->waitForReceived(msg(out::SessionClose)));
        play(*again, 0.5, kHour - 1.5 * kMinute);
        server->tmrStateUpdade_Timer();
        FakeWorkstation::settle();
        EXPECT_EQ(again->count(msg(out::SessionClose)), 0) << "told once";
        EXPECT_EQ(second->count(msg(out::SessionClose)), 0);  // it waits at 0 for a sale
        EXPECT_NEAR(a.credit(), 0, 1e-12);
        closeAll({again.get(), second.get()});
    }
}

// Under a keep-credit constant of 0 the account is cleared as its
// workstation ends the session; that workstation then resumes the session
// running, with its last count. It reported the end, so the resume is
// refused and told to close at once; what it plays then books nothing, and
// a sale to the account after the clearing stays in the account.
TEST_F(ResumeAccounts, AResumeOfASessionItsWorkstationEndedOnAClearedAccountIsToldToClose) {
    for (const bool member : {false, true}) {
        for (const bool soldAfter : {false, true}) {
            SCOPED_TRACE(testing::Message() << (member ? "member" : "card") << (soldAfter ? ", a sale after" : ""));
            conConstRecord.srvCrdKeepCredit = conConstRecord.srvCliKeepCredit = 0;
            auto [a, w, id] = start(member, 1.0, 1.0);
            play(*w, 1, 1.0 - kMinute);
            send(*w, msg(in::WorkstationState, {"2"}));
            server->tmrStateUpdade_Timer();
            ASSERT_NEAR(a.credit(), 0, 1e-12);
            if (soldAfter) sellAnHour(a);
            resumeRunning(*w, id, a);
            EXPECT_EQ(w->count(msg(out::SessionClose)), 1);
            EXPECT_EQ(recordOf(*w)->SessionID, -1);
            play(*w, 30, 1.0 - 31 * kMinute);
            EXPECT_NEAR(a.credit(), soldAfter ? kHour : 0, 1e-12);
            closeAll({w.get()});
            conConstRecord.srvCrdKeepCredit = conConstRecord.srvCliKeepCredit = 1;
        }
    }
}

// An account played without limit is never empty, and a workstation whose
// own count is at 0 waits for a sale: neither is told to close.
TEST_F(ResumeAccounts, AnUnlimitedAccountOrACountAtZeroIsNotToldToClose) {
    freshAccounts(0);
    dbMain.run(QStringLiteral("UPDATE cards SET unlimited_play = -1"));
    auto w = station(1);
    running(*w, Account{false}, 0);
    play(*w, 10, 0);
    auto m = station(2);
    addMember({"bob", "pw", kMinute});
    openMemberSession(*m, "bob");
    play(*m, 1, 0);
    play(*m, 5, 0, true, QStringLiteral("8"));
    FakeWorkstation::settle();
    EXPECT_EQ(w->count(msg(out::SessionClose)), 0);
    EXPECT_EQ(m->count(msg(out::SessionClose)), 0);
    closeAll({w.get(), m.get()});
}

// Under a keep-credit constant of 0 what the session left goes at its end,
// not the sales it never took in: an hour handed as the workstation ends
// (its end crossing the sale on the wire), or sold while it was away.
TEST_F(ResumeAccounts, AKeepCreditEndTakesWhatTheSessionLeftNotTheSalesItNeverHad) {
    for (const bool member : {false, true}) {
        for (const bool whileAway : {false, true}) {
            SCOPED_TRACE(testing::Message() << (member ? "member" : "card") << (whileAway ? ", sold while away" : ", crossing"));
            conConstRecord.srvCrdKeepCredit = conConstRecord.srvCliKeepCredit = 0;
            auto [a, w, id] = start(member, 0.5, 0.5);
            play(*w, 1, 0.5 - kMinute);
            if (whileAway) {
                drop(w);
                sellAnHour(a);
                w = station(1);
                resumeRunning(*w, id, a);
                play(*w, 1, 0.5 - 2 * kMinute);
            } else {
                sellAnHour(a);
            }
            send(*w, msg(in::WorkstationState, {"2"}));
            server->tmrStateUpdade_Timer();
            EXPECT_NEAR(a.credit(), kHour, 1e-9);
            closeAll({w.get()});
            conConstRecord.srvCrdKeepCredit = conConstRecord.srvCliKeepCredit = 1;
        }
    }
}
