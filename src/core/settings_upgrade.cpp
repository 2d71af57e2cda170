#include "core/app_error.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "core/setting_values.h"
#include "core/settings.h"
#include "core/system_settings.h"
#include "platform/registry_store.h"

#include <algorithm>

namespace {
using modINIFileFunctions::GetRegSettings;
using modINIFileFunctions::SetRegSettings;
constexpr qint32 SZ = modINIFileFunctions::REG_SZ;

const QString kGeneral = QStringLiteral("General");
const QString kVersion = QStringLiteral("Current Settings Version");

// Passwords scrambled by the previous scheme are stored again in the current one.
void rescramblePasswords(const QString& appKey) {
    using namespace modGlobalFunctions;
    const QString admin = GetRegSettings(appKey, kGeneral, QStringLiteral("Password"), QString(), SZ).toString();
    SetRegSettings(appKey, kGeneral, QStringLiteral("Password"), funDoXOR(funDoOldXOR(admin, appKey), appKey), SZ);

    const QString db = GetRegSettings(appKey, QStringLiteral("DB"), QStringLiteral("Password"), QString(), SZ).toString();
    if (db.isEmpty())
        settingstore::storeNewDatabasePassword(appKey);  // the installation's own, in the current scheme
    else
        SetRegSettings(appKey, QStringLiteral("DB"), QStringLiteral("Password"), funDoXOR(funDoOldXOR(db, appKey), appKey), SZ);
}

// Heartbeat limits of earlier layouts could be too short: at least 30 seconds.
void raiseHeartbeats(const QString& appKey) {
    for (const QString& name : {QStringLiteral("srvHeartBeatCheck"), QStringLiteral("wksnHeartBeatCheck")}) {
        const qint32 earlier = settingvalues::toInt32(GetRegSettings(appKey, QStringLiteral("Constants"), name, 30, SZ));
        SetRegSettings(appKey, QStringLiteral("Constants"), name, QString::number(std::max(earlier, 30)), SZ);
    }
}

void moveMaxWorkstations(const QString& appKey) {
    const QString count = GetRegSettings(appKey, QStringLiteral("Workstations"), QStringLiteral("Max Number of workstations"),
                                         QStringLiteral("50"), SZ).toString();
    SetRegSettings(appKey, QStringLiteral("Constants"), QStringLiteral("srvMaxNumWksns"), count, SZ);
}

// The default logo became a PNG; a logo chosen by the owner stays.
void renameDefaultLogo(const QString& appKey) {
    const QString path = GetRegSettings(appKey, QStringLiteral("Workstations"), QStringLiteral("Logo path"), QString(), SZ).toString();
    if (path == strDataFolder + QStringLiteral("/logo.gif"))
        SetRegSettings(appKey, QStringLiteral("Workstations"), QStringLiteral("Logo path"), strDataFolder + QStringLiteral("/logo.png"), SZ);
}
}  // namespace

namespace modFunctions {

qint32 funSettingsUpgradeSteps(qint32& version) {
    return guardRaise(QStringLiteral("modFunctions.funSettingsUpgradeStepsError"), [&] {
        const QString appKey = resources::registryName();
        switch (version) {
        case 0: rescramblePasswords(appKey); break;
        case 1:
        case 2: raiseHeartbeats(appKey); break;
        case 3: moveMaxWorkstations(appKey); break;
        case 4: renameDefaultLogo(appKey); break;
        default: break;
        }
        return version + 1;
    });
}

}  // namespace modFunctions

namespace modGlobalFunctions {

void funInitSettings(qint32 targetVersion) {
    guardRaise(QStringLiteral("modGlobalFunctions.funInitSettingsError"), [&] {
        const QString appKey = resources::registryName();
        auto store = [&](qint32 version) { SetRegSettings(appKey, kGeneral, kVersion, QString::number(version), SZ); };
        // A machine without settings is a new installation: nothing to upgrade.
        if (!platform::RegistryStore::forApp(appKey).keyExists(platform::RegRoot::LocalMachine, kGeneral)) {
            store(targetVersion);
            return;
        }
        qint32 version = settingvalues::toInt32(GetRegSettings(appKey, kGeneral, kVersion, 0, SZ));
        // The version is stored after every step, so that a failing step is
        // the only one run again at the next start (converting a password a
        // second time would make it unreadable).
        while (version < targetVersion) {
            version = modFunctions::funSettingsUpgradeSteps(version);
            store(version);
        }
        store(version);
    });
}

}  // namespace modGlobalFunctions
