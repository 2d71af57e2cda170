// The opening of the database and the whole-file operations: first start,
// failures by engine number, size notices, scheduled restore, backup
// rotation and compaction.
#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/system_settings.h"
#include "database/db_files.h"
#include "database/db_main.h"
#include "database/db_open.h"
#include "database/journal.h"
#include "database/printers.h"
#include "platform/registry_store.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using modMessageManager::kNo;
using modMessageManager::kYes;

namespace {
QString restoreSetting() {
    return modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("DB"), QStringLiteral("Restore backup"),
                                               QStringLiteral("?"))
        .toString();
}

void scheduleRestore(int number) {
    modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("DB"), QStringLiteral("Restore backup"),
                                        QString::number(number));
}

// A row that tells one state of the database from another.
void stamp(const QString& text) { dbMain.run(QStringLiteral("INSERT INTO services (Label) VALUES (?)"), text); }
QString lastStamp() { return dbMain.scalar(QStringLiteral("SELECT Label FROM services ORDER BY ID DESC LIMIT 1")).toString(); }
QString stampIn(TestDatabase& db, const QString& file) {
    sqlite::Database raw;
    db.raw(raw, file);
    return raw.scalar(QStringLiteral("SELECT Label FROM services ORDER BY ID DESC LIMIT 1")).toString();
}

// One run of the program: open, stamp, shut down with compaction and backup.
void runOnce(TestDatabase& db, const QString& text) {
    ASSERT_TRUE(db.open());
    stamp(text);
    db.close();
    modFunctionsDB::subDBCompact();
    modFunctionsDB::subBackupDB();
}
}  // namespace

TEST(Opening, TheFirstStartCreatesAnEncryptedDatabaseThatLaterStartsOpen) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_FALSE(QFile::exists(db.path()));
    ASSERT_TRUE(db.open());
    for (TableCursor* c : dbdetail::allCursors()) EXPECT_TRUE(c->open) << c->table;
    modFunctionsDB::subDBAddEvent(EventTypeCode::ServerStarted, 0, 0, QString(), 0, QStringLiteral("started"), 0);
    db.close();
    EXPECT_EQ(QFileInfo(db.path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    ASSERT_TRUE(db.open());
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT Label FROM events")).toString(), QStringLiteral("started"));
    db.close();
    EXPECT_TRUE(env.presenter.boxes.isEmpty());

    strDBPassword = QStringLiteral("another");
    EXPECT_FALSE(db.open());
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{50});
    EXPECT_FALSE(env.logText().contains(QStringLiteral("subInitDBError")));
}

// No password is built in: the very first start (no database file, never
// made one) keys its new database with a strong random password, stored
// scrambled at once. Later starts never make another: an installation whose
// stored password is empty keeps a plain file that opens without a key.
TEST(Opening, OnlyTheFirstStartMakesADatabaseKeyAndAnEmptyOneStaysEmpty) {
    const QString key = resources::registryName();
    const auto stored = [&] {
        return modINIFileFunctions::GetRegSettings(key, QStringLiteral("DB"), QStringLiteral("Password"), QString())
            .toString();
    };
    {
        TempEnv env;
        TestDatabase db(env, QString());
        modFunctions::subGetSystemSettings();
        EXPECT_EQ(strDBPassword, QString());
        ASSERT_TRUE(db.open());
        db.close();
        const QString made = strDBPassword;
        EXPECT_EQ(made.size(), 24);
        EXPECT_EQ(scrambler::unscramblePassword(stored(), key), made);
        strDBPassword.clear();
        modFunctions::subGetSystemSettings();
        EXPECT_EQ(strDBPassword, made);
        ASSERT_TRUE(db.open());
    }
    TempEnv env;
    TestDatabase db(env, QString());
    modFunctionsDB::funCreateDatabase(db.path(), QString());
    db.markInstalled();
    modINIFileFunctions::SetRegSettings(key, QStringLiteral("DB"), QStringLiteral("Password"), QString());
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        modFunctions::subGetSystemSettings();
        EXPECT_EQ(strDBPassword, QString());
        ASSERT_TRUE(db.open());
        db.close();
        EXPECT_EQ(stored(), QString());
        sqlite::Database plain;
        plain.open(db.path(), QString());
        EXPECT_EQ(plain.scalar(QStringLiteral("SELECT count(*) FROM config")).toInt(), 1);
    }
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST(Opening, AMissingFileIsCreatedOnlyForANewInstallation) {
    TempEnv env;
    TestDatabase db(env);
    db.markInstalled();
    env.presenter.answer(kNo);
    EXPECT_FALSE(db.open());
    EXPECT_FALSE(QFile::exists(db.path()));
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{21});
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctionsDB.subInitDBError(MaxSizeDb)")));
}

