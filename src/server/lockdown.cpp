/*
 * Locks down or releases the Windows user rights of a workstation by writing policy values into
 * the remote registry hive of the user logged on there. findUserHive connects to the workstation's
 * HKEY_USERS, walks its sub-keys and picks the one whose "Logon User Name" matches the
 * workstation's user, ignoring case. writePolicies then creates each policy key under that hive
 * and sets its values, which policyValues builds from the current lock settings or from the
 * all-off kReleased. After Matched or NoMatch the caller must close the search's connection; on
 * the other ends the search closes it itself, and two file-level flags keep some warnings to once
 * per run until resetRunWarnings clears them.
 */
#include "server/lockdown.h"

#include "core/app_error.h"
#include "core/messages.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "platform/remote_registry.h"

#include <QList>
#include <utility>

using platform::RegAccess;
using platform::RegHandle;
using platform::RemoteRegistry;
using platform::RemoteRegValue;
namespace regerror = platform::regerror;

namespace {

// The release shows its failure once per run; so does the lock-down when this
// computer cannot reach remote registries at all, since then every workstation
// that connects would fail the same way.
bool blnReleaseWarned = false;
// Set only when the connection fails with kNotSupported; other connection failures are shown every
// time.
bool blnUnreachableWarned = false;

// Each field is written as a DWORD as it stands; the code tests only for 1 (locked) or 0, and a
// zero-initialised instance is the released state.
struct LockChoices {
    qint32 noClose = 0;
    qint32 noAdminTools = 0;
    qint32 noCPL = 0;
    qint32 lockDesktop = 0;
    qint32 lockIE = 0;
    qint32 noCommonGroup = 0;
    qint32 noFileSystemAccess = 0;
    qint32 noFileSystemAccessType = 0;
    qint32 lockedDrives = 0;
};

// Reads the globals at call time, so each lock-down writes whatever the settings hold at that
// moment.
LockChoices chosenLocks() {
    LockChoices c;
    c.noClose = intLockNoClose;
    c.noAdminTools = intLockNoAdminTools;
    c.noCPL = intLockNoCPL;
    c.lockDesktop = intLockDesktop;
    c.lockIE = intLockIE;
    c.noCommonGroup = intLockNoCommonGroup;
    c.noFileSystemAccess = intLockNoFileSystemAccess;
    c.noFileSystemAccessType = intLockNoFileSystemAccessType;
    c.lockedDrives = lngLockedDrives;
    return c;
}

// The release data are the lock-down data with every choice off.
constexpr LockChoices kReleased{};

struct PolicyKey {
    QString path;  // below the user's hive
    QList<std::pair<QString, RemoteRegValue>> values;
};

// A negative setting wraps when cast, e.g. -1 is written as 0xFFFFFFFF.
RemoteRegValue number(qint32 v) { return static_cast<quint32>(v); }
RemoteRegValue yesNo(bool yes) { return yes ? QStringLiteral("yes") : QStringLiteral("no"); }

RemoteRegValue driveMask(const LockChoices& c) {
    constexpr quint32 kAllDrives = 0x3FFFFFF;  // A: to Z:
    // A noFileSystemAccess other than 1 hides no drive (mask 0); with it at 1, a type of 0 sets
    // all 26 drive bits, and any other type writes lockedDrives as its bits.
    const quint32 mask = c.noFileSystemAccess != 1 ? 0u
                         : c.noFileSystemAccessType == 0 ? kAllDrives
                                                         : static_cast<quint32>(c.lockedDrives);
    // Least significant byte first: the mask 0x3FFFFFF becomes the bytes FF FF FF 03.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((mask >> (8 * i)) & 0xFF);
    return bytes;
}

// Pairs every name with one shared value, so a single choice drives a whole group of policy
// values.
QList<std::pair<QString, RemoteRegValue>> same(const QStringList& names, const RemoteRegValue& value) {
    QList<std::pair<QString, RemoteRegValue>> list;
    for (const QString& name : names) list.append({name, value});
    return list;
}

// Every policy value in the order it is written, key by key.
QList<PolicyKey> policyValues(const LockChoices& c) {
    // Only a lockIE of exactly 1 counts as locked here, while the FormSuggest group tests for
    // exactly 0. A value such as 2 therefore writes "no" to both groups and 1 to "Use Custom
    // Search URL".
    const bool ie = c.lockIE == 1;
    PolicyKey system{QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"),
                     {{QStringLiteral("DisableRegistryTools"), number(c.noAdminTools)},
                      {QStringLiteral("DisableTaskMgr"), number(c.noAdminTools)},
                      {QStringLiteral("NoDispCPL"), number(c.noCPL)},
                      {QStringLiteral("DisableLockWorkstation"), number(c.noClose)},
                      {QStringLiteral("DisableChangePassword"), number(c.noAdminTools)}}};
    PolicyKey explorer{QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer"),
                       {{QStringLiteral("NoClose"), number(c.noClose)},
                        {QStringLiteral("NoLogoff"), number(c.noClose)},
                        {QStringLiteral("NoSimpleStartMenu"), number(c.noClose)},
                        {QStringLiteral("NoRun"), number(c.noAdminTools)}}};
    // Sixteen Explorer values follow the desktop lock alone.
    explorer.values += same({QStringLiteral("NoActiveDesktop"), QStringLiteral("NoSetTaskbar"),
                             QStringLiteral("NoSetFolders"), QStringLiteral("NoFolderOptions"),
                             QStringLiteral("NoTrayContextMenu"), QStringLiteral("NoViewContextMenu"),
                             QStringLiteral("NoNetConnectDisconnect"), QStringLiteral("NoFind"),
                             QStringLiteral("NoSaveSettings"), QStringLiteral("NoGoTo"),
                             QStringLiteral("NoDisconnect"), QStringLiteral("NoFileAssociate"),
                             QStringLiteral("NoRecentDocsMenu"), QStringLiteral("NoFavoritesMenu"),
                             QStringLiteral("NoOptions"), QStringLiteral("NoNTSecurity")},
                            number(c.lockDesktop));
    explorer.values += {{QStringLiteral("NoCommonGroups"), number(c.noCommonGroup)},
                        {QStringLiteral("NoNetHood"), number(c.noFileSystemAccess)},
                        {QStringLiteral("NoDrives"), driveMask(c)}};
    const QString ieKey = QStringLiteral("\\Software\\Policies\\Microsoft\\Internet Explorer");
    // Keys are written in this order, and a key the workstation refuses skips only its own values.
    return {
        system,
        explorer,
        {ieKey + QStringLiteral("\\Restrictions"),
         same({QStringLiteral("NoBrowserOptions"), QStringLiteral("NoFileNew"), QStringLiteral("NoFindFiles"),
               QStringLiteral("NoSelectDownloadDir"), QStringLiteral("NoTheaterMode")},
              number(c.lockIE))},
        {ieKey + QStringLiteral("\\Infodelivery\\Restrictions"),
         same({QStringLiteral("NoAddingChannels"), QStringLiteral("NoAddingSubscriptions"),
               QStringLiteral("NoSearchCustomization"), QStringLiteral("NoRemovingChannels"),
               QStringLiteral("NoRemovingSubscriptions")},
              number(c.lockIE))},
        {ieKey + QStringLiteral("\\Control Panel"), {{QStringLiteral("Connwiz Admin Lock"), number(c.lockIE)}}},
        {ieKey + QStringLiteral("\\Main"),
         {{QStringLiteral("Disable Script Debugger"), yesNo(ie)},
          {QStringLiteral("Use FormSuggest"), yesNo(c.lockIE == 0)},
          {QStringLiteral("FormSuggest Passwords"), yesNo(c.lockIE == 0)},
          {QStringLiteral("Err Dlg Displayed On Every Error"), yesNo(c.lockIE == 0)},
          {QStringLiteral("Use Custom Search URL"), number(ie ? 0 : 1)}}},
        {QStringLiteral("\\Software\\Policies\\Microsoft\\WindowsMediaPlayer"),
         same({QStringLiteral("NoFindNewStations"), QStringLiteral("NoMediaFavorites"), QStringLiteral("NoRadioBar")},
              number(c.lockIE))},
        {QStringLiteral("\\Software\\Microsoft\\Internet Connection Wizard"),
         {{QStringLiteral("CanInstallISPKit5"), yesNo(c.lockIE == 0)}}},
    };
}

enum class SearchEnd { Matched, NoMatch, NoConnection, AccessDenied };

struct HiveSearch {
    SearchEnd end = SearchEnd::NoMatch;
    qint32 error = 0;          // the failing call's code
    // Stays open after Matched and NoMatch so the caller can write through it; the caller must
    // close it.
    RegHandle connection = 0;  // open after Matched and NoMatch
    QString hive;              // the user's hive after Matched
};

// Finds the hive of the user logged on at the workstation among the sub-keys
// of its HKEY_USERS, by the "Logon User Name" under …\Explorer.
HiveSearch findUserHive(RemoteRegistry& reg, const QString& computerName, const QString& userName) {
    HiveSearch s;
    // Remote registry calls take the computer name after two backslashes.
    const QString machine = QStringLiteral("\\\\") + computerName;
    s.error = reg.connectUsers(machine, s.connection);
    // An RPC failure is retried exactly once; a second failure, or any other code, ends the search
    // as NoConnection.
    if (s.error == regerror::kRpcCallFailed) s.error = reg.connectUsers(machine, s.connection);
    if (s.error != regerror::kSuccess) {
        s.end = SearchEnd::NoConnection;
        s.connection = 0;
        return s;
    }
    RegHandle root = 0;
    // An empty sub-path opens the root of HKEY_USERS itself, whose sub-keys are enumerated below.
    s.error = reg.openKey(s.connection, QString(), RegAccess::Read, root);
    if (s.error != regerror::kSuccess) {
        reg.closeKey(s.connection);
        s.connection = 0;
        s.end = SearchEnd::NoConnection;
        return s;
    }
    // An empty reported name matches nothing: a hive without a logged-on user
    // (the default profile, a service account) must never be locked instead.
    const QString wanted = userName.toLower();
    // Enumeration stops at the first index that enumKey cannot read. Each sub-key's Explorer key
    // is opened with full access.
    for (qint32 index = 0;; ++index) {
        QString name;
        if (reg.enumKey(root, index, name) != regerror::kSuccess) break;
        RegHandle explorer = 0;
        const qint32 opened = reg.openKey(
            s.connection, name + QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer"),
            RegAccess::AllAccess, explorer);
        // One denied sub-key ends the whole search as AccessDenied, even if a later sub-key would
        // have matched.
        if (opened == regerror::kAccessDenied) {
            s.end = SearchEnd::AccessDenied;
            s.error = opened;
            break;
        }
        // Sub-keys that cannot be opened for other reasons, or lack the Explorer key, are skipped.
        if (opened != regerror::kSuccess) continue;
        QString logonUser;
        const bool read = reg.queryText(explorer, QStringLiteral("Logon User Name"), logonUser) == regerror::kSuccess;
        reg.closeKey(explorer);
        // The first matching sub-key wins; if the value is unreadable or different, the loop goes
        // on to the next index.
        if (read && !wanted.isEmpty() && logonUser.toLower() == wanted) {
            s.end = SearchEnd::Matched;
            s.hive = name;
            break;
        }
    }
    // The root is closed on every path from here, while the connection is closed only on
    // AccessDenied.
    reg.closeKey(root);
    if (s.end == SearchEnd::AccessDenied) {
        reg.closeKey(s.connection);
        s.connection = 0;
    }
    return s;
}

// Writes every value; a key or value the workstation refuses is skipped.
void writePolicies(RemoteRegistry& reg, const HiveSearch& s, const LockChoices& choices) {
    for (const PolicyKey& key : policyValues(choices)) {
        RegHandle handle = 0;
        if (reg.createKey(s.connection, s.hive + key.path, handle) != regerror::kSuccess) continue;
        // The results of setValue are not checked; the key handle is closed whatever they were.
        for (const auto& [name, value] : key.values) reg.setValue(handle, name, value);
        reg.closeKey(handle);
    }
}

// Joins resource strings with CRLF: a heading, a prefix with the message `what`, and a closing
// line. The platform hint is added only on request.
QString warningText(qint32 what, bool withPlatformHint) {
    using modFunctions::funLoadResString;
    const QString crlf = QStringLiteral("\r\n");
    QString text = funLoadResString(10573) + crlf + funLoadResString(10000) + funLoadResString(what) + crlf +
                   funLoadResString(10575);
    if (withPlatformHint) text += crlf + funLoadResString(10881);
    return text;
}

constexpr qint32 kUnableToLock = 10574, kUnableToRelease = 10975;

}  // namespace

