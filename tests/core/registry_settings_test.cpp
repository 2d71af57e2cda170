/*
 * Tests the registry-style settings calls for both roots against hives that SettingsEnv keeps on
 * disk. Each value is written with a type code and read back with one. A REG_DWORD write turns
 * text into a 32-bit number, and a count beyond that range raises an AppError and writes nothing.
 * Failed writes, including a full disk, raise to the caller, log why and leave the hive's old
 * contents in place. A password value is masked in the error and kept out of the log.
 */
#include "core/app_error.h"
#include "core/registry_settings.h"
#include "core/settings.h"
#include "settings_fixture.h"
#include "support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace modINIFileFunctions;
using platform::RegRoot;

namespace {
// Root pairs each root with its setter and getter, so the same cases run under the local machine
// and the current user. The decltype types require the user calls to share the machine calls'
// signatures.
struct Root {
    RegRoot root;
    decltype(&SetRegSettings) set;
    decltype(&GetRegSettings) get;
};
const Root kRoots[] = {{RegRoot::LocalMachine, &SetRegSettings, &GetRegSettings},
                       {RegRoot::CurrentUser, &SetRegUserSettings, &GetRegUserSettings}};
}  // namespace

TEST(RegistrySettings, ValuesReadBackByTypeCodeUnderBothRoots) {
    struct Case {
        qint32 code;
        QString written;
        QVariant readBack;  // an invalid QVariant: the default comes back
    };
    const QVariant byDefault;
    // Half-way DWORD values round to the even number, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives
    // -2. Surrounding spaces are dropped, and non-numbers, the empty text and "inf" give 0. The
    // lower bound is written as -2147483647 - 1 because 2147483648 does not fit in an int literal.
    const Case cases[] = {
        {REG_SZ, QStringLiteral("text"), QStringLiteral("text")},
        {REG_SZ, QString(), byDefault},  // an empty text cannot be stored
        {REG_SZ, QStringLiteral("ไทย \"q\" a\\b"), QStringLiteral("ไทย \"q\" a\\b")},
        {REG_SZ, QStringLiteral("7"), QStringLiteral("7")},
        {REG_DWORD, QStringLiteral("7"), 7},
        {REG_DWORD, QStringLiteral("abc"), 0},
        {REG_DWORD, QString(), 0},
        {REG_DWORD, QStringLiteral("2.5"), 2},
        {REG_DWORD, QStringLiteral("3.5"), 4},
        {REG_DWORD, QStringLiteral("-2.5"), -2},
        {REG_DWORD, QStringLiteral(" 12 "), 12},
        {REG_DWORD, QStringLiteral("2147483647"), 2147483647},
        {REG_DWORD, QStringLiteral("-2147483648"), qint32(-2147483647 - 1)},
        {REG_DWORD, QStringLiteral("inf"), 0},
    };
    SettingsEnv env;
    for (const Root& r : kRoots) {
        int i = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("root %1, code %2, \"%3\"").arg(int(r.root)).arg(c.code).arg(c.written).toStdString());
            // Each case gets its own value name, so no case reads another's write. The names
            // restart under the second root, which the checks after the loop rely on, since "Value
            // 1" holds "text" under both roots.
            const QString name = QStringLiteral("Value %1").arg(++i);
            r.set(SettingsEnv::key(), QStringLiteral("Workstations\\Locks"), name, c.written, c.code, 4);
            const QVariant read = r.get(SettingsEnv::key(), QStringLiteral("Workstations\\Locks"), name,
                                        QStringLiteral("<default>"), c.code);
            // An invalid readBack means the getter must return the "<default>" it was given.
            EXPECT_EQ(read, c.readBack.isValid() ? c.readBack : QVariant(QStringLiteral("<default>")));
        }
    }
    // The two roots are apart: nothing written under one is seen under the other.
    SettingsEnv::store().deleteValue(RegRoot::CurrentUser, QStringLiteral("Workstations\\Locks"), QStringLiteral("Value 1"));
    // Value 1 is deleted under the current user only, so the user read gives the default 5 while
    // the machine root still gives "text".
    EXPECT_EQ(GetRegUserSettings(SettingsEnv::key(), QStringLiteral("Workstations\\Locks"), QStringLiteral("Value 1"), 5),
              QVariant(5));
    EXPECT_EQ(GetRegSettings(SettingsEnv::key(), QStringLiteral("Workstations\\Locks"), QStringLiteral("Value 1"), 5),
              QVariant(QStringLiteral("text")));
}

TEST(RegistrySettings, AbsentValuesAndMismatchedTypesGiveTheDefaultUnchanged) {
    SettingsEnv env;
    const QString key = SettingsEnv::key();
    // When the heading was never written, the default comes back in its own type, whatever type
    // code was asked for.
    EXPECT_EQ(GetRegSettings(key, QStringLiteral("Never written"), QStringLiteral("x"), 42, REG_SZ), QVariant(42));
    EXPECT_EQ(GetRegSettings(key, QStringLiteral("Never written"), QStringLiteral("x"), QStringLiteral("d"), REG_DWORD),
              QVariant(QStringLiteral("d")));
    SetRegSettings(key, QStringLiteral("General"), QStringLiteral("Text"), QStringLiteral("12"), REG_SZ);
    SetRegSettings(key, QStringLiteral("General"), QStringLiteral("Number"), QStringLiteral("12"), REG_DWORD);
    // A text read as a number gives the default; a number read as text its decimal text.
    EXPECT_EQ(GetRegSettings(key, QStringLiteral("General"), QStringLiteral("Text"), -1, REG_DWORD), QVariant(-1));
    // Heading and value names match without regard to case: "general" and "NUMBER" find "General"
    // and "Number".
    EXPECT_EQ(GetRegSettings(key, QStringLiteral("general"), QStringLiteral("NUMBER"), -1, REG_SZ),
              QVariant(QStringLiteral("12")));
    // A DWORD is stored as "dword:" followed by its decimal text.
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("General"), QStringLiteral("Number")), QStringLiteral("dword:12"));
}