TEST(Opening, AnEmptyConfigTableOrAMissingTableIsReportedByItsKind) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    dbMain.run(QStringLiteral("DELETE FROM config"));
    db.close();
    env.presenter.answer(kNo);
    EXPECT_FALSE(db.open());
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{21});
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctionsDB.subInitDBError(DB: updrade)")));

    dbMain.run(QStringLiteral("INSERT INTO config (Version) VALUES (40)"));
    dbMain.exec(QStringLiteral("DROP TABLE services"));
    db.close();
    env.presenter.answer(kNo);
    EXPECT_FALSE(db.open());
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{21, 45}));  // a missing table: no log line
    EXPECT_FALSE(env.logText().contains(QStringLiteral("table: services")));
}

TEST(Opening, OnlyTheHighestSizeThresholdPassedRaisesANotice) {
    struct Case {
        qint64 bytes;
        qint16 image;  // 0: no notice
        const char* insert;
    };
    const qint64 mb = 1024 * 1024;
    for (const Case& c : {Case{1 * mb, 0, ""}, Case{1 * mb + 1, 2, "1"}, Case{2 * mb + 1, 3, "2"}, Case{3 * mb + mb / 2, 4, "3"}}) {
        TempEnv env;
        TestDatabase db(env);
        db.markInstalled();
        conConstRecord.srvMaxSizeDbInfo = 1;
        conConstRecord.srvMaxSizeDbWarn = 2;
        conConstRecord.srvMaxSizeDbCrit = 3;
        QFile f(db.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(c.bytes));
        f.close();
        db.open();  // not a database: the opening fails afterwards
        const auto notice = colStatusBarMessages.item(QStringLiteral("DB_SIZE_WARNING"));
        if (c.image == 0) {
            EXPECT_FALSE(notice) << c.bytes;
            continue;
        }
        ASSERT_TRUE(notice) << c.bytes;
        EXPECT_EQ(colStatusBarMessages.count(), 1);
        EXPECT_EQ(notice->ImageIndex, c.image);
        const qint32 text = c.image == 4 ? 10748 : c.image == 3 ? 10749 : 10750;
        EXPECT_EQ(notice->Text, modFunctions::funLoadResString(text, QString::fromLatin1(c.insert)));
    }
}

TEST(Opening, BackupsRotateNewestFirstAndCompactionKeepsTheData) {
    TempEnv env;
    TestDatabase db(env);
    QFile(dbfiles::backupPath(9)).open(QIODevice::WriteOnly);  // left from a larger setting
    for (int run = 1; run <= 5; ++run) runOnce(db, QStringLiteral("run %1").arg(run));
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(stampIn(db, dbfiles::backupPath(n)), QStringLiteral("run %1").arg(6 - n));
    EXPECT_FALSE(QFile::exists(dbfiles::backupPath(5)));
    EXPECT_TRUE(QFile::exists(dbfiles::backupPath(9)));
    EXPECT_FALSE(QFile::exists(dbfiles::compactionTargetPath()));
    EXPECT_FALSE(QFile::exists(db.path() + QStringLiteral("-wal")));
    // The database and its copies stay readable by their owner only.
    const auto others = QFileDevice::ReadOther | QFileDevice::ReadGroup;
    for (const QString& file : {db.path(), dbfiles::backupPath(1), dbfiles::backupPath(4)})
        EXPECT_EQ(QFileInfo(file).permissions() & others, QFileDevice::Permissions()) << file.toStdString();

    // Compaction gives the space of deleted rows back and keeps the key.
    ASSERT_TRUE(db.open());
    sqlite::Transaction t(dbMain);
    for (int i = 0; i < 3000; ++i) dbMain.run(QStringLiteral("INSERT INTO events (Label) VALUES (?)"), QString(150, u'x'));
    t.commit();
    db.close();
    const qint64 full = QFileInfo(db.path()).size();
    ASSERT_TRUE(db.open());
    dbMain.run(QStringLiteral("DELETE FROM events"));
    db.close();
    modFunctionsDB::subDBCompact();
    EXPECT_LT(QFileInfo(db.path()).size(), full / 4);
    EXPECT_EQ(stampIn(db, db.path()), QStringLiteral("run 5"));
    sqlite::Database withoutKey;
    EXPECT_THROW(withoutKey.open(db.path(), QString()), AppError);
}

