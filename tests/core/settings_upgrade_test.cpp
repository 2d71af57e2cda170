/*
 * These tests cover funInitSettings(5), which reads "Current Settings Version" from the General
 * section, runs the upgrade steps that follow it, and records the version reached. Each test
 * starts from empty hives in a fresh SettingsEnv and writes raw entries with putAll. It then calls
 * funInitSettings(5) and compares what the hive holds afterwards, read back as text through
 * SettingsEnv::stored. oldScheme and newScheme give the exact stored text of a password under the
 * previous and the current scrambling, so a conversion can be checked as a plain string
 * comparison.
 */
#include "core/app_error.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>

using namespace modGlobalFunctions;

namespace {
// Name of the General value that holds the settings version; every upgrade test reads or seeds it.
const QString kVersion = QStringLiteral("Current Settings Version");

// Passwords of the earlier layout: the text is turned into byte text first, then passed through
// the old XOR keyed by the registry name.
QString oldScheme(const QString& plain) { return funDoOldXOR(scrambler::toByteText(plain), SettingsEnv::key()); }
// The form an upgraded password must have, and the form the settings loader decodes.
QString newScheme(const QString& plain) { return scrambler::scramblePassword(plain, SettingsEnv::key()); }

struct Entry {
    QString section, name, value;
};

// Each entry goes to the LocalMachine root, which is put's default. put throws when the hive
// refuses a write, so a broken setup ends the test instead of running the upgrade on partial data.
void putAll(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) SettingsEnv::put(e.section, e.name, e.value);
}
}  // namespace

namespace {
// The settings of the oldest layout: passwords in the previous scheme, short
// heartbeats, the workstation maximum outside "Constants", a GIF logo; and
// the same once upgraded.
std::vector<Entry> oldLayout(const QString& data) {
    // Index i of this list and index i of upgradedLayout describe the same setting before and
    // after its step, so the two lists must keep the same length and order.
    return {
        {kGeneral, QStringLiteral("Password"), oldScheme(QStringLiteral("admin1"))},
        {QStringLiteral("DB"), QStringLiteral("Password"), oldScheme(QStringLiteral("dbpass"))},
        {QStringLiteral("Constants"), QStringLiteral("srvHeartBeatCheck"), QStringLiteral("10")},
        {QStringLiteral("Constants"), QStringLiteral("wksnHeartBeatCheck"), QStringLiteral("45")},
        {QStringLiteral("Workstations"), QStringLiteral("Max Number of workstations"), QStringLiteral("80")},
        {QStringLiteral("Workstations"), QStringLiteral("Logo path"), data + QStringLiteral("/logo.gif")},
    };
}
// The expected results: srvHeartBeatCheck 10 becomes 30, while 45 is left alone. The workstation
// maximum 80 reappears as Constants/srvMaxNumWksns, and the data-folder GIF logo path ends in
// .png.
std::vector<Entry> upgradedLayout(const QString& data) {
    return {
        {kGeneral, QStringLiteral("Password"), newScheme(QStringLiteral("admin1"))},
        {QStringLiteral("DB"), QStringLiteral("Password"), newScheme(QStringLiteral("dbpass"))},
        {QStringLiteral("Constants"), QStringLiteral("srvHeartBeatCheck"), QStringLiteral("30")},
        {QStringLiteral("Constants"), QStringLiteral("wksnHeartBeatCheck"), QStringLiteral("45")},
        {QStringLiteral("Constants"), QStringLiteral("srvMaxNumWksns"), QStringLiteral("80")},
        {QStringLiteral("Workstations"), QStringLiteral("Logo path"), data + QStringLiteral("/logo.png")},
    };
}
}  // namespace

