// A new database password in the options: it is the database file's key, so
// the open database is keyed with it in step with the stored password.
#include "options_fixture.h"

#include "core/app_error.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/db_open.h"
#include "database/db_rekey.h"
#include "database/journal.h"
#include "options/options_hooks.h"
#include "platform/registry_store.h"
#include "platform/sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {
void addEvents(int count) {
    for (int i = 0; i < count; ++i) modFunctionsDB::subDBAddEvent(1, 0, 0, QString(), 0, QStringLiteral("event %1").arg(i), 0);
}

qint64 eventsIn(const QString& path, const QString& key) {
    sqlite::Database db;
    db.open(path, key);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM events")).toLongLong();
}

// The number of the failure opening the file with the key, 0 when it opens.
qint32 openFailure(const QString& path, const QString& key) {
    try {
        eventsIn(path, key);
    } catch (const AppError& e) {
        return e.number;
    }
    return 0;
}
}  // namespace

TEST_F(OptionsTest, ANewPasswordKeysTheOpenDatabaseAndTheNextStartOpensIt) {
    struct Case {
        const char* from;
        const char* to;
    };
    for (const Case& c : {Case{"test key ไทย", "ใหม่ new key"}, Case{"", "now keyed"}, Case{"was keyed", ""}}) {
        SCOPED_TRACE(c.to);
        const QString from = QString::fromUtf8(c.from), to = QString::fromUtf8(c.to);
        // A database with the first key, holding some rows.
        db->close();
        strDBPath = env.dataFolder() + QStringLiteral("/db-%1.mdb").arg(qHash(from));
        strDBPassword = from;
        modFunctionsDB::funCreateDatabase(strDBPath, from);
        ASSERT_TRUE(db->open());
        addEvents(5);
        env.presenter.boxes.clear();

        auto dialog = openDialog();
        dialog->txtDBPasswd->setText(to);
        env.presenter.answer(modMessageManager::kNo);  // no restart now
        dialog->cmdSave->click();
        ASSERT_EQ(env.presenter.numbers(), QList<qint32>{43});
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(strDBPassword, to);
        // No backup and no compaction in this run.
        EXPECT_EQ(intDBBackup, 0);
        EXPECT_EQ(intDBCompact, 0);
        // The running system goes on with the database.
        addEvents(1);
        EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM events")).toLongLong(), 6);
        EXPECT_FALSE(QFileInfo::exists(modFunctionsDB::RekeyedDatabase::copyPath()));

        // The next start: the stored settings open every row.
        db->close();
        strDBPassword = QStringLiteral("forgotten");
        reloadSettings();
        EXPECT_EQ(strDBPassword, to);
        ASSERT_TRUE(db->open());
        EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM events")).toLongLong(), 6);
        if (!from.isEmpty()) EXPECT_EQ(openFailure(strDBPath, from), 3031);
    }
}

TEST_F(OptionsTest, AFailedSettingsWriteLeavesKeyAndStoredPasswordOnTheOldOne) {
    addEvents(3);
    const QString old = strDBPassword;
    modFunctions::subSetSystemSettings();  // the old password is stored
    optionsHooks().setSystemSettings = [] {
        // Part of the settings reach the store before the failure.
        modFunctions::subSetSystemSettings();
        throw AppError(75, QStringLiteral("Path/File access error"));
    };
    auto dialog = openDialog();
    dialog->txtDBPasswd->setText(QStringLiteral("new one"));
    dialog->cmdSave->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{44});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(strDBPassword, old);
    db->close();
    reloadSettings();
    EXPECT_EQ(strDBPassword, old);
    EXPECT_EQ(eventsIn(strDBPath, old), 3);
    EXPECT_FALSE(QFileInfo::exists(modFunctionsDB::RekeyedDatabase::copyPath()));
}

TEST_F(OptionsTest, AChangedPathRekeysNothing) {
    addEvents(2);
    const QString old = strDBPassword;
    const QString path = strDBPath;
    auto dialog = openDialog();
    dialog->txtDBPasswd->setText(QStringLiteral("for the other file"));
    dialog->txtDBPath->setText(env.dataFolder() + QStringLiteral("/other.mdb"));
    dialog->cmdSave->click();
    // Both questions, the path's after the password's.
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{43, 49}));
    db->close();
    EXPECT_EQ(eventsIn(path, old), 2);
}