TEST(Opening, CompactionNeverPutsALeftoverInPlaceOfTheDatabase) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    stamp(QStringLiteral("live"));
    db.close();
    // A leftover target that cannot be removed (a folder with content).
    QDir().mkpath(dbfiles::compactionTargetPath() + QStringLiteral("/x"));
    modFunctionsDB::subDBCompact();
    EXPECT_EQ(stampIn(db, db.path()), QStringLiteral("live"));

    // A stale leftover file is replaced by a fresh compaction, never copied.
    QDir(dbfiles::compactionTargetPath()).removeRecursively();
    QFile stale(dbfiles::compactionTargetPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();
    modFunctionsDB::subDBCompact();
    EXPECT_EQ(stampIn(db, db.path()), QStringLiteral("live"));
    EXPECT_FALSE(QFile::exists(dbfiles::compactionTargetPath()));

    blnDBOpen = false;  // no compaction without a database
    const QDateTime before = QFileInfo(db.path()).lastModified();
    modFunctionsDB::subDBCompact();
    EXPECT_EQ(QFileInfo(db.path()).lastModified(), before);
}

TEST(Opening, AScheduledRestoreBringsTheBackupBackOnce) {
    TempEnv env;
    TestDatabase db(env);
    runOnce(db, QStringLiteral("first"));
    runOnce(db, QStringLiteral("second"));  // backup 1: second, backup 2: first
    scheduleRestore(2);
    ASSERT_TRUE(db.open());
    EXPECT_EQ(restoreSetting(), QStringLiteral("0"));
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{0});
    EXPECT_EQ(env.presenter.last()->text,
              modFunctions::funLoadResString(10000) + QStringLiteral(" has successfully restored the database."));
    EXPECT_EQ(lastStamp(), QStringLiteral("first"));
    EXPECT_TRUE(QFile::exists(dbfiles::backupPath(2)));
}

// A backup that is missing, or empty (it would open as a new database and be
// written into), is not restored: the database stays as it was.
TEST(Opening, ARestoreOfAMissingOrEmptyBackupLeavesTheDatabaseAsItWas) {
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty backup" : "missing backup");
        TempEnv env;
        TestDatabase db(env);
        runOnce(db, QStringLiteral("only"));
        if (empty) QFile(dbfiles::backupPath(2)).open(QIODevice::WriteOnly);
        scheduleRestore(2);
        if (!empty) env.presenter.answer(modMessageManager::kOK);
        env.presenter.answer(kNo);
        ASSERT_TRUE(db.open());
        EXPECT_EQ(env.presenter.numbers(), (empty ? QList<qint32>{21} : QList<qint32>{51, 21}));
        EXPECT_TRUE(env.presenter.last()->text.contains(modFunctions::funLoadResString(10000) + modFunctions::funLoadResString(10726)));
        EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctionsDB.subRestoreDBError")));
        EXPECT_EQ(restoreSetting(), QStringLiteral("0"));
        EXPECT_EQ(lastStamp(), QStringLiteral("only"));
        if (empty) EXPECT_EQ(QFileInfo(dbfiles::backupPath(2)).size(), 0);
    }
}

