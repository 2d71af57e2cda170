// A sale handed to a session's workstation ("RechargeCard") is not taken
// back at the counter behind that workstation while the session has not
// ended: while it is connected, never; away (its link lost) and free to
// resume, only once the operator confirms it. Once the session has ended, or
// for a sale handed to no session, the deletion goes as for any sale.
#include "resume_accounts_fixture.h"

TEST_F(ResumeAccounts, ASaleHandedToASessionIsNotTakenBackBehindItsWorkstation) {
    for (const bool member : {false, true}) {
        for (const bool takenIn : {false, true}) {
            SCOPED_TRACE(testing::Message() << (member ? "member" : "card")
                                            << (takenIn ? ", taken in" : ", received, not yet reported"));
            const auto [a, id, sale] = handedThenAway(member, takenIn ? 1 : 0);
            const double before = a.credit();

            // Away: not deleted unless the operator confirms it.
            const recharges::DeletedSale refused = recharges::deleteSale(sale, "t");
            EXPECT_EQ(refused.result, recharges::Deletion::Handed);
            EXPECT_EQ(refused.workstation, QStringLiteral("PC-1"));
            EXPECT_TRUE(refused.away);
            ASSERT_TRUE(recharges::handedTo(sale));
            EXPECT_EQ(recharges::handedTo(sale)->workstation, QStringLiteral("PC-1"));
            EXPECT_FALSE(recharges::handedTo(sale)->connected);
            EXPECT_DOUBLE_EQ(a.credit(), before);
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM journ_income WHERE ID = ?"), sale).toInt(), 1);

            // The workstation comes back and plays the hour: every minute booked.
            auto again = station(1);
            resumeRunning(*again, id, a);
            play(*again, 10, 0.25 + kHour - (takenIn ? 11 : 10) * kMinute);
            EXPECT_NEAR(a.credit(), 0.25 + kHour - (takenIn ? 11 : 10) * kMinute, 1e-9);
            EXPECT_EQ(recharges::deleteSale(sale, "t").result, recharges::Deletion::InUse);
            // Ended: the sale is the account's like any other.
            send(*again, msg(in::WorkstationState, {"2"}));
            server->tmrStateUpdade_Timer();
            EXPECT_FALSE(recharges::handedTo(sale));
            EXPECT_EQ(recharges::deleteSale(sale, "t").result, recharges::Deletion::Deleted);
            EXPECT_NEAR(a.credit(), 0.25 - (takenIn ? 11 : 10) * kMinute, 1e-9);
            closeAll({again.get()});
        }
    }
}

// A sale to an account no workstation holds was handed to none: it is
// deleted as before, also while a session of the account is away.
TEST_F(ResumeAccounts, ASaleHandedToNoSessionIsDeletedAsAnySale) {
    freshAccounts(0.5);
    const Account a{false};
    auto w = station(1);
    running(*w, a, 0.25);
    drop(w);
    const qint32 sale = sellAnHour(a);
    EXPECT_FALSE(recharges::handedTo(sale));
    EXPECT_EQ(recharges::deleteSale(sale, "t").result, recharges::Deletion::Deleted);
    EXPECT_NEAR(a.credit(), 0.25, 1e-12);
}

// A computer that has started a later session has left the earlier one: a
// sale handed to that session, away for good, may then be deleted.
TEST_F(ResumeAccounts, ASaleHandedToASessionItsComputerLeftIsDeletedAsAnySale) {
    auto [a, w, id] = start(false, 0.5, 0.25);
    const qint32 sale = sellAnHour(a);
    EXPECT_TRUE(w->waitForReceived(out::RechargeCard));
    drop(w);
    EXPECT_EQ(recharges::deleteSale(sale, "t").result, recharges::Deletion::Handed);
    addCard({654321, 0.5});
    auto again = station(1);
    openCardSession(*again, 654321);
    EXPECT_FALSE(recharges::handedTo(sale));
    EXPECT_EQ(recharges::deleteSale(sale, "t").result, recharges::Deletion::Deleted);
    EXPECT_NEAR(a.credit(), 0.25, 1e-12);
    closeAll({again.get()});
}

