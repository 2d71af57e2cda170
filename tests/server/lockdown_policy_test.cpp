/*
 * Checks which policy values lock-down and release write into the logged-on user's remote hive, in
 * what order and with what values. It also checks how each lock-down choice and the drive settings
 * pick those values, and that release is finished before its confirmation box opens. kPolicies is
 * the one table of expected keys, names and values in write order. expectedWrites renders that
 * table, and actualWrites renders the fake registry's write log, into the same
 * "machine|key|name=value" lines, so a whole run compares as one list. Each test starts from the
 * fixture's choices, changes globals, runs subWorkstationLockdown or subWorkstationRelease on ws,
 * then reads reg or the presenter's boxes.
 */
#include "lockdown_fixture.h"

#include <QSet>

namespace {

// Each path starts with a backslash so it appends straight onto a hive name, as in kUserHive +
// kExplorer in the lookups below.
const char* const kSystem = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
const char* const kExplorer = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
const char* const kIERestrictions = "\\Software\\Policies\\Microsoft\\Internet Explorer\\Restrictions";
const char* const kIEInfodelivery = "\\Software\\Policies\\Microsoft\\Internet Explorer\\Infodelivery\\Restrictions";
const char* const kIEControlPanel = "\\Software\\Policies\\Microsoft\\Internet Explorer\\Control Panel";
const char* const kIEMain = "\\Software\\Policies\\Microsoft\\Internet Explorer\\Main";
const char* const kMediaPlayer = "\\Software\\Policies\\Microsoft\\WindowsMediaPlayer";
const char* const kWizard = "\\Software\\Microsoft\\Internet Connection Wizard";

// One row of kPolicies, with values in regText's form. The locked value is not always 1: the
// Internet Explorer Main entries and CanInstallISPKit5 lock with "no" or 0 and release with "yes"
// or 1, so tests tell locked from released by comparing with released, never with a fixed value.
struct Policy {
    const char* key;
    const char* name;
    const char* locked;    // every choice on, all drives hidden
    const char* released;
};

// Every value in the order it must be written.
const Policy kPolicies[] = {
    {kSystem, "DisableRegistryTools", "dword:1", "dword:0"},
    {kSystem, "DisableTaskMgr", "dword:1", "dword:0"},
    {kSystem, "NoDispCPL", "dword:1", "dword:0"},
    {kSystem, "DisableLockWorkstation", "dword:1", "dword:0"},
    {kSystem, "DisableChangePassword", "dword:1", "dword:0"},
    {kExplorer, "NoClose", "dword:1", "dword:0"},
    {kExplorer, "NoLogoff", "dword:1", "dword:0"},
    {kExplorer, "NoSimpleStartMenu", "dword:1", "dword:0"},
    {kExplorer, "NoRun", "dword:1", "dword:0"},
    {kExplorer, "NoActiveDesktop", "dword:1", "dword:0"},
    {kExplorer, "NoSetTaskbar", "dword:1", "dword:0"},
    {kExplorer, "NoSetFolders", "dword:1", "dword:0"},
    {kExplorer, "NoFolderOptions", "dword:1", "dword:0"},
    {kExplorer, "NoTrayContextMenu", "dword:1", "dword:0"},
    {kExplorer, "NoViewContextMenu", "dword:1", "dword:0"},
    {kExplorer, "NoNetConnectDisconnect", "dword:1", "dword:0"},
    {kExplorer, "NoFind", "dword:1", "dword:0"},
    {kExplorer, "NoSaveSettings", "dword:1", "dword:0"},
    {kExplorer, "NoGoTo", "dword:1", "dword:0"},
    {kExplorer, "NoDisconnect", "dword:1", "dword:0"},
    {kExplorer, "NoFileAssociate", "dword:1", "dword:0"},
    {kExplorer, "NoRecentDocsMenu", "dword:1", "dword:0"},
    {kExplorer, "NoFavoritesMenu", "dword:1", "dword:0"},
    {kExplorer, "NoOptions", "dword:1", "dword:0"},
    {kExplorer, "NoNTSecurity", "dword:1", "dword:0"},
    {kExplorer, "NoCommonGroups", "dword:1", "dword:0"},
    {kExplorer, "NoNetHood", "dword:1", "dword:0"},
    {kExplorer, "NoDrives", "hex:ffffff03", "hex:00000000"},
    {kIERestrictions, "NoBrowserOptions", "dword:1", "dword:0"},
    {kIERestrictions, "NoFileNew", "dword:1", "dword:0"},
    {kIERestrictions, "NoFindFiles", "dword:1", "dword:0"},
    {kIERestrictions, "NoSelectDownloadDir", "dword:1", "dword:0"},
    {kIERestrictions, "NoTheaterMode", "dword:1", "dword:0"},
    {kIEInfodelivery, "NoAddingChannels", "dword:1", "dword:0"},
    {kIEInfodelivery, "NoAddingSubscriptions", "dword:1", "dword:0"},
    {kIEInfodelivery, "NoSearchCustomization", "dword:1", "dword:0"},
    {kIEInfodelivery, "NoRemovingChannels", "dword:1", "dword:0"},
    {kIEInfodelivery, "NoRemovingSubscriptions", "dword:1", "dword:0"},
    {kIEControlPanel, "Connwiz Admin Lock", "dword:1", "dword:0"},
    {kIEMain, "Disable Script Debugger", "sz:yes", "sz:no"},
    {kIEMain, "Use FormSuggest", "sz:no", "sz:yes"},
    {kIEMain, "FormSuggest Passwords", "sz:no", "sz:yes"},
    {kIEMain, "Err Dlg Displayed On Every Error", "sz:no", "sz:yes"},
    {kIEMain, "Use Custom Search URL", "dword:0", "dword:1"},
    {kMediaPlayer, "NoFindNewStations", "dword:1", "dword:0"},
    {kMediaPlayer, "NoMediaFavorites", "dword:1", "dword:0"},
    {kMediaPlayer, "NoRadioBar", "dword:1", "dword:0"},
    {kWizard, "CanInstallISPKit5", "sz:no", "sz:yes"},
};

// Writes are expected on `\\pc01`, lower case with leading backslashes, not ws.ComputerName's
// "PC01". Because the whole list is compared, a write to another hive, a missing or extra write,
// or a different order fails the test.
QStringList expectedWrites(bool locked) {
    QStringList lines;
    for (const Policy& p : kPolicies)
        lines << QStringLiteral("\\\\pc01|%1%2|%3=%4")
                     .arg(QString::fromLatin1(LockdownTest::kUserHive), QString::fromLatin1(p.key),
                          QString::fromLatin1(p.name), QString::fromLatin1(locked ? p.locked : p.released));
    return lines;
}

// Builds the same line form as expectedWrites from each logged write, with regText turning the
// value into dword:, sz: or hex: text.
QStringList actualWrites(const FakeRemoteRegistry& reg) {
    QStringList lines;
    for (const auto& w : reg.writes) lines << w.machine + u'|' + w.key + u'|' + w.name + u'=' + regText(w.value);
    return lines;
}

}  // namespace

