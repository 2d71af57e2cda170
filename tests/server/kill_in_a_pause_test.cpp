// A still stretch that a kill finds going on: where it ends when the
// workstation resumes.
#include "resume_accounts_fixture.h"

namespace {

class CountAcrossAKill : public ResumeAccounts {
protected:
    // The program killed and started again, the database opened anew as a
    // start opens it (rows a crash left open are ended there).
    void kill() {
        server.reset();
        colWorkstations.clear();
        db->close();
        ASSERT_TRUE(db->open());
        startServer();
    }
};

}  // namespace

// A workstation plays a minute, then pauses for 70 minutes, seen by its
// state reports and written by the passes (its connected time stops, as a
// paused session's does). An hour is sold into its link in the moment the
// program is killed: the hour never reaches it. Back a second later, still
// paused, it unpauses and reports the count it had. The pause it was seen
// in is time it could not play, up to the kill: nothing of the hour was
// played, and the account keeps it. Alike for a row resumed once before,
// which keeps the end its first close wrote.
TEST_F(CountAcrossAKill, APauseSeenBeforeAKillIsNoTimeToPlayASaleIn) {
    for (const bool member : {false, true}) {
        for (const bool resumedBefore : {false, true}) {
            SCOPED_TRACE(testing::Message() << (member ? "member" : "card") << (resumedBefore ? ", resumed before" : ""));
            auto [a, w, id] = start(member, 0.5, 0.5);
            if (resumedBefore) {
                drop(w);
                w = station(1);
                resumeRunning(*w, id, a);
            }
            const double count = 0.5 - kMinute;
            play(*w, 1, count);
            send(*w, msg(in::ConnectedTime, {day(kMinute)}) + msg(in::WorkstationState, {"9"}));
            server->tmrStateUpdade_Timer();
            for (int i = 0; i < 70; ++i) {
                appclock::advance(60000);
                server->tmrStateUpdade_Timer();
            }
            sellAnHour(a);
            w.reset();
            kill();
            appclock::advance(1000);
            auto again = station(1);
            send(*again, resume(QStringLiteral("9#1#%1#%2#").arg(id).arg(a.kind())));
            play(*again, 0, count);
            EXPECT_NEAR(a.credit(), count + kHour, 1e-9);
            closeAll({again.get()});
        }
    }
}