TEST(SettingsUpgrade, StepsRunFromTheStoredVersion) {
    struct Case {
        const char* what;
        QString storedVersion;  // empty: none stored
        std::vector<bool> stepsRun;  // which of the six entries come out upgraded (by step 0, 0, 1/2, 1/2, 3, 4)
        QString versionAfter;
    };
    // A missing, zero or negative version runs every step. Version 3 runs only the last two, and
    // version 5 runs nothing. Version 7 is above the target 5, so nothing runs and the stored 7 is
    // kept rather than lowered.
    const Case cases[] = {
        {"no version", QString(), {true, true, true, true, true, true}, "5"},
        {"version 0", QStringLiteral("0"), {true, true, true, true, true, true}, "5"},
        {"version -2", QStringLiteral("-2"), {true, true, true, true, true, true}, "5"},
        {"version 3", QStringLiteral("3"), {false, false, false, false, true, true}, "5"},
        {"version 5", QStringLiteral("5"), {false, false, false, false, false, false}, "5"},
        {"version 7", QStringLiteral("7"), {false, false, false, false, false, false}, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsEnv env;
        // Both layouts are built per case because every SettingsEnv has its own data folder, which
        // the logo paths contain.
        const auto before = oldLayout(env.dataFolder()), upgraded = upgradedLayout(env.dataFolder());
        putAll(before);
        // An empty storedVersion means the version value is never written, which is different from
        // writing "0".
        if (!c.storedVersion.isEmpty()) SettingsEnv::put(kGeneral, kVersion, c.storedVersion);
        funInitSettings(5);
        EXPECT_EQ(SettingsEnv::stored(kGeneral, kVersion), c.versionAfter);
        for (size_t i = 0; i < before.size(); ++i) {
            // The expected value is taken from the upgraded entry only when its step ran. The
            // check always reads the upgraded location, so the moved maximum is looked for under
            // Constants.
            const Entry& e = c.stepsRun[i] ? upgraded[i] : before[i];
            const Entry& where = upgraded[i];
            SCOPED_TRACE(where.name.toStdString());
            // A step not run leaves its target as it was (absent for srvMaxNumWksns).
            const QString expected = (!c.stepsRun[i] && where.name == QLatin1String("srvMaxNumWksns"))
                                         ? QStringLiteral("<absent>") : e.value;
            EXPECT_EQ(SettingsEnv::stored(where.section, where.name), expected);
        }
    }
}

TEST(SettingsUpgrade, StepDetails) {
    struct Case {
        const char* what;
        std::vector<Entry> before;
        Entry after;  // value "<absent>" for none
    };
    const QString elsewhere = QStringLiteral("/elsewhere/logo.gif");
    // Without any version, an empty hive gets only "5", and a lone DB password is kept as it was.
    // Versions 3 and 1 fill a missing maximum with 50 and a missing workstation heartbeat with 30.
    // Version 4 keeps a GIF logo that lies outside the data folder.
    const Case cases[] = {
        {"new installation: only the version", {}, {kGeneral, kVersion, QStringLiteral("5")}},
        {"new installation: passwords untouched",
         {{QStringLiteral("DB"), QStringLiteral("Password"), QStringLiteral("as-is")}},
         {QStringLiteral("DB"), QStringLiteral("Password"), QStringLiteral("as-is")}},
        {"no maximum: 50", {{kGeneral, kVersion, QStringLiteral("3")}},
         {QStringLiteral("Constants"), QStringLiteral("srvMaxNumWksns"), QStringLiteral("50")}},
        {"no heartbeat: 30", {{kGeneral, kVersion, QStringLiteral("1")}},
         {QStringLiteral("Constants"), QStringLiteral("wksnHeartBeatCheck"), QStringLiteral("30")}},
        {"a GIF logo elsewhere stays",
         {{kGeneral, kVersion, QStringLiteral("4")}, {QStringLiteral("Workstations"), QStringLiteral("Logo path"), elsewhere}},
         {QStringLiteral("Workstations"), QStringLiteral("Logo path"), elsewhere}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsEnv env;
        putAll(c.before);
        funInitSettings(5);
        EXPECT_EQ(SettingsEnv::stored(c.after.section, c.after.name), c.after.value);
    }
}

// A step that fails leaves the steps before it recorded: the next start does
// not convert the passwords a second time.
TEST(SettingsUpgrade, AFailedStepIsTheOnlyOneRunAgain) {
    SettingsEnv env;
    // The text "abc" makes the heartbeat step fail after the password step has already converted
    // both passwords.
    putAll({{kGeneral, QStringLiteral("Password"), oldScheme(QStringLiteral("admin1"))},
            {QStringLiteral("DB"), QStringLiteral("Password"), oldScheme(QStringLiteral("dbpass"))},
            {QStringLiteral("Constants"), QStringLiteral("srvHeartBeatCheck"), QStringLiteral("abc")}});
    try {
        funInitSettings(5);
        FAIL() << "no error raised";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number, kRaisedErrorNumber);
        EXPECT_EQ(e.source, QStringLiteral("modGlobalFunctions.funInitSettingsError"));
    }
    // Version "1" records that the password step finished, so the rerun below must start after it.
    EXPECT_EQ(SettingsEnv::stored(kGeneral, kVersion), QStringLiteral("1"));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctions.funSettingsUpgradeStepsError")));

    // Once the heartbeat holds a number, a second start finishes the remaining steps; 12, like the
    // 10 of oldLayout, is raised to 30.
    SettingsEnv::put(QStringLiteral("Constants"), QStringLiteral("srvHeartBeatCheck"), QStringLiteral("12"));
    funInitSettings(5);
    EXPECT_EQ(SettingsEnv::stored(kGeneral, kVersion), QStringLiteral("5"));
    // The passwords load back as the plain texts only if they were converted exactly once.
    modGlobalFunctions::subGetConstServ(conConstRecord);
    modFunctions::subGetSystemSettings();
    EXPECT_EQ(strAdminPassword, QStringLiteral("admin1"));
    EXPECT_EQ(strDBPassword, QStringLiteral("dbpass"));
    EXPECT_EQ(conConstRecord.srvHeartBeatCheck, 30);
}

// Without a stored database password the upgrade stores the installation's
// own, which the settings then load.
TEST(SettingsUpgrade, AMissingDatabasePasswordGetsTheInstallationsOwn) {
    SettingsEnv env;
    // Version 0 with no DB password at all.
    SettingsEnv::put(kGeneral, kVersion, QStringLiteral("0"));
    funInitSettings(5);
    const QString stored = SettingsEnv::stored(QStringLiteral("DB"), QStringLiteral("Password"));
    ASSERT_NE(stored, QStringLiteral("<absent>"));
    modGlobalFunctions::subGetConstServ(conConstRecord);
    modFunctions::subGetSystemSettings();
    // The password generated by the upgrade is 24 characters long, and the hive holds it in the
    // current scheme.
    EXPECT_EQ(strDBPassword.size(), 24);
    EXPECT_EQ(newScheme(strDBPassword), stored);
}

TEST(SettingsUpgrade, AStoredVersionThatIsNoNumberIsRaised) {
    SettingsEnv env;
    // A version text that does not parse raises AppError before any step runs. The stored text is
    // left as "five".
    SettingsEnv::put(kGeneral, kVersion, QStringLiteral("five"));
    EXPECT_THROW(funInitSettings(5), AppError);
    EXPECT_EQ(SettingsEnv::stored(kGeneral, kVersion), QStringLiteral("five"));
}