// The fixture leaves only the common-groups choice off, so switching it on gives the all-locked
// column. Only kUserHive, whose value is "SOMCHAI" while ws.UserName is "Somchai", may receive
// writes; the other three hives must get none. No box may appear and the workstation stays locked.
TEST_F(LockdownTest, LockdownWritesEveryPolicyValueIntoTheLoggedOnUsersHive) {
    intLockNoCommonGroup = 1;
    modFunctions::subWorkstationLockdown(ws);

    EXPECT_EQ(actualWrites(reg), expectedWrites(true));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_FALSE(ws.UserRightsUnlocked);
}

// Release must write the released column and show exactly one box, numbered 0, that names the
// workstation by WorkstationName rather than its computer name.
TEST_F(LockdownTest, ReleaseWritesTheUnlockedStateConfirmsAndMarksTheWorkstation) {
    modFunctions::subWorkstationRelease(ws);

    EXPECT_EQ(actualWrites(reg), expectedWrites(false));
    ASSERT_EQ(env.presenter.boxes.size(), 1);
    EXPECT_EQ(env.presenter.boxes[0].number, 0);
    EXPECT_EQ(env.presenter.boxes[0].text, QStringLiteral("The user rights have been released on workstation Station 1."));
    EXPECT_TRUE(ws.UserRightsUnlocked);

    // The next lock-down with every choice on puts every value back.
    intLockNoCommonGroup = 1;
    // Only the log is cleared, so the released values stay stored in reg. The reads below
    // therefore prove each value was overwritten; they check stored values, not order.
    reg.writes.clear();
    modFunctions::subWorkstationLockdown(ws);
    for (const Policy& p : kPolicies) {
        const auto v = reg.value(QStringLiteral("PC01"), QString::fromLatin1(kUserHive) + QString::fromLatin1(p.key),
                                 QString::fromLatin1(p.name));
        ASSERT_TRUE(v) << p.name;
        EXPECT_EQ(regText(*v), QString::fromLatin1(p.locked)) << p.name;
    }
}