// A session that left (its link gone) does not hold a sale for ever: once the
// operator confirms, it is deleted. Its workstation, back with the hour in
// its count, plays what the account holds (0.25 less the minute played) and
// is told to close at 0. While that computer is connected again, even before
// it resumes, the deletion stays refused, confirmed or not.
TEST_F(ResumeAccounts, ASaleHandedToASessionThatLeftIsDeletedOnceConfirmed) {
    for (const bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "card");
        auto [a, w, id] = start(member, 0.5, 0.25);
        const qint32 sale = sellAnHour(a);
        EXPECT_TRUE(w->waitForReceived(out::RechargeCard));
        play(*w, 1, 0.25 + kHour - kMinute);
        drop(w);

        auto back = station(1);  // connected again, not yet resumed
        ASSERT_TRUE(recharges::handedTo(sale));
        EXPECT_TRUE(recharges::handedTo(sale)->connected);
        const recharges::DeletedSale refused = recharges::deleteSale(sale, "t", true);
        EXPECT_EQ(refused.result, recharges::Deletion::Handed);
        EXPECT_FALSE(refused.away);
        drop(back);

        EXPECT_EQ(recharges::deleteSale(sale, "t").result, recharges::Deletion::Handed);
        const recharges::DeletedSale done = recharges::deleteSale(sale, "t", true);
        EXPECT_EQ(done.result, recharges::Deletion::Deleted);
        EXPECT_NEAR(a.credit(), 0.25 - kMinute, 1e-12);
        EXPECT_FALSE(recharges::handedTo(sale));

        auto again = station(1);
        resumeRunning(*again, id, a);
        playTo(*again, kHour);
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(a.credit(), 0, 1e-12);
        EXPECT_TRUE(again->waitForReceived(msg(out::SessionClose)));
        closeAll({again.get()});
    }
}

// A sale deleted once its workstation left may be in that workstation's
// count all the same: what it plays of it when it comes back comes off the
// account as it stands, whether a count had shown the sale taken in or not.
// One it had received and not yet reported was once played for nothing: the
// deletion forgot it, the count stayed below it, and a report above the
// count credits nothing and books nothing.
TEST_F(ResumeAccounts, WhatAWorkstationPlaysOfASaleDeletedWhileItWasAwayComesOffTheAccount) {
    for (const bool member : {false, true}) {
        for (const bool takenIn : {false, true}) {
            SCOPED_TRACE(testing::Message() << (member ? "member" : "card")
                                            << (takenIn ? ", taken in" : ", received, not yet reported"));
            const auto [a, id, sale] = handedThenAway(member, takenIn ? 1 : 0);
            ASSERT_EQ(recharges::deleteSale(sale, "t", true).result, recharges::Deletion::Deleted);
            const double left = 0.25 - (takenIn ? kMinute : 0);
            EXPECT_NEAR(a.credit(), left, 1e-12);

            auto again = station(1);
            resumeRunning(*again, id, a);
            play(*again, 10, 0.25 + kHour - (takenIn ? 11 : 10) * kMinute);
            EXPECT_NEAR(a.credit(), left - 10 * kMinute, 1e-9);
            closeAll({again.get()});
        }
    }
}