namespace modFunctions {

void subWorkstationLockdown(clsWorkstation& workstation) {
    guardRaise(QStringLiteral("modFunctions.subWorkstationLockdownError"), [&] {
        // Returns before any registry access when either the workstation or the global setting
        // disallows lock-down.
        if (workstation.AllowLockdown == 0 || intModifyLockdown == 0) return;
        // The warning is on unless the setting is exactly 1; with the default of 0, warnings show.
        const bool warn = modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                                              QStringLiteral("Warn on no access"), 0,
                                                              modINIFileFunctions::REG_DWORD)
                              .toInt() != 1;
        RemoteRegistry& reg = platform::remoteRegistry();
        const HiveSearch s = findUserHive(reg, workstation.ComputerName, workstation.UserName);
        switch (s.end) {
        case SearchEnd::NoConnection:
            if (!warn) return;
            // kNotSupported means this computer reaches no remote registry at all, so that warning
            // is shown once per run.
            if (s.error == regerror::kNotSupported) {
                if (blnUnreachableWarned) return;
                blnUnreachableWarned = true;
            }
            modMessageManager::funMsg(1, warningText(kUnableToLock, true));
            return;
        case SearchEnd::AccessDenied:
            if (warn) modMessageManager::funMsg(1, warningText(kUnableToLock, false));
            return;
        // No logged-on user matched, so nothing is written and no warning is given; only the
        // connection is closed.
        case SearchEnd::NoMatch:
            reg.closeKey(s.connection);
            return;
        case SearchEnd::Matched:
            // The settings are read only now, after a hive was found.
            writePolicies(reg, s, chosenLocks());
            reg.closeKey(s.connection);
            return;
        }
    });
}

