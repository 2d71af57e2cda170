/*
 * Tests how workstation lockdown and release behave through a replaceable remote-registry backend.
 * Each test drives modFunctions::subWorkstationLockdown or subWorkstationRelease on the fixture's
 * ws, then checks the registry writes, the connect attempts and the message boxes the presenter
 * recorded. Some tests install a different backend with platform::setRemoteRegistry and put the
 * fixture's reg back at the end, so that later calls use it again. Warnings are limited to one per
 * run, and lockdown::resetRunWarnings starts a new run.
 */
#include "lockdown_fixture.h"

#include "core/app_error.h"
#include "platform/remote_registry.h"

namespace {

// The full warning. It is expected when lockdown cannot connect or cannot read the user list, and
// when this computer has no remote-registry backend at all.
const QString kWarningA = QStringLiteral(
    "A problem occurred while setting up the workstation.\r\n"
    "RorizArur -Derava & Dovera was unable to lock some functions of the workstation.\r\n"
    "Please make sure that the Windows account of this server has administrator rights on that workstation.\r\n"
    "The user rights can be set only when the workstation runs Windows XP Professional and \"Use simple file "
    "sharing\" is switched off in \"Folder Options\" on the workstation.");
// The shorter warning. It is expected only when a single user's settings key is denied while the
// hives are searched.
const QString kWarningB = QStringLiteral(
    "A problem occurred while setting up the workstation.\r\n"
    "RorizArur -Derava & Dovera was unable to lock some functions of the workstation.\r\n"
    "Please make sure that the Windows account of this server has administrator rights on that workstation.");
// The release path's warning, shown when user rights could not be restored.
const QString kWarningC = QStringLiteral(
    "A problem occurred while setting up the workstation.\r\n"
    "RorizArur -Derava & Dovera was not able to release the user rights on the workstation.\r\n"
    "Please make sure that the Windows account of this server has administrator rights on that workstation.");

// A backend whose calls fail in an unexpected way.
class ThrowingRegistry final : public platform::RemoteRegistry {
public:
    // Registers itself as the global backend for as long as it lives, so every call in its scope
    // reaches these overrides.
    ThrowingRegistry() { platform::setRemoteRegistry(this); }
    ~ThrowingRegistry() override { platform::setRemoteRegistry(nullptr); }
    // The first call throws rather than returning a code. Its number 7 is what the last test
    // expects to find logged as "#7" before the error is raised again as 4646.
    qint32 connectUsers(const QString&, platform::RegHandle&) override { throw AppError(7, QStringLiteral("Out of memory")); }
    qint32 openKey(platform::RegHandle, const QString&, platform::RegAccess, platform::RegHandle&) override { return 6; }
    qint32 enumKey(platform::RegHandle, qint32, QString&) override { return 6; }
    qint32 queryText(platform::RegHandle, const QString&, QString&) override { return 6; }
    qint32 createKey(platform::RegHandle, const QString&, platform::RegHandle&) override { return 6; }
    qint32 setValue(platform::RegHandle, const QString&, const platform::RemoteRegValue&) override { return 6; }
    qint32 closeKey(platform::RegHandle) override { return 6; }
};

}  // namespace

// The name's case differs from the hive's user, yet the writes still happen, and every one of them
// lands under kUserHive followed by a backslash.
TEST_F(LockdownTest, UserNameMatchIgnoresCaseAndAnUnknownUserGetsNothing) {
    ws.UserName = QStringLiteral("sOmChAi");
    modFunctions::subWorkstationLockdown(ws);
    ASSERT_FALSE(reg.writes.isEmpty());
    for (const auto& w : reg.writes) EXPECT_TRUE(w.key.startsWith(QString::fromLatin1(kUserHive) + u'\\'));

    // No hive carries the name: nothing written, no message, from either call.
    // An empty name never matches a hive without a logged-on user.
    reg.addHive(QStringLiteral("PC01"), {QStringLiteral("S-1-5-19"), QString()});
    for (const QString& user : {QStringLiteral("Nobody"), QString()}) {
        reg.writes.clear();
        ws.UserName = user;
        ws.UserRightsUnlocked = false;
        modFunctions::subWorkstationLockdown(ws);
        modFunctions::subWorkstationRelease(ws);
        EXPECT_TRUE(reg.writes.isEmpty());
        EXPECT_TRUE(env.presenter.boxes.isEmpty());
        // Release sets UserRightsUnlocked even when no hive matched and nothing was written.
        EXPECT_TRUE(ws.UserRightsUnlocked);  // the release marks it all the same
    }
}

