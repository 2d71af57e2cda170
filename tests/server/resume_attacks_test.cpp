// A peer on the café's LAN that names itself as a workstation's computer:
// what its resumes may take, and what it may not. A resume proves only a
// computer's name and adapter, and session numbers are sequential: a peer
// that has them resumes no session its workstation would not, from no
// adapter but the session's, and no waiting resume takes over what the
// workstation plays since. The tests move the program's clock.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/row_writers.h"
#include "server/server_hooks.h"

using namespace protocol;

class ResumeAttacks : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        appclock::freezeMonotonic(1000000);
        lngWorkstationCount = 20;
    }
    // A peer from `address` that names itself as computer "pc1" with the
    // adapter `mac` ("-": none a workstation could have, kept as none) and
    // reports itself playing.
    std::unique_ptr<FakeWorkstation> impostor(const char* address, const QString& mac) {
        auto p = connectFrom(address);
        EXPECT_TRUE(p);
        if (!p) return p;
        send(*p, msg(in::WorkstationName, {"PC-1"}) + msg(in::ComputerName, {"pc1", "user", "0", mac}) +
                     msg(in::WorkstationState, {"6"}));
        return p;
    }
    void waitClosed(int left) { EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return colWorkstations.count() == left; })); }
};

// A member logs on at pc1; while he plays, the operator deactivates him and
// corrects his name, or deletes him and gives his login to someone else. He
// then changes his password from the workstation: only the password is
// stored, on his row as it stands, and only while that row is still his.
TEST_F(ResumeAttacks, AMembersPasswordChangeKeepsWhatTheCounterChangedOfHim) {
    serverHooks().updateClientPassword = &modFunctionsDB::funDBUpdateClientPassword;
    const auto column = [](const char* name) {
        return value(QStringLiteral("SELECT %1 FROM clients WHERE login = ?").arg(QLatin1String(name)), "ann");
    };
    for (const bool givenAgain : {false, true}) {
        SCOPED_TRACE(givenAgain ? "the login given to someone else" : "the member changed at the counter");
        dbMain.run(QStringLiteral("DELETE FROM clients"));
        addMember({"ann", "pw", 0.5});
        dbMain.run(QStringLiteral("UPDATE clients SET full_name = 'Ann A', comment = 'regular', date_creation = 46000"));
        auto pc1 = station(1);
        openMemberSession(*pc1, "ann");
        send(*pc1, msg(in::WorkstationState, {"6"}));
        if (givenAgain)
            dbMain.run(QStringLiteral("UPDATE clients SET passwd = 'hers', full_name = 'Ann B', comment = 'new', "
                                      "date_creation = 46001"));
        else
            dbMain.run(QStringLiteral("UPDATE clients SET active = 0, full_name = 'Ann B', comment = 'banned'"));

        send(*pc1, msg(in::PasswordChange, {"new1"}));
        EXPECT_EQ(column("passwd").toString(), givenAgain ? QStringLiteral("hers") : QStringLiteral("new1"));
        EXPECT_EQ(column("active").toInt(), givenAgain ? -1 : 0);
        EXPECT_EQ(column("full_name").toString(), QStringLiteral("Ann B"));
        EXPECT_EQ(column("comment").toString(), givenAgain ? QStringLiteral("new") : QStringLiteral("banned"));
        EXPECT_EQ(env.logText().contains(QStringLiteral("who has no row of his own any more")), givenAgain);
        pc1->close();
        waitClosed(0);
    }
}