// Switches on one of the seven choices at a time and expects exactly its listed names to differ
// from their released values. intModifyLockdown stays 1 and intLockNoFileSystemAccessType stays 0
// from the fixture, so NoDrives locks to every drive when its choice is on.
TEST_F(LockdownTest, EachChoiceLocksItsOwnValues) {
    const QStringList desktop = {"NoActiveDesktop", "NoSetTaskbar", "NoSetFolders", "NoFolderOptions",
                                 "NoTrayContextMenu", "NoViewContextMenu", "NoNetConnectDisconnect", "NoFind",
                                 "NoSaveSettings", "NoGoTo", "NoDisconnect", "NoFileAssociate", "NoRecentDocsMenu",
                                 "NoFavoritesMenu", "NoOptions", "NoNTSecurity"};
    const QStringList ie = {"NoBrowserOptions", "NoFileNew", "NoFindFiles", "NoSelectDownloadDir", "NoTheaterMode",
                            "NoAddingChannels", "NoAddingSubscriptions", "NoSearchCustomization",
                            "NoRemovingChannels", "NoRemovingSubscriptions", "Connwiz Admin Lock",
                            "Disable Script Debugger", "Use FormSuggest", "FormSuggest Passwords",
                            "Err Dlg Displayed On Every Error", "Use Custom Search URL", "NoFindNewStations",
                            "NoMediaFavorites", "NoRadioBar", "CanInstallISPKit5"};
    const struct { qint16* choice; QStringList names; } cases[] = {
        {&intLockNoClose, {"DisableLockWorkstation", "NoClose", "NoLogoff", "NoSimpleStartMenu"}},
        {&intLockNoAdminTools, {"DisableRegistryTools", "DisableTaskMgr", "DisableChangePassword", "NoRun"}},
        {&intLockNoCPL, {"NoDispCPL"}},
        {&intLockDesktop, desktop},
        {&intLockIE, ie},
        {&intLockNoCommonGroup, {"NoCommonGroups"}},
        {&intLockNoFileSystemAccess, {"NoNetHood", "NoDrives"}},
    };
    for (const auto& c : cases) {
        for (qint16* all : {&intLockNoClose, &intLockNoAdminTools, &intLockNoCPL, &intLockDesktop, &intLockIE,
                            &intLockNoCommonGroup, &intLockNoFileSystemAccess})
            *all = 0;
        *c.choice = 1;
        reg.writes.clear();
        modFunctions::subWorkstationLockdown(ws);

        // Every run writes one value per kPolicies row whatever the choices, released ones
        // included. Checking the count first also keeps the index into kPolicies below in range.
        ASSERT_EQ(reg.writes.size(), std::size(kPolicies));
        QSet<QString> locked;
        // Pairs each write with kPolicies by position, so this also depends on the table's order.
        for (qsizetype i = 0; i < reg.writes.size(); ++i)
            if (regText(reg.writes[i].value) != QString::fromLatin1(kPolicies[i].released)) locked << reg.writes[i].name;
        EXPECT_EQ(locked, QSet<QString>(c.names.begin(), c.names.end())) << c.names.first().toStdString();
    }
}

// With access off, NoDrives is all zeros whatever the type. With access on and type 0 it is
// ffffff03 whatever lngLockedDrives holds. With type 1 it is lngLockedDrives as four little-endian
// bytes: 0x2000008, with bits 3 and 25 set, gives bytes 08 00 00 02.
TEST_F(LockdownTest, DriveMaskFollowsTheFileSystemChoices) {
    const struct { qint16 access, type; qint32 drives; const char* noDrives; } cases[] = {
        {1, 0, 4, "hex:ffffff03"},         // every drive, whatever "Locked Drives" holds
        {1, 0, 0, "hex:ffffff03"},
        {1, 1, 4, "hex:04000000"},         // C: only
        {1, 1, 0x2000008, "hex:08000002"}, // D: and Z:, little-endian
        {0, 0, 4, "hex:00000000"},
        {0, 1, 4, "hex:00000000"},
    };
    for (const auto& c : cases) {
        intLockNoFileSystemAccess = c.access;
        intLockNoFileSystemAccessType = c.type;
        lngLockedDrives = c.drives;
        // Stored values persist across iterations, but each run rewrites NoDrives, so the read
        // sees this run's value.
        reg.writes.clear();
        modFunctions::subWorkstationLockdown(ws);
        const auto v = reg.value(QStringLiteral("PC01"), QString::fromLatin1(kUserHive) + QString::fromLatin1(kExplorer),
                                 QStringLiteral("NoDrives"));
        ASSERT_TRUE(v);
        EXPECT_EQ(regText(*v), QString::fromLatin1(c.noDrives)) << c.access << "/" << c.type << "/" << c.drives;
    }
}

TEST_F(LockdownTest, ReleaseIsDoneBeforeItsConfirmationIsShown) {
    // Socket and timer handlers run while the box is open: a session close in
    // there must already see the release, the record may be gone after it, and
    // no registry key stays open across it.
    struct Watching final : modMessageManager::Presenter {
        // Installs itself as the presenter for its lifetime, so the release's confirmation reaches
        // show below instead of env.presenter. The destructor removes it again before the object
        // goes away.
        Watching(const clsWorkstation& ws, const FakeRemoteRegistry& reg) : ws(ws), reg(reg) {
            modMessageManager::setPresenter(this);
        }
        ~Watching() override { modMessageManager::setPresenter(nullptr); }
        // Records the state at the moment the box would be open and answers OK. If show is never
        // called, unlockedWhileShown stays false and handlesWhileShown stays -1, so both
        // expectations fail instead of passing by default.
        qint16 show(const modMessageManager::MessageBoxSpec&) override {
            unlockedWhileShown = ws.UserRightsUnlocked;
            handlesWhileShown = reg.openHandles();
            return modMessageManager::kOK;
        }
        const clsWorkstation& ws;
        const FakeRemoteRegistry& reg;
        bool unlockedWhileShown = false;
        int handlesWhileShown = -1;
    } watching(ws, reg);
    modFunctions::subWorkstationRelease(ws);
    EXPECT_TRUE(watching.unlockedWhileShown);
    EXPECT_EQ(watching.handlesWhileShown, 0);
}