// A sale the workstation played past what the account holds (ten minutes on
// the account, an hour sold, twenty minutes played: fifty left) is not
// given back, whether the operator confirms the deletion of a sale handed
// to a session that left or not, and no more once the session has ended:
// the account keeps what it holds and the sale stays. Nor does a
// confirmation pass over a workstation that holds the account now.
TEST_F(ResumeAccounts, AConfirmedDeletionKeepsTheRefusalsOfAnySale) {
    const double tenMinutes = 10 * kMinute;
    for (const bool member : {false, true}) {
        for (const bool confirmed : {false, true}) {
            SCOPED_TRACE(testing::Message() << (member ? "member" : "card") << (confirmed ? ", confirmed" : ", not confirmed"));
            const auto [a, id, sale] = handedThenAway(member, 20, tenMinutes, tenMinutes);
            ASSERT_NEAR(a.credit(), 50 * kMinute, 1e-9);
            const recharges::DeletedSale away = recharges::deleteSale(sale, "t", confirmed);
            EXPECT_EQ(away.result, confirmed ? recharges::Deletion::LacksTime : recharges::Deletion::Handed);
            EXPECT_NEAR(a.credit(), 50 * kMinute, 1e-9);
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM journ_income WHERE ID = ?"), sale).toInt(), 1);

            // Back, and ended: a sale as any other, held to the account.
            auto again = station(1);
            resumeRunning(*again, id, a);
            play(*again, 1, 50 * kMinute - kMinute);
            send(*again, msg(in::WorkstationState, {"2"}));
            server->tmrStateUpdade_Timer();
            EXPECT_FALSE(recharges::handedTo(sale));
            EXPECT_EQ(recharges::deleteSale(sale, "t", confirmed).result, recharges::Deletion::LacksTime);
            EXPECT_NEAR(a.credit(), 49 * kMinute, 1e-9);
            closeAll({again.get()});
        }
        // Another workstation holds the account: refused, confirmed or not.
        SCOPED_TRACE("the account held elsewhere");
        const auto [a, id, sale] = handedThenAway(member, 0);
        auto other = station(2);
        running(*other, a, 0.25 + kHour);
        EXPECT_EQ(recharges::deleteSale(sale, "t", true).result, recharges::Deletion::InUse);
        EXPECT_NEAR(a.credit(), 0.25 + kHour, 1e-9);
        closeAll({other.get()});
    }
}

// A workstation that never named its computer holds a session no resume can
// find: a sale to its account is not handed to it (no "RechargeCard"), stays
// in the account as one sold while away, and the operator is told so, the
// workstation named by its name, else its address. The sale is the
// account's like any other.
TEST_F(ResumeAccounts, NoSaleIsHandedToASessionWhoseRowNamesNoComputer) {
    for (const bool member : {false, true}) {
        for (const bool named : {false, true}) {
            SCOPED_TRACE(testing::Message() << (member ? "member" : "card") << (named ? ", named X" : ", no name"));
            freshAccounts(0.5);
            const Account a{member};
            auto w = connectWorkstation();
            if (named) send(*w, msg(in::WorkstationName, {"X"}));
            if (member) request(*w, QStringLiteral("4"), QStringLiteral("pw"), QStringLiteral("ann"));
            else request(*w, QStringLiteral("2"), QString(), QStringLiteral("123456"));
            ASSERT_GT(recordOf(*w)->SessionID, 0);
            EXPECT_TRUE(value(QStringLiteral("SELECT computer_name FROM journ_sessions WHERE ID = ?"), recordOf(*w)->SessionID)
                            .isNull());
            play(*w, 1, 0.5 - kMinute);
            const qint64 boxes = env.presenter.boxes.size();
            const qint32 sale = sellAnHour(a);
            sendAndWait(*w, {});
            EXPECT_FALSE(w->received().contains(out::RechargeCard));
            EXPECT_NEAR(a.credit(), 0.5 - kMinute + kHour, 1e-12);
            ASSERT_EQ(env.presenter.boxes.size(), boxes + 1);
            EXPECT_EQ(env.presenter.last()->number, 0);
            EXPECT_EQ(env.presenter.last()->icon, modMessageManager::Icon::Information);
            EXPECT_TRUE(env.presenter.last()->text.startsWith(
                QStringLiteral("เครื่องลูกข่าย %1 ยังไม่ได้แจ้งชื่อคอมพิวเตอร์").arg(named ? QStringLiteral("X") : QStringLiteral("127.0.0.1"))))
                << env.presenter.last()->text.toStdString();
            // Played on its own count: the hour stays.
            play(*w, 1, 0.5 - 2 * kMinute);
            EXPECT_NEAR(a.credit(), 0.5 - 2 * kMinute + kHour, 1e-12);
            EXPECT_FALSE(recharges::handedTo(sale));
            closeAll({w.get()});
        }
    }
}