TEST(Opening, ABackupMadeUnderAnotherPasswordReplacesTheFileAndTheOpeningStopsAtMessage50) {
    TempEnv env;
    TestDatabase db(env);
    runOnce(db, QStringLiteral("old key"));
    strDBPassword = QStringLiteral("new key");
    // The live database under the new key.
    QFile::remove(db.path());
    modFunctionsDB::funCreateDatabase(db.path(), strDBPassword);
    scheduleRestore(1);
    EXPECT_FALSE(db.open());
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{0, 50}));
    strDBPassword = db.password();
    EXPECT_EQ(stampIn(db, db.path()), QStringLiteral("old key"));
}

// A program that did not end in order (a kill, a power cut) leaves the rows
// of its running sessions without an end. The next opening ends each at its
// last write-back, as the close of the connection would have, and leaves the
// ended rows alone.
TEST(Opening, SessionRowsLeftOpenEndAtTheirLastWriteBack) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    const double hour = 1.0 / 24;
    const auto add = [](double start, double connected, double offPeak, double disconnected, const QVariant& end) {
        dbMain.run(QStringLiteral("INSERT INTO journ_sessions (date_start, time_connected, time_connected_offpeak, "
                                  "time_disconnected, date_end, type) VALUES (?, ?, ?, ?, ?, 2)"),
                   start, connected, offPeak, disconnected, end);
        return static_cast<qint32>(dbMain.lastInsertId());
    };
    const qint32 ran = add(45000.5, hour, 0.5 * hour, 0.25 * hour, QVariant());
    const qint32 neverRan = add(45000.6, 0, 0, 0, QVariant());
    const qint32 ended = add(45000.2, hour, 0, 0, 45000.3);
    const qint32 future = add(45000.9, 2 * hour, 0, 0, QVariant());  // figures beyond "now": now
    const qint32 negative = add(45000.7, -hour, 0, 0, QVariant());
    db.close();

    appclock::setNow(fromDayNumber(45000.95));
    ASSERT_TRUE(db.open());
    const auto end = [](qint32 id) {
        return dbMain.scalar(QStringLiteral("SELECT date_end FROM journ_sessions WHERE ID = ?"), id);
    };
    EXPECT_NEAR(end(ran).toDouble(), 45000.5 + 1.75 * hour, 1e-9);
    EXPECT_DOUBLE_EQ(end(neverRan).toDouble(), 45000.6);
    EXPECT_DOUBLE_EQ(end(ended).toDouble(), 45000.3);
    EXPECT_NEAR(end(future).toDouble(), 45000.95, 1e-9);
    EXPECT_DOUBLE_EQ(end(negative).toDouble(), 45000.7);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("4 session row(s) left open by the last run")));
}

