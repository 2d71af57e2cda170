#include "platform/registry_store.h"
#include "support/temp_env.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::RegRoot;
using platform::RegistryStore;

TEST(RegistryStore, ValuesRoundTripThroughTheFileAndNamesIgnoreCase) {
    TempEnv env;
    auto& store = RegistryStore::forApp(QStringLiteral("TestKey0001"));
    const QString tricky = QStringLiteral("a\\b\"c\x01\x02 ไทย\u00ff\u0000z");
    ASSERT_TRUE(store.setValue(RegRoot::LocalMachine, QStringLiteral("Workstations\\Locks"), QStringLiteral("No Close"), qint32(-5)));
    ASSERT_TRUE(store.setValue(RegRoot::LocalMachine, QStringLiteral("General"), QStringLiteral("Log file path"), tricky));

    RegistryStore::resetAll();  // force a reload from disk
    auto& again = RegistryStore::forApp(QStringLiteral("TestKey0001"));
    EXPECT_EQ(std::get<qint32>(*again.value(RegRoot::LocalMachine, QStringLiteral("workstations\\LOCKS"), QStringLiteral("no close"))), -5);
    EXPECT_EQ(std::get<QString>(*again.value(RegRoot::LocalMachine, QStringLiteral("general"), QStringLiteral("LOG FILE PATH"))), tricky);
    EXPECT_TRUE(again.keyExists(RegRoot::LocalMachine, QStringLiteral("Workstations")));  // parents are created
    EXPECT_FALSE(again.value(RegRoot::CurrentUser, QStringLiteral("General"), QStringLiteral("Log file path")));

    QFile f(again.hivePath(RegRoot::LocalMachine));
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}