TEST(RegistrySettings, ANumberBeyond32BitsIsRaisedAndNothingIsWritten) {
    SettingsEnv env;
    try {
        // 2147483648 is one past the largest qint32, so the write must raise before anything
        // reaches the hive.
        SetRegSettings(SettingsEnv::key(), QStringLiteral("DB"), QStringLiteral("Max"), QStringLiteral("2147483648"), REG_DWORD);
        FAIL() << "no error raised";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number, kRaisedErrorNumber);
        // The error source names the heading, key and value, spelled "Headding" as the code writes
        // it.
        EXPECT_EQ(e.source, QStringLiteral("modINIFileFunctions.SetRegSettingsError: Headding: DB - Key: Max - Value: 2147483648"));
    }
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("DB"), QStringLiteral("Max")), QStringLiteral("<absent>"));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modINIFileFunctions.SetRegSettingsError: Headding: DB")));
}

// A write that cannot reach the disk is raised to the caller, and a password
// being written does not appear in the log.
TEST(RegistrySettings, AFailedWriteIsRaisedWithoutLoggingThePassword) {
    struct Case {
        const char* what;
        // breakHive damages the hive's place before the write. needsNonRoot marks cases that root
        // would get past.
        std::function<void(const QString& hive)> breakHive;
        bool needsNonRoot;
    };
    const Case cases[] = {
        {"read-only hive folder",
         [](const QString& hive) {
             // Only read and execute are left for the owner, so no file can be created in the
             // folder.
             QFile::setPermissions(QFileInfo(hive).absolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         },
         true},
        {"hive path taken by a folder", [](const QString& hive) { QDir().mkpath(hive); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsNonRoot && geteuid() == 0) continue;  // root writes into read-only folders
        SettingsEnv env;
        const QString key = SettingsEnv::key();
        const QString hive = env.userHive();
        // The parent folder is made first so that breakHive has something to change.
        QDir().mkpath(QFileInfo(hive).absolutePath());
        c.breakHive(hive);
        const QString scrambled = QStringLiteral("s3cr3t-scrambled");
        try {
            SetRegUserSettings(key, QStringLiteral("General"), QStringLiteral("Password"), scrambled, REG_SZ, 4);
            ADD_FAILURE() << "no error raised";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number, kRaisedErrorNumber);
            // The value of Password appears only as eight asterisks in the error source.
            EXPECT_EQ(e.source, QStringLiteral("modINIFileFunctions.SetRegUserSettingsError: Headding: General - Key: "
                                               "Password - Value: ********"));
        }
        EXPECT_FALSE(env.logText().contains(scrambled));
        EXPECT_EQ(GetRegUserSettings(key, QStringLiteral("General"), QStringLiteral("Password"), QStringLiteral("none")),
                  QVariant(QStringLiteral("none")));
        // Write permission is given back at the end of each case, otherwise the folder stays
        // read-only.
        QFile::setPermissions(QFileInfo(hive).absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// The data folder on a file system that is full: a save that cannot be
// written whole leaves the hive as it was (the database key in it included)
// and says why in the log. The test mounts a small tmpfs of its own and skips
// where it cannot.
TEST(RegistrySettings, ASaveOnAFullDiskKeepsTheOldHiveAndLogsWhy) {
    SettingsEnv env;
    // A 64k tmpfs is mounted over the data folder, where the machine hive lives.
    SmallDisk disk(env.root() + QStringLiteral("/data"), "64k");
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    strLogFilePath = env.root() + QStringLiteral("/test.log");  // the log stays off the full disk
    // Stores are reset here and again before the last read, so the final check reads the hive from
    // disk.
    platform::RegistryStore::resetAll();

    // The database key is written before the disk fills, and its bytes are kept to compare after
    // the failed save.
    SettingsEnv::put(QStringLiteral("DB"), QStringLiteral("Password"), QStringLiteral("the-stored-key"));
    const QString hive = env.machineHive();
    QFile before(hive);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray kept = before.readAll();
    before.close();
    // Filling the disk leaves no room, so the next save cannot be written whole.
    disk.fill();

    try {
        SetRegSettings(SettingsEnv::key(), QStringLiteral("Workstations"), QStringLiteral("Mac Addresses"),
                       QStringLiteral("0200000000A1#PC-1#46000"));
        ADD_FAILURE() << "no error raised";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number, kRaisedErrorNumber);
    }
    QFile after(hive);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), kept);
    // Only machine.reg remains in the folder: the failed save leaves no partial or extra file
    // beside it.
    EXPECT_EQ(QDir(QFileInfo(hive).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("machine.reg")});
    // The log must carry the system's reason for the failed write.
    EXPECT_TRUE(env.logText().contains(QStringLiteral("No space left on device"))) << env.logText().toStdString();
    platform::RegistryStore::resetAll();
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("DB"), QStringLiteral("Password")), QStringLiteral("the-stored-key"));
}