namespace {
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// A file at "Path" that these settings cannot open is named, with what to put
// back, and never written into: an empty or cut file, a plain file while a
// key is stored, and an encrypted file while machine.reg lost its key (its
// [DB] section cut in the middle of the key).
TEST(Opening, AFileTheSettingsCannotOpenIsNamedAndNeverWrittenInto) {
    struct Case {
        const char* name;
        std::function<void(TestDatabase& db)> prepare;  // leaves the database file and the stored key
        const char* says;                               // a piece of the box's text
        bool hiveDamaged = false;                       // the box names the damaged hive's copy
    };
    const Case cases[] = {
        {"empty file", [](TestDatabase& db) { QFile(db.path()).open(QIODevice::WriteOnly); }, "ว่างเปล่าหรือขาดหายไปบางส่วน"},
        {"cut file",
         [](TestDatabase& db) {
             modFunctionsDB::funCreateDatabase(db.path(), db.password());
             QFile::resize(db.path(), 300);
         },
         "ว่างเปล่าหรือขาดหายไปบางส่วน"},
        {"plain file, key stored", [](TestDatabase& db) { modFunctionsDB::funCreateDatabase(db.path(), QString()); },
         "ไม่ได้เข้ารหัส"},
        {"key cut from machine.reg",
         [](TestDatabase& db) {
             modFunctionsDB::funCreateDatabase(db.path(), db.password());
             modFunctions::subSetSystemSettings();
             QFile hive(db.env.machineHive());
             ASSERT_TRUE(hive.open(QIODevice::ReadWrite));
             const QByteArray text = hive.readAll();
             const qsizetype key = text.indexOf("\"Password\"=\"", text.indexOf("[DB]"));
             ASSERT_GT(key, 0);
             hive.resize(key + 20);  // the power went while it was written
             hive.close();
             platform::RegistryStore::resetAll();
             modFunctions::subGetSystemSettings();
             strDBPath = db.path();
         },
         "ไม่มีกุญแจ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempEnv env;
        TestDatabase db(env);
        db.markInstalled();
        c.prepare(db);
        const QByteArray before = fileBytes(db.path());
        env.presenter.answer(kNo);
        EXPECT_FALSE(db.open());
        ASSERT_EQ(env.presenter.boxes.size(), 1);
        const QString text = env.presenter.last()->text;
        EXPECT_TRUE(text.contains(db.path())) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("machine.reg"))) << text.toStdString();
        EXPECT_EQ(text.contains(env.machineHive() + QStringLiteral(".damaged")), c.hiveDamaged) << text.toStdString();
        EXPECT_EQ(fileBytes(db.path()), before);
        EXPECT_FALSE(QFile::exists(db.path() + QStringLiteral("-wal")));
    }
}

// The database file is gone and so is the settings' mark of it (machine.reg
// damaged or replaced): with backups in the backup folder a new, empty
// installation, whose backups would push those out, starts only when the
// operator says so.
TEST(Opening, ANewInstallationBesideOldBackupsStartsOnlyWhenTheOperatorSaysSo) {
    TempEnv env;
    TestDatabase db(env);
    runOnce(db, QStringLiteral("the café's last day"));
    QFile::remove(db.path());
    platform::RegistryStore::resetAll();
    QFile::remove(env.machineHive());
    const QByteArray backup = fileBytes(dbfiles::backupPath(1));

    env.presenter.answer(kNo);
    EXPECT_FALSE(db.open());
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{92});
    EXPECT_TRUE(env.presenter.last()->text.contains(db.path()));
    EXPECT_TRUE(env.presenter.last()->text.contains(env.dataFolder()));
    EXPECT_FALSE(env.presenter.last()->text.contains(QLatin1String(".damaged")));
    EXPECT_FALSE(QFile::exists(db.path()));
    EXPECT_EQ(fileBytes(dbfiles::backupPath(1)), backup);

    env.presenter.answer(kYes);
    EXPECT_TRUE(db.open());
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{92, 92}));
}

// A machine.reg that a disk fault left damaged (zeros over its [DB] line):
// the box says where it is kept, and a new installation keeps it there whole
// before the new key is written over it.
TEST(Opening, TheQuestionBesideOldBackupsNamesTheCopyOfADamagedMachineHive) {
    TempEnv env;
    TestDatabase db(env);
    runOnce(db, QStringLiteral("the café's last day"));
    QFile::remove(db.path());
    platform::RegistryStore::resetAll();
    QByteArray damaged = fileBytes(env.machineHive());
    const qsizetype section = damaged.indexOf("[DB]\n");
    ASSERT_GE(section, 0);
    damaged.replace(section, 4, QByteArray(4, '\0'));
    {
        QFile hive(env.machineHive());
        ASSERT_TRUE(hive.open(QIODevice::WriteOnly | QIODevice::Truncate));
        hive.write(damaged);
    }
    const QString copy = env.machineHive() + QStringLiteral(".damaged");

    env.presenter.answer(kYes);
    EXPECT_TRUE(db.open());
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{92});
    EXPECT_TRUE(env.presenter.last()->text.contains(copy)) << env.presenter.last()->text.toStdString();
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("อาจยังมีกุญแจของฐานข้อมูลอยู่ในไฟล์")));
    EXPECT_EQ(fileBytes(copy), damaged);
    EXPECT_NE(fileBytes(env.machineHive()), damaged);
}