// Unlike the lock-down, the release is not gated by AllowLockdown or the Modify Lockdown setting.
void subWorkstationRelease(clsWorkstation& workstation) {
    guardRaise(QStringLiteral("modFunctions.subWorkstationReleaseError"), [&] {
        RemoteRegistry& reg = platform::remoteRegistry();
        const HiveSearch s = findUserHive(reg, workstation.ComputerName, workstation.UserName);
        // Both failure kinds share one warning per run, and UserRightsUnlocked is left unchanged.
        if (s.end == SearchEnd::NoConnection || s.end == SearchEnd::AccessDenied) {
            if (blnReleaseWarned) return;
            blnReleaseWarned = true;
            modMessageManager::funMsg(1, warningText(kUnableToRelease, false));
            return;
        }
        QString confirmation;
        // NoMatch still marks the workstation unlocked below, but writes nothing and shows no
        // confirmation.
        if (s.end == SearchEnd::Matched) {
            writePolicies(reg, s, kReleased);
            confirmation = funLoadResString(10976, workstation.WorkstationName);
        }
        reg.closeKey(s.connection);
        // Marked before the box: other handlers run while it is open and may
        // close this workstation's session (which locks it again) or drop the
        // record altogether.
        workstation.UserRightsUnlocked = true;
        if (!confirmation.isEmpty()) modMessageManager::funMsg(0, confirmation);
    });
}

}  // namespace modFunctions

namespace lockdown {
// Also clears the platform's own remote-registry notice, so a fresh run shows every once-per-run
// message again.
void resetRunWarnings() {
    blnReleaseWarned = false;
    blnUnreachableWarned = false;
    platform::forgetRemoteRegistryNotice();
}
}  // namespace lockdown
