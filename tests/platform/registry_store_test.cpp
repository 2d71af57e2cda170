#include "platform/registry_store.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    EXPECT_TRUE(again.damagedCopy(RegRoot::LocalMachine).isEmpty());  // its own file is no damaged one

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
    EXPECT_FALSE(again.setValueDeferred(RegRoot::CurrentUser, QStringLiteral("General"), QStringLiteral("New"), qint32(1)));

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

// A batch writes the hive once, at its commit; without the commit nothing
// of it stays.
// A value held back is read at once and reaches the file with the hive's
// next save, whatever writes it, or with flushDeferred().
TEST(RegistryStore, ADeferredValueIsReadAtOnceAndWrittenWithTheNextSave) {
    TempHome home;
    auto& store = RegistryStore::forApp(QStringLiteral("TestKey0009"));
    const auto set = [&](const char* name, const QString& value) {
        return store.setValue(RegRoot::LocalMachine, QStringLiteral("General"), QLatin1String(name), value);
    };
    const auto defer = [&](const QString& value) {
        return store.setValueDeferred(RegRoot::LocalMachine, QStringLiteral("Workstations"),
                                      QStringLiteral("Mac Addresses"), value);
    };
    const auto onDisk = [&](const QString& text) {
        QFile f(store.hivePath(RegRoot::LocalMachine));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8());
    };
    ASSERT_TRUE(set("First", QStringLiteral("1")));
    ASSERT_TRUE(defer(QStringLiteral("A#a#1")));
    EXPECT_TRUE(store.hasDeferred());
    EXPECT_EQ(std::get<QString>(*store.value(RegRoot::LocalMachine, QStringLiteral("Workstations"),
                                             QStringLiteral("Mac Addresses"))),
              QStringLiteral("A#a#1"));
    EXPECT_FALSE(onDisk(QStringLiteral("A#a#1")));
    EXPECT_FALSE(onDisk(QStringLiteral("[Workstations]")));

    ASSERT_TRUE(set("Second", QStringLiteral("2")));  // carries it along
    EXPECT_FALSE(store.hasDeferred());
    EXPECT_TRUE(onDisk(QStringLiteral("A#a#1")));

    ASSERT_TRUE(defer(QStringLiteral("B#b#2")));
    ASSERT_TRUE(defer(QStringLiteral("C#c#3")));
    EXPECT_TRUE(onDisk(QStringLiteral("A#a#1")));
    ASSERT_TRUE(store.flushDeferred());
    EXPECT_FALSE(store.hasDeferred());
    EXPECT_TRUE(onDisk(QStringLiteral("C#c#3")));
    EXPECT_TRUE(onDisk(QStringLiteral("\"Second\"=\"2\"")));
}

