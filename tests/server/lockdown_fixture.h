#pragma once
// A connected workstation "PC01" whose user "Somchai" is logged on, a fake
// remote registry, and the lock-down choices of a fresh installation (saved
// and restored around each test).

#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/logger.h"
#include "core/workstation.h"
#include "platform/platform_hooks.h"
#include "server/lockdown.h"
#include "support/fake_remote_registry.h"
#include "support/temp_env.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <tuple>

// A registry value as text: "dword:1", "sz:yes", "hex:ffffff03".
inline QString regText(const platform::RemoteRegValue& v) {
    if (const auto* n = std::get_if<quint32>(&v)) return QStringLiteral("dword:%1").arg(*n);
    if (const auto* s = std::get_if<QString>(&v)) return QStringLiteral("sz:") + *s;
    return QStringLiteral("hex:") + QString::fromLatin1(std::get<QByteArray>(v).toHex());
}

class LockdownTest : public ::testing::Test {
public:
    static constexpr const char* kUserHive = "S-1-5-21-1004336348-1177238915-682003330-1003";

protected:
    LockdownTest() {
        saved = std::tie(intModifyLockdown, intLockNoClose, intLockNoAdminTools, intLockNoCPL, intLockDesktop, intLockIE,
                         intLockNoCommonGroup, intLockNoFileSystemAccess, intLockNoFileSystemAccessType);
        savedDrives = lngLockedDrives;
        std::tie(intModifyLockdown, intLockNoClose, intLockNoAdminTools, intLockNoCPL, intLockDesktop, intLockIE,
                 intLockNoCommonGroup, intLockNoFileSystemAccess, intLockNoFileSystemAccessType) =
            std::make_tuple(1, 1, 1, 1, 1, 1, 0, 1, 0);
        lngLockedDrives = 4;
        lockdown::resetRunWarnings();
        // The platform's notices reach the log file, as the start-up connects them.
        platform::platformHooks().writeLog = [](const QString& text) { return modGlobalFunctions::subWriteOwnLog(text); };

        ws.WorkstationName = QStringLiteral("Station 1");
        ws.ComputerName = QStringLiteral("PC01");
        ws.UserName = QStringLiteral("Somchai");
        ws.AllowLockdown = 1;
        // Hives as a workstation has them: system accounts without the value,
        // the default profile, then the users.
        reg.addHive(QStringLiteral("PC01"), {QStringLiteral(".DEFAULT"), std::nullopt});
        reg.addHive(QStringLiteral("PC01"), {QStringLiteral("S-1-5-18"), std::nullopt, 0, false});
        reg.addHive(QStringLiteral("PC01"), {QStringLiteral("S-1-5-21-1004336348-1177238915-682003330-1001"), QStringLiteral("Administrator")});
        reg.addHive(QStringLiteral("PC01"), {QString::fromLatin1(kUserHive), QStringLiteral("SOMCHAI")});
    }
    ~LockdownTest() override {
        std::tie(intModifyLockdown, intLockNoClose, intLockNoAdminTools, intLockNoCPL, intLockDesktop, intLockIE,
                 intLockNoCommonGroup, intLockNoFileSystemAccess, intLockNoFileSystemAccessType) = saved;
        lngLockedDrives = savedDrives;
        lockdown::resetRunWarnings();
        platform::resetPlatformHooks();
    }
    void TearDown() override { EXPECT_EQ(reg.openHandles(), 0) << "a registry key was left open"; }

    void setWarnOnNoAccess(qint32 value) {
        modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                            QStringLiteral("Warn on no access"), QString::number(value),
                                            modINIFileFunctions::REG_DWORD);
    }
    // Names of the values written, in order.
    QStringList writtenNames() const {
        QStringList names;
        for (const auto& w : reg.writes) names << w.name;
        return names;
    }

    TempEnv env;
    FakeRemoteRegistry reg;
    clsWorkstation ws;

private:
    std::tuple<qint16, qint16, qint16, qint16, qint16, qint16, qint16, qint16, qint16> saved;
    qint32 savedDrives = 0;
};