TEST_F(OptionsTest, APasswordTypedAndRestoredStillWarnsButRekeysNothing) {
    const QString old = strDBPassword;
    auto dialog = openDialog();
    dialog->txtDBPasswd->setText(QStringLiteral("x"));
    dialog->txtDBPasswd->setText(old);
    env.presenter.answer(modMessageManager::kYes);
    dialog->cmdSave->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{43});
    EXPECT_TRUE(calls.contains(QStringLiteral("closeMainWindow")));
    db->close();
    EXPECT_EQ(openFailure(strDBPath, old), 0);
}

// The program killed (or the power cut) at any moment of a Save with a new
// password: the files as they stand on the disk at each step are copied
// aside, and a start from them opens every row with the key the settings
// hold, leaving neither the copy nor the former key behind. A cut copy is a
// kill while the copy was being written (or a copy damaged since).
TEST_F(OptionsTest, ACrashAtAnyStepOfANewPasswordLeavesADatabaseTheNextStartOpens) {
    using modFunctionsDB::RekeyStep;
    struct Case {
        const char* name;
        RekeyStep step;
        bool cutCopy;
        bool newKeyKept;  // the start finishes the change rather than undoing it
    };
    const Case cases[] = {
        {"cut copy", RekeyStep::CopyMade, true, false},
        {"copy made", RekeyStep::CopyMade, false, false},
        {"settings written", RekeyStep::SettingsWritten, false, true},
        {"settings written, copy damaged since", RekeyStep::SettingsWritten, true, false},
        {"copy in place", RekeyStep::CopyInPlace, false, true},
        {"done", RekeyStep::Done, false, true},
    };
    const QString oldKey = strDBPassword, newKey = QStringLiteral("the new key");
    const QString snapshot = env.root() + QStringLiteral("/at-the-crash");
    const auto copyFiles = [](const QString& from, const QString& to) {
        QDir().mkpath(to);
        for (const QString& name : QDir(to).entryList(QDir::Files)) QFile::remove(to + u'/' + name);
        for (const QString& name : QDir(from).entryList(QDir::Files)) QFile::copy(from + u'/' + name, to + u'/' + name);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->close();
        strDBPassword = oldKey;
        QFile::remove(strDBPath);
        modFunctionsDB::funCreateDatabase(strDBPath, oldKey);
        ASSERT_TRUE(db->open());
        addEvents(5);
        modFunctions::subSetSystemSettings();  // the settings hold the old key
        modFunctionsDB::rekeyStepReached = [&](RekeyStep step) {
            if (step != c.step) return;
            copyFiles(env.dataFolder(), snapshot);
            if (c.cutCopy) QFile::resize(snapshot + u'/' + QFileInfo(modFunctionsDB::RekeyedDatabase::copyPath()).fileName(), 8192);
        };
        auto dialog = openDialog();
        dialog->txtDBPasswd->setText(newKey);
        env.presenter.answer(modMessageManager::kNo);
        dialog->cmdSave->click();
        modFunctionsDB::rekeyStepReached = nullptr;
        ASSERT_FALSE(dialog->isVisible());

        // The next start, from the files as the crash left them.
        db->close();
        copyFiles(snapshot, env.dataFolder());
        platform::RegistryStore::resetAll();
        strDBPassword = QStringLiteral("forgotten");
        reloadSettings();
        env.presenter.boxes.clear();
        ASSERT_TRUE(db->open()) << env.presenter.numbers().size();
        EXPECT_EQ(strDBPassword, c.newKeyKept ? newKey : oldKey);
        EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM events")).toLongLong(), 5);
        EXPECT_TRUE(env.presenter.boxes.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(modFunctionsDB::RekeyedDatabase::copyPath()));
        EXPECT_FALSE(platform::RegistryStore::forApp(resources::registryName())
                         .value(platform::RegRoot::LocalMachine, QStringLiteral("DB"), QStringLiteral("Previous Password")));
        // The following start opens it as well.
        db->close();
        platform::RegistryStore::resetAll();
        reloadSettings();
        ASSERT_TRUE(db->open());
        EXPECT_EQ(strDBPassword, c.newKeyKept ? newKey : oldKey);
    }
}
