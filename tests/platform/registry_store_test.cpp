#include "platform/registry_store.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using platform::RegRoot;
using platform::RegistryStore;

TEST(RegistryStore, ValuesRoundTripThroughTheFileAndNamesIgnoreCase) {
    TempHome home;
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

// A hive that exists but cannot be read is never overwritten: a save would
// replace all its values by the few set in this run.
TEST(RegistryStore, AHiveThatCannotBeReadIsNotOverwritten) {
    TempHome home;
    auto& store = RegistryStore::forApp(QStringLiteral("TestKey0002"));
    ASSERT_TRUE(store.setValue(RegRoot::CurrentUser, QStringLiteral("General"), QStringLiteral("Kept"), QStringLiteral("yes")));
    const QString path = store.hivePath(RegRoot::CurrentUser);
    const bool asRoot = geteuid() == 0;  // root reads files of any mode: take the file away instead
    const QString aside = path + QStringLiteral(".aside");
    if (asRoot) {
        ASSERT_TRUE(QFile::rename(path, aside));
        ASSERT_TRUE(QDir().mkdir(path));
    } else {
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    RegistryStore::resetAll();
    auto& again = RegistryStore::forApp(QStringLiteral("TestKey0002"));
    EXPECT_FALSE(again.value(RegRoot::CurrentUser, QStringLiteral("General"), QStringLiteral("Kept")));
    EXPECT_FALSE(again.setValue(RegRoot::CurrentUser, QStringLiteral("General"), QStringLiteral("New"), qint32(1)));

    if (asRoot) {
        ASSERT_TRUE(QDir().rmdir(path));
        ASSERT_TRUE(QFile::rename(aside, path));
    } else {
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    RegistryStore::resetAll();
    auto& restored = RegistryStore::forApp(QStringLiteral("TestKey0002"));
    EXPECT_EQ(std::get<QString>(*restored.value(RegRoot::CurrentUser, QStringLiteral("General"), QStringLiteral("Kept"))),
              QStringLiteral("yes"));
    EXPECT_FALSE(restored.value(RegRoot::CurrentUser, QStringLiteral("General"), QStringLiteral("New")));
}
