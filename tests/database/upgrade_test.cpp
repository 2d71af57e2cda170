// The schema upgrade on a copy: from the installed version-6 file to 40,
// with the rows kept, and the failures that must leave the file untouched.
#include "core/password_hash.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "database/db_files.h"
#include "database/db_main.h"
#include "database/layout.h"
#include "database/printers.h"
#include "database/row_writers.h"
#include "database/schema_editor.h"
#include "database/upgrade.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

using modMessageManager::kNo;
using modMessageManager::kYes;

namespace {
// SHA-256 of the whole file, used to prove that a failed upgrade left the file byte for byte as it
// was; the open is not checked, so a missing file hashes as empty content.
QByteArray hashOf(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Shortcut for one value from the main connection; a query with no row yields an invalid QVariant.
QVariant value(const QString& sql) { return dbMain.scalar(sql); }

// The installed file with a row in every base table.
void buildWithBaseRows(TestDatabase& db) {
    // Builds the version-6 file, then inserts rows through a raw connection that opens it without
    // running the upgrade, so each base table holds data in its old form.
    db.buildVersion6();
    sqlite::Database raw;
    db.raw(raw);
    raw.exec(QStringLiteral(
        "INSERT INTO cards VALUES (100001, 'Standard', 'front desk', 45000, 45100, 0.0625, -1);"
        "INSERT INTO recharges VALUES ('One hour', 0.0416, 20, 0, -1);"
        "INSERT INTO recharges VALUES ('Three months', 0.5, 100, 3, 0);"
        "INSERT INTO services (Label, Price, Stock, stock_mode, stock_min_alert) VALUES ('Cola', 1.5, 10, 1, 2);"
        "INSERT INTO journ_sessions (card_id, client_name, type, computer_name, date_start) VALUES (100001, 'W1', 2, 'pc1', 45000.5);"
        "INSERT INTO journ_income (date_stamp, Type, income, Label, paid, Time, card_id, session_id) "
        "  VALUES (45000.5, 2, 20, 'One hour', -1, 0.0416, 100001, 1);"
        "INSERT INTO events VALUES (10, 1, 100001, 0, 45000.5, 'Session opened on W1');"));
}
}  // namespace

TEST(Upgrade, TheInstalledFileOfVersion6ReachesTheLayoutOf40WithItsRows) {
    TempEnv env;
    TestDatabase db(env);
    buildWithBaseRows(db);
    // The upgrade announces itself with message 68, and the presenter answers it with OK.
    env.presenter.answer(modMessageManager::kOK);  // message 68

    ASSERT_TRUE(db.open());
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{68});
    // On success the upgrade copy is removed; the failing-step test below shows it left in place.
    EXPECT_FALSE(QFile::exists(dbfiles::upgradeCopyPath()));
    dbschema::SchemaEditor editor(dbMain);
    for (const dbschema::Table& t : dbschema::version40()) EXPECT_EQ(describe(editor.readTable(t.name)), describe(t));
    EXPECT_EQ(value(QStringLiteral("SELECT Version FROM config")).toInt(), 40);

