// A session's count as the database file holds it is checked as a resume
// reads it: a count edited to what no workstation counts, or a pending sale
// that is none or not the account's, is not taken. The session counts from
// its account as it stands, the log names it, and nothing of it is booked.
#include "resume_accounts_fixture.h"

#include "support/temp_env.h"

TEST_F(ResumeAccounts, ADamagedStoredCountIsNotTaken) {
    const struct {
        const char* what;
        QString edit;
        QVariant value;
    } cases[] = {
        {"a count below 0", QStringLiteral("UPDATE session_counts SET count = ?"), -0.5},
        {"a count beyond the calendar", QStringLiteral("UPDATE session_counts SET count = ?"), 1e300},
        {"a count that is text", QStringLiteral("UPDATE session_counts SET count = ?"), QStringLiteral("x")},
        {"a pending sale below 0", QStringLiteral("UPDATE session_sales SET time_sold = ?"), -0.1},
        {"a pending sale beyond the calendar", QStringLiteral("UPDATE session_sales SET time_sold = ?"), 1e300},
        {"a pending sale of another card", QStringLiteral("UPDATE session_sales SET income_id = ?"), 0},
    };
    for (const bool member : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (member ? "member, " : "card, ") << c.what);
            auto [a, w, id] = start(member, 0.5, 0.25);
            addCard({654321, 0.5});
            sell(123456, member ? QStringLiteral("ann") : QString(), kHour);  // pending for the session
            drop(w);
            const qint32 other = sell(654321, QString(), kHour);
            QVariant value = c.value;
            if (c.edit.contains(QLatin1String("income_id"))) value = other;
            dbMain.run(c.edit, value);
            const double held = a.credit();

            auto again = station(1);
            resumeRunning(*again, id, a);
            EXPECT_EQ(recordOf(*again)->SessionID, id);
            play(*again, 1, held - kMinute);
            EXPECT_NEAR(a.credit(), held - kMinute, 1e-9);
            EXPECT_TRUE(env.logText().contains(QStringLiteral("booking: session %1 of").arg(id)));
            closeAll({again.get()});
            dbMain.run(QStringLiteral("DELETE FROM cards WHERE ID = 654321"));
        }
    }
}

// A count not taken is replaced by one from the account as of the stored
// count's moment (or, that moment damaged too, the row's last write-back):
// what the workstation played while away is read from its next report. Away
// 30 minutes, an hour sold meanwhile to no session: the 30 minutes come off,
// the hour stays.
TEST_F(ResumeAccounts, AReplacedCountKeepsTheTimeAway) {
    const struct {
        const char* what;
        QString edit;
    } cases[] = {
        {"a count below 0", QStringLiteral("UPDATE session_counts SET count = -0.5")},
        {"its moment text too", QStringLiteral("UPDATE session_counts SET count = -0.5, counted_at = 'x'")},
    };
    for (const bool member : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (member ? "member, " : "card, ") << c.what);
            freshAccounts(0.5);
            const Account a{member};
            auto w = station(1);
            const qint32 id = a.member ? openMemberSession(*w, "ann") : openCardSession(*w, 123456);
            playTo(*w, 0.25);  // six hours of the program's clock
            send(*w, msg(in::ConnectedTime, {day(0.25)}));
            server->tmrStateUpdade_Timer();
            drop(w);
            appclock::advance(10 * 60000);
            sellAnHour(a);
            appclock::advance(20 * 60000);
            dbMain.run(c.edit);

            auto again = station(1);
            resumeRunning(*again, id, a);
            play(*again, 0, 0.25 - 30 * kMinute);
            EXPECT_NEAR(a.credit(), 0.25 + kHour - 30 * kMinute, 1e-9);
            closeAll({again.get()});
        }
    }
}