// Lockdown needs both AllowLockdown and intModifyLockdown to be nonzero, and each combination with
// a zero makes no connect attempt. Release ignores both switches: one connect and 48 writes.
TEST_F(LockdownTest, LockdownOnlyWhenAllowedAndSwitchedOnReleaseAlways) {
    const struct { qint16 allow, modify; } off[] = {{0, 1}, {1, 0}, {0, 0}};
    for (const auto& c : off) {
        ws.AllowLockdown = c.allow;
        intModifyLockdown = c.modify;
        modFunctions::subWorkstationLockdown(ws);
        EXPECT_EQ(reg.machine(QStringLiteral("PC01")).connectAttempts, 0);
    }
    setWarnOnNoAccess(1);
    modFunctions::subWorkstationRelease(ws);
    EXPECT_EQ(reg.machine(QStringLiteral("PC01")).connectAttempts, 1);
    EXPECT_EQ(reg.writes.size(), 48);
    EXPECT_TRUE(ws.UserRightsUnlocked);
}

// Each row drives one failure. connectResults gives one result per connect attempt. openRootError
// fails the opening of the user list. earlierHiveError puts a Guest hive with that error ahead of
// the user's hive. In the rows, 1726 is retried once, so {1726} then succeeds and writes, while
// {1726, 1726} gives up. Codes 53 and 5 are not retried, even though 5 is followed by a success. A
// denied Guest hive (5) ends the lockdown with kWarningB, but a missing one (2) is skipped and the
// writes go ahead.
TEST_F(LockdownTest, RegistryFailuresEndTheLockdownWithTheirWarning) {
    const QString noAccessHive = QStringLiteral("S-1-5-21-1004336348-1177238915-682003330-1000");
    const struct {
        const char* what;
        QList<qint32> connectResults;
        qint32 openRootError;
        qint32 earlierHiveError;  // opening …\Explorer of a hive enumerated before the user's
        int attempts;
        const QString* warning;   // nullptr: written without a message
    } cases[] = {
        {"rpc failure retried once", {1726}, 0, 0, 2, nullptr},
        {"rpc failure twice", {1726, 1726}, 0, 0, 2, &kWarningA},
        {"other connect failure not retried", {53}, 0, 0, 1, &kWarningA},
        {"access denied on connect", {5, 0}, 0, 0, 1, &kWarningA},
        {"user list unreadable", {}, 5, 0, 1, &kWarningA},
        {"a user's settings denied", {}, 0, 5, 1, &kWarningB},
        {"a user's settings missing", {}, 0, 2, 1, nullptr},
    };
    for (const auto& c : cases) {
        // Constructed inside the loop, so every row starts from a machine with no recorded
        // attempts, writes or hives.
        FakeRemoteRegistry fake;  // replaces the fixture's for this case
        FakeRemoteRegistry::Machine& m = fake.machine(QStringLiteral("PC01"));
        m.connectResults = c.connectResults;
        m.openRootError = c.openRootError;
        if (c.earlierHiveError) fake.addHive(QStringLiteral("PC01"), {noAccessHive, QStringLiteral("Guest"), c.earlierHiveError});
        fake.addHive(QStringLiteral("PC01"), {QString::fromLatin1(kUserHive), QStringLiteral("Somchai")});
        env.presenter.boxes.clear();

        modFunctions::subWorkstationLockdown(ws);

        EXPECT_EQ(m.connectAttempts, c.attempts) << c.what;
        // Whichever path ends the lockdown, every key handle it opened has been closed.
        EXPECT_EQ(fake.openHandles(), 0) << c.what;
        if (c.warning) {
            EXPECT_TRUE(fake.writes.isEmpty()) << c.what;
            ASSERT_EQ(env.presenter.boxes.size(), 1) << c.what;
            EXPECT_EQ(env.presenter.boxes[0].number, 1) << c.what;
            EXPECT_EQ(env.presenter.boxes[0].text, *c.warning) << c.what;
        } else {
            EXPECT_EQ(fake.writes.size(), 48) << c.what;
            EXPECT_TRUE(env.presenter.boxes.isEmpty()) << c.what;
        }
    }
    // The last fake has been destroyed, so the fixture's backend is put back.
    platform::setRemoteRegistry(&reg);
}

// With the setting at 1, none of the three failures shows a box. With 0 or 2, each shows one:
// PC02's unreadable user list, PC03's denied hive and PC99, a machine the fake was never told of.
TEST_F(LockdownTest, WarnOnNoAccessOneSilencesTheLockdownWarnings) {
    // Calling machine() creates PC02's entry, so the computer is reachable before its root error
    // is set.
    reg.machine(QStringLiteral("PC02"));  // reachable, no user list
    reg.machine(QStringLiteral("PC02")).openRootError = 5;
    reg.addHive(QStringLiteral("PC03"), {QStringLiteral("S-1"), QStringLiteral("Somchai"), 5});
    const struct { qint32 setting; int boxes; } cases[] = {{1, 0}, {0, 3}, {2, 3}};
    for (const auto& c : cases) {
        setWarnOnNoAccess(c.setting);
        env.presenter.boxes.clear();
        for (const char* computer : {"PC02", "PC03", "PC99"}) {
            ws.ComputerName = QString::fromLatin1(computer);
            modFunctions::subWorkstationLockdown(ws);
        }
        EXPECT_EQ(env.presenter.boxes.size(), c.boxes) << "Warn on no access " << c.setting;
    }
    EXPECT_TRUE(reg.writes.isEmpty());
}