    // The card keeps its comment, credit and active flag, and the unlimited_play column added by
    // the upgrade starts at 0.
    EXPECT_EQ(value(QStringLiteral("SELECT comment || '|' || time_credit || '|' || active || '|' || unlimited_play FROM cards")),
              QStringLiteral("front desk|0.0625|-1|0"));
    const sqlite::QueryResult tariffs = dbMain.query(QStringLiteral(
        "SELECT id, validity, validity_type, type_card, type_client, type_prepaid_ss, type_postpaid_ss, usage_order, unlimited_play "
        "FROM recharges ORDER BY id"));
    ASSERT_EQ(tariffs.count(), 2);
    // Joins the nine selected columns of one tariff row with commas, so a whole row is checked at
    // once.
    auto row = [&](int r) {
        QStringList v;
        for (int c = 0; c < 9; ++c) v << tariffs.value(r, c).toString();
        return v.join(u',');
    };
    EXPECT_EQ(row(0), QStringLiteral("1,1,1,-1,-1,-1,-1,0,0"));  // validity 0 became one day; "default" the post-paid flag
    EXPECT_EQ(row(1), QStringLiteral("2,3,3,-1,-1,-1,0,0,0"));  // months as unit
    // The version-6 client_name 'W1' ends up in workstation_name, and the computer name is kept.
    EXPECT_EQ(value(QStringLiteral("SELECT workstation_name || '|' || computer_name FROM journ_sessions")), QStringLiteral("W1|pc1"));
    EXPECT_EQ(value(QStringLiteral("SELECT Label || '|' || session_id || '|' || unlimited_play FROM journ_income")),
              QStringLiteral("One hour|1|0"));
    EXPECT_EQ(value(QStringLiteral("SELECT Label FROM events")), QStringLiteral("Session opened on W1"));
    EXPECT_EQ(value(QStringLiteral("SELECT Label || Stock FROM services")), QStringLiteral("Cola10"));
}

// Raises a version-6 file to 9 with the real steps and writes an operator, a member and rows
// naming them, in version-9 form. The open must then widen the fields and move the operator
// password to the new scheme without losing rows.
TEST(Upgrade, OperatorsMembersAndLoginsOfVersion9SurviveTheWideningsAndTheNewPasswordScheme) {
    TempEnv env;
    TestDatabase db(env);
    const QString key = resources::registryName();
    const QString plain = QStringLiteral("pass ไทย");
    {
        db.buildVersion6();
        sqlite::Database raw;
        db.raw(raw);
        // Each runStep call carries the file one version further, so steps 6, 7 and 8 are run; the
        // version number is then written by hand.
        for (qint16 v = 6; v < 9; ++v) dbupgrade::runStep(raw, v);
        raw.run(QStringLiteral("UPDATE config SET Version = 9"));
        // In version 9 the operator password is stored scrambled with funDoOldXOR, keyed by the
        // registry name; the member password is stored as plain text.
        raw.run(QStringLiteral("INSERT INTO users (login, passwd, full_name, access_journals, access_unblock) VALUES (?, ?, ?, -1, 0)"),
                QStringLiteral("anna"), modGlobalFunctions::funDoOldXOR(scrambler::toByteText(plain), key), QStringLiteral("Anna"));
        raw.run(QStringLiteral("INSERT INTO clients (login, passwd, comment, time_credit) VALUES (?, ?, ?, ?)"), QStringLiteral("Bob"),
                QStringLiteral("bobpw"), QStringLiteral("regular"), 0.5);
        raw.run(QStringLiteral("INSERT INTO events (Type, client_login, Label) VALUES (60, ?, 'x')"), QStringLiteral("Bob"));
        raw.run(QStringLiteral("INSERT INTO urls (workstation_name, title, url, client_login) VALUES ('W1', 't', 'u', ?)"),
                QStringLiteral("Bob"));
        raw.run(QStringLiteral("INSERT INTO journ_income (login, client_login) VALUES ('anna', 'Bob')"));
    }
    ASSERT_TRUE(db.open());

    const sqlite::QueryResult op = dbMain.query(QStringLiteral(
        "SELECT passwd, full_name, access_journals, access_unblock, access_del_recharge, access_mass_card_creation, "
        "access_card_creation, access_client_creation, access_clients, access_cards FROM users WHERE login = 'ANNA'"));
    ASSERT_EQ(op.count(), 1);
    // The operator password is now a hash that still verifies the original text, including its
    // Thai letters.
    EXPECT_TRUE(passwordhash::isHash(op.value(0, 0).toString()));
    EXPECT_TRUE(passwordhash::verify(op.value(0, 0).toString(), plain));
    QStringList rights;
    for (int c = 2; c < 10; ++c) rights << op.value(0, c).toString();
    // The two rights set at version 9 keep -1 and 0, and the six further rights read -1.
    EXPECT_EQ(rights.join(u','), QStringLiteral("-1,0,-1,-1,-1,-1,-1,-1"));
    // The member password stays as written; only the operator password changes scheme.
    EXPECT_EQ(value(QStringLiteral("SELECT passwd || '|' || comment || '|' || time_credit || '|' || unlimited_play FROM clients WHERE login = 'bob'")),
              QStringLiteral("bobpw|regular|0.5|0"));
    // The member login is found case-free in both events and urls.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM events WHERE client_login = 'BOB'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM urls WHERE client_login = 'bob'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT login || client_login FROM journ_income")), QStringLiteral("annaBob"));
}