TEST(RegistryStore, ABatchWritesOnceAtItsCommitOrNotAtAll) {
    TempHome home;
    auto& store = RegistryStore::forApp(QStringLiteral("TestKey0003"));
    ASSERT_TRUE(store.setValue(RegRoot::LocalMachine, QStringLiteral("General"), QStringLiteral("Old"), qint32(1)));
    const QString path = store.hivePath(RegRoot::LocalMachine);
    const auto fileText = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray before = fileText();
    {
        RegistryStore::Batch batch(store);
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(store.setValue(RegRoot::LocalMachine, QStringLiteral("Many"), QStringLiteral("V%1").arg(i), qint32(i)));
        EXPECT_EQ(fileText(), before);  // nothing on the disk yet
        EXPECT_EQ(std::get<qint32>(*store.value(RegRoot::LocalMachine, QStringLiteral("Many"), QStringLiteral("V7"))), 7);
        {
            RegistryStore::Batch inner(store);
            ASSERT_TRUE(store.setValue(RegRoot::LocalMachine, QStringLiteral("General"), QStringLiteral("Old"), qint32(2)));
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_EQ(fileText(), before);
        EXPECT_TRUE(batch.commit());
    }
    RegistryStore::resetAll();
    auto& again = RegistryStore::forApp(QStringLiteral("TestKey0003"));
    EXPECT_EQ(std::get<qint32>(*again.value(RegRoot::LocalMachine, QStringLiteral("Many"), QStringLiteral("V49"))), 49);
    EXPECT_EQ(std::get<qint32>(*again.value(RegRoot::LocalMachine, QStringLiteral("General"), QStringLiteral("Old"))), 2);

    {
        RegistryStore::Batch abandoned(again);
        ASSERT_TRUE(again.setValue(RegRoot::LocalMachine, QStringLiteral("General"), QStringLiteral("Old"), qint32(3)));
    }
    EXPECT_EQ(std::get<qint32>(*again.value(RegRoot::LocalMachine, QStringLiteral("General"), QStringLiteral("Old"))), 2);

    // A hive that cannot be written at the commit: it says so, and the file
    // keeps what it held.
    const QString aside = path + QStringLiteral(".aside");
    {
        RegistryStore::Batch failing(again);
        ASSERT_TRUE(again.setValue(RegRoot::LocalMachine, QStringLiteral("General"), QStringLiteral("Old"), qint32(4)));
        ASSERT_TRUE(QFile::rename(path, aside));
        ASSERT_TRUE(QDir().mkdir(path));  // nothing can be renamed over it now
        EXPECT_FALSE(failing.commit());
        EXPECT_FALSE(again.lastError().isEmpty());
    }
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(QFile::rename(aside, path));
    RegistryStore::resetAll();
    EXPECT_EQ(std::get<qint32>(*RegistryStore::forApp(QStringLiteral("TestKey0003"))
                                    .value(RegRoot::LocalMachine, QStringLiteral("General"), QStringLiteral("Old"))),
              2);
}

// A hive file that holds what cannot be read is read as far as it goes, and
// kept as it stands beside it before anything is written over it: once, and
// again (in place of the earlier copy) only for a file found damaged later. A file the store wrote itself is
// never taken for a damaged one.
TEST(RegistryStore, ADamagedHiveIsKeptBesideItBeforeItIsWrittenOver) {
    TempHome home;
    const QString app = QStringLiteral("TestKey0004");
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const QByteArray good = "[General]\n\"Kept\"=\"yes\"\n\n";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a line that is no section and no value", good + "garbage\n[DB]\n\"Password\"=\"k\"\n"},
        {"a value cut short", good + "[DB]\n\"Password\"=\"abc"},
        {"a value before any section", "\"Orphan\"=dword:00000001\n" + good},
        {"bytes that are no UTF-8", good + "[DB]\n\"Password\"=\"\xff\xfe\"\n"},
        {"zeros where a section was", QByteArray(16, '\0') + "\n\"Key\"=\"k\"\n" + good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryStore::resetAll();
        const QString path = RegistryStore::forApp(app).hivePath(RegRoot::LocalMachine);
        const QString copy = RegistryStore::damagedCopyPath(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        put(path, c.bytes);
        // A store that has not read the file yet: the previous case left a
        // file of the same size, rewritten within the same tick of the file
        // system's clock.
        RegistryStore::resetAll();
        auto& store = RegistryStore::forApp(app);
        EXPECT_EQ(std::get<QString>(*store.value(RegRoot::LocalMachine, QStringLiteral("General"), QStringLiteral("Kept"))),
                  QStringLiteral("yes"));
        EXPECT_EQ(store.damagedCopy(RegRoot::LocalMachine), copy);
        EXPECT_NE(bytesOf(copy), c.bytes);  // reading writes nothing

        // Kept whole, in place of the copy of an earlier case.
        ASSERT_TRUE(store.setValue(RegRoot::LocalMachine, QStringLiteral("General"), QStringLiteral("New"), qint32(1)));
        EXPECT_EQ(bytesOf(copy), c.bytes);
        EXPECT_EQ(QFileInfo(copy).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        // The file written is whole: a second write keeps the copy as it is.
        ASSERT_TRUE(store.setValue(RegRoot::LocalMachine, QStringLiteral("General"), QStringLiteral("New"), qint32(2)));
        EXPECT_EQ(bytesOf(copy), c.bytes);
        RegistryStore::resetAll();
        EXPECT_TRUE(RegistryStore::forApp(app).damagedCopy(RegRoot::LocalMachine).isEmpty());
    }
}

// A damaged hive whose copy cannot be kept is not written over; the store
// says which file, which copy and why, until a save goes through.
TEST(RegistryStore, ADamagedHiveThatCannotBeKeptIsNotWrittenOver) {
    TempHome home;
    auto& store = RegistryStore::forApp(QStringLiteral("TestKey0005"));
    const QString path = store.hivePath(RegRoot::CurrentUser);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray damaged = "[General]\n\"Kept\"=\"yes\"\ngarbage\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    ASSERT_TRUE(QDir().mkdir(RegistryStore::damagedCopyPath(path)));  // nothing can be renamed over it
    EXPECT_FALSE(store.setValue(RegRoot::CurrentUser, QStringLiteral("General"), QStringLiteral("New"), qint32(1)));
    EXPECT_TRUE(store.lastError().contains(path)) << store.lastError().toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
    EXPECT_FALSE(store.value(RegRoot::CurrentUser, QStringLiteral("General"), QStringLiteral("New")));
    const auto unkept = store.unkeptCopy(RegRoot::CurrentUser);
    ASSERT_TRUE(unkept);
    EXPECT_EQ(unkept->file, path);
    EXPECT_EQ(unkept->copy, RegistryStore::damagedCopyPath(path));
    EXPECT_EQ(unkept->reason, QStringLiteral("Is a directory"));
    EXPECT_FALSE(store.unkeptCopy(RegRoot::LocalMachine));

    ASSERT_TRUE(QDir().rmdir(RegistryStore::damagedCopyPath(path)));
    EXPECT_TRUE(store.setValue(RegRoot::CurrentUser, QStringLiteral("General"), QStringLiteral("New"), qint32(1)));
    EXPECT_FALSE(store.unkeptCopy(RegRoot::CurrentUser));
}
