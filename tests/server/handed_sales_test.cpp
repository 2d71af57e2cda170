// A sale handed to a session's workstation ("RechargeCard") is not taken
// back at the counter while that session has not ended: running, or away
// (its link lost) and free to resume, its workstation may play it. Once the
// session has ended, or for a sale handed to no session, the deletion goes
// as for any sale.
#include "resume_accounts_fixture.h"

TEST_F(ResumeAccounts, ASaleHandedToASessionIsNotTakenBackBehindItsWorkstation) {
    for (const bool member : {false, true}) {
        for (const bool takenIn : {false, true}) {
            SCOPED_TRACE(testing::Message() << (member ? "member" : "card")
                                            << (takenIn ? ", taken in" : ", received, not yet reported"));
            auto [a, w, id] = start(member, 0.5, 0.25);
            const qint32 sale = sellAnHour(a);
            EXPECT_TRUE(w->waitForReceived(out::RechargeCard));
            if (takenIn) play(*w, 1, 0.25 + kHour - kMinute);
            drop(w);
            const double before = a.credit();

            const recharges::DeletedSale refused = recharges::deleteSale(sale, "t");
            EXPECT_EQ(refused.result, recharges::Deletion::Handed);
            EXPECT_EQ(refused.workstation, QStringLiteral("PC-1"));
            EXPECT_EQ(recharges::handedTo(sale), QStringLiteral("PC-1"));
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