// Blocks one step so that the upgrade fails partway, then checks that the open fails, the expected
// messages appear in order, the step error is logged, the original file is unchanged and the copy
// is left beside it.
TEST(Upgrade, AFailingStepLeavesTheFileUntouchedAndTheCopyBesideIt) {
    TempEnv env;
    TestDatabase db(env);
    db.buildVersion6();
    {
        sqlite::Database raw;
        db.raw(raw);
        // An index on the old flag keeps the step from 21 from dropping it.
        dbschema::SchemaEditor(raw).createIndex(QStringLiteral("recharges"),
                                                dbschema::Index{QStringLiteral("byDefault"), {QStringLiteral("default")}, false});
    }
    const QByteArray before = hashOf(db.path());
    // One answer is queued per expected message, in order: OK for 68, then No for 21 and No for
    // 45.
    for (qint16 answer : {modMessageManager::kOK, kNo, kNo}) env.presenter.answer(answer);

    EXPECT_FALSE(db.open());
    // 68 the upgrade starts, 21 the step failed, 45 the old file does not fit the program.
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{68, 21, 45}));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctionsDB.funDBUpgradeStepsError")));
    // The hash matches the one taken before the open, so the failed steps changed only the copy.
    EXPECT_EQ(hashOf(db.path()), before);
    EXPECT_TRUE(QFile::exists(dbfiles::upgradeCopyPath()));
}

TEST(Upgrade, AVersionBelow6CannotBeUpgradedAndYesShutsDown) {
    TempEnv env;
    TestDatabase db(env);
    // The file is built with version 5, below the lowest version the upgrade starts from.
    db.buildVersion6(QString(), 5);
    const QByteArray before = hashOf(db.path());
    int shutdowns = 0;
    // Counts shutdown requests in place of a real shutdown, so answering Yes to message 45 can be
    // checked.
    dbhooks::shutdownApplication = [&] { ++shutdowns; };
    env.presenter.answer(modMessageManager::kOK);
    env.presenter.answer(kYes);

    EXPECT_FALSE(db.open());
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{68, 45}));
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(hashOf(db.path()), before);
    // No step ran, so no step error is logged.
    EXPECT_FALSE(env.logText().contains(QStringLiteral("funDBUpgradeStepsError")));
}

// Removes hWnd from urls through the schema editor and reopens the file; the opening must rebuild
// the table in its version-40 form with no rows, log the rebuild and show no message.
TEST(Upgrade, AMissingOrDamagedUrlTableIsRebuiltEmptyAtTheOpening) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    dbMain.run(QStringLiteral("INSERT INTO urls (workstation_name, url) VALUES ('W', 'u')"));
    dbschema::SchemaEditor(dbMain).dropField(QStringLiteral("urls"), QStringLiteral("hWnd"));
    db.close();

    ASSERT_TRUE(db.open());
    // The URL recordset is open again on the rebuilt table.
    EXPECT_TRUE(rsUrls.open);
    EXPECT_EQ(describe(dbschema::SchemaEditor(dbMain).readTable(QStringLiteral("urls"))), describe(dbschema::version40Table(QStringLiteral("urls"))));
    // The rebuild does not carry over the row inserted before the field was removed.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM urls")).toInt(), 0);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("URL table regenatation (drop & rebuild)")));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}