// The three computers fail in different ways (PC02 with two retried connect failures, PC03 with a
// denied hive, PC99 unknown), yet only one kWarningC is shown. Each failure leaves
// UserRightsUnlocked false.
TEST_F(LockdownTest, ReleaseFailuresWarnOncePerRunAndLeaveTheWorkstationLocked) {
    reg.machine(QStringLiteral("PC02")).connectResults = {1726, 1726};
    reg.addHive(QStringLiteral("PC03"), {QStringLiteral("S-1"), QStringLiteral("Somchai"), 5});
    for (const char* computer : {"PC02", "PC03", "PC99"}) {
        ws.ComputerName = QString::fromLatin1(computer);
        modFunctions::subWorkstationRelease(ws);
        EXPECT_FALSE(ws.UserRightsUnlocked) << computer;
    }
    ASSERT_EQ(env.presenter.boxes.size(), 1);
    EXPECT_EQ(env.presenter.boxes[0].number, 1);
    EXPECT_EQ(env.presenter.boxes[0].text, kWarningC);
    EXPECT_EQ(reg.machine(QStringLiteral("PC02")).connectAttempts, 2);

    // ws still names PC99 from the loop, so this release fails again and now shows a second box.
    lockdown::resetRunWarnings();  // the next run of the program warns again
    modFunctions::subWorkstationRelease(ws);
    EXPECT_EQ(env.presenter.boxes.size(), 2);
    EXPECT_TRUE(reg.writes.isEmpty());
}

TEST_F(LockdownTest, ThisComputerCannotReachRemoteRegistriesWarnsOncePerRun) {
    // With no backend installed, the lockdown logs that it needs a Windows counter computer.
    platform::setRemoteRegistry(nullptr);  // the program's own backend
    clsWorkstation other = ws;
    other.ComputerName = QStringLiteral("PC02");
    modFunctions::subWorkstationLockdown(ws);
    // Three lockdowns on two computers give one box. Release counts separately, so it adds one
    // kWarningC.
    modFunctions::subWorkstationLockdown(other);
    modFunctions::subWorkstationLockdown(ws);
    ASSERT_EQ(env.presenter.boxes.size(), 1);
    EXPECT_EQ(env.presenter.boxes[0].text, kWarningA);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("needs a Windows counter computer")));

    modFunctions::subWorkstationRelease(ws);
    modFunctions::subWorkstationRelease(other);
    EXPECT_EQ(env.presenter.boxes.size(), 2);
    EXPECT_EQ(env.presenter.boxes[1].text, kWarningC);
    EXPECT_FALSE(ws.UserRightsUnlocked);

    // Silenced runs do not use up the one warning.
    lockdown::resetRunWarnings();
    setWarnOnNoAccess(1);
    // The silenced call shows no box and does not use up the run's warning, so the following
    // unsilenced call adds box 3.
    modFunctions::subWorkstationLockdown(ws);
    setWarnOnNoAccess(0);
    modFunctions::subWorkstationLockdown(ws);
    EXPECT_EQ(env.presenter.boxes.size(), 3);
    platform::setRemoteRegistry(&reg);
}

// For both entry points, the thrown error is logged under the procedure name with its own number,
// then raised as AppError 4646 whose source is that name. No box is shown.
TEST_F(LockdownTest, UnexpectedFailuresAreLoggedAndRaised) {
    ThrowingRegistry throwing;
    const struct { void (*call)(clsWorkstation&); const char* procedure; } cases[] = {
        {modFunctions::subWorkstationLockdown, "modFunctions.subWorkstationLockdownError"},
        {modFunctions::subWorkstationRelease, "modFunctions.subWorkstationReleaseError"},
    };
    for (const auto& c : cases) {
        try {
            c.call(ws);
            // Reached only if the call returned without throwing.
            ADD_FAILURE() << c.procedure << " raised nothing";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number, 4646);
            EXPECT_EQ(e.source, QString::fromLatin1(c.procedure));
        }
        EXPECT_TRUE(env.logText().contains(QString::fromLatin1(c.procedure) + QStringLiteral(": #7"))) << c.procedure;
    }
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    platform::setRemoteRegistry(&reg);
}
