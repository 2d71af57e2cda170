// A new database password in the options: it is the database file's key, so
// the open database is keyed with it in step with the stored password.
#include "options_fixture.h"

#include "core/app_error.h"
#include "core/messages.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/db_open.h"
#include "database/db_rekey.h"
#include "database/journal.h"
#include "options/options_hooks.h"
#include "platform/sqlite_database.h"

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
