// The row writers of goods, operators, members and income rows.
#include "core/app_error.h"
#include "core/password_hash.h"
#include "core/program_switches.h"
#include "core/records.h"
#include "core/resources.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/printers.h"
#include "database/row_writers.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {
// Builds an operator with only journal and card rights. The password holds non-ASCII text, which
// the hash must carry.
clsUser operatorNamed(const QString& login) {
    clsUser u;
    u.login = login;
    u.FullName = QStringLiteral("Anna");
    u.Passwd = QStringLiteral("secret ไทย");
    u.AccessJournals = true;
    u.AccessCards = true;
    return u;
}
// Joins the eight right flags in a fixed column order, -1 for yes and 0 for no. So -100-10000
// means journals and cards only.
QString rights(const QString& login) {
    return dbMain
        .scalar(QStringLiteral("SELECT access_journals || access_unblock || access_del_recharge || access_cards || access_card_creation || "
                               "access_mass_card_creation || access_clients || access_client_creation FROM users WHERE login = ?"),
                login)
        .toString();
}
}  // namespace

TEST(RowWriters, OperatorsAreAddedOnceWithTheirPasswordHashedAndUpdatedByLogin) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    // ANNA is refused as a duplicate of anna, so the login comparison ignores case. An empty login
    // is refused too. Neither refusal writes to the log.
    EXPECT_TRUE(modFunctionsDB::funDBAddUser(operatorNamed(QStringLiteral("anna"))));
    EXPECT_FALSE(modFunctionsDB::funDBAddUser(operatorNamed(QStringLiteral("ANNA"))));
    EXPECT_FALSE(modFunctionsDB::funDBAddUser(operatorNamed(QString())));
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM users")).toInt(), 1);
    EXPECT_TRUE(env.logText().isEmpty());
    const QString stored = dbMain.scalar(QStringLiteral("SELECT passwd FROM users")).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$"))) << stored.toStdString();
    EXPECT_TRUE(passwordhash::verify(stored, QStringLiteral("secret ไทย")));
    EXPECT_EQ(rights(QStringLiteral("anna")), QStringLiteral("-100-10000"));

    // last_login is set so the update can be seen to leave it alone.
    dbMain.run(QStringLiteral("UPDATE users SET last_login = 45000.5"));
    clsUser changed = operatorNamed(QStringLiteral("Anna"));
    changed.FullName = QStringLiteral("Anna B");
    changed.Passwd = QStringLiteral("new");
    changed.AccessCards = false;
    changed.AccessClientCreation = true;
    // The update finds the row by Anna but keeps the stored login anna. It rewrites the full name,
    // the rights and the password hash.
    modFunctionsDB::subDBUpdateUser(changed);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT login || '|' || full_name || '|' || last_login FROM users")),
              QStringLiteral("anna|Anna B|45000.5"));
    EXPECT_EQ(rights(QStringLiteral("anna")), QStringLiteral("-1000000-1"));
    EXPECT_TRUE(passwordhash::verify(dbMain.scalar(QStringLiteral("SELECT passwd FROM users")).toString(), QStringLiteral("new")));

    // A change that keeps the password leaves the stored hash as it was.
    const QString before = dbMain.scalar(QStringLiteral("SELECT passwd FROM users")).toString();
    changed.Passwd = QStringLiteral("ignored");
    changed.FullName = QStringLiteral("Anna C");
    // With false, the typed password is ignored and only the other fields change.
    modFunctionsDB::subDBUpdateUser(changed, false);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT passwd || '|' || full_name FROM users")).toString(), before + QStringLiteral("|Anna C"));

    // An unknown login updates and deletes nothing. Deleting ANNA removes anna.
    modFunctionsDB::subDBUpdateUser(operatorNamed(QStringLiteral("nobody")));  // no row: nothing happens
    modFunctionsDB::subDBDeleteUser(operatorNamed(QStringLiteral("nobody")));
    modFunctionsDB::subDBDeleteUser(operatorNamed(QStringLiteral("ANNA")));
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM users")).toInt(), 0);
}

TEST(RowWriters, AMemberUpdateTouchesFourFieldsAndADeletionWritesOneEvent) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    // intEventLevel is set before the deletions. With it, the one deletion of an existing member
    // writes one event.
    intEventLevel = 5;
    dbMain.run(QStringLiteral("INSERT INTO clients (login, passwd, time_credit, date_expiry, unlimited_play) VALUES ('bob', 'a', 0.5, 45000, -1)"));
    clsClient bob;
    bob.login = QStringLiteral("BOB");
    bob.Password = QStringLiteral("typed");
    bob.FullName = QStringLiteral("Bob B");
    bob.Comment = QStringLiteral("note");
    bob.Active = true;
    bob.TimeCredit = 9;
    // The row is found by BOB but keeps login bob. Password, full name, comment and active are
    // written, the password as typed. Credit 0.5, expiry 45000 and unlimited -1 stay, and
    // TimeCredit 9 is ignored.
    modFunctionsDB::subDBUpdateClient(bob);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT login || passwd || full_name || comment || active || time_credit || date_expiry || "
                                           "unlimited_play FROM clients")),
              QStringLiteral("bobtypedBob Bnote-10.545000.0-1"));

    clsClient ghost;
    ghost.login = QStringLiteral("ghost");
    // Deleting ghost finds no row and writes no event. Bob's deletion writes type 62 with the
    // login as given and resource string 10875 as its label.
    modFunctionsDB::subDBDeleteClient(ghost);
    modFunctionsDB::subDBDeleteClient(bob);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM clients")).toInt(), 0);
    const sqlite::QueryResult events = dbMain.query(QStringLiteral("SELECT Type, client_login, Label FROM events"));
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.value(0, 0).toInt(), 62);
    EXPECT_EQ(events.value(0, 1).toString(), QStringLiteral("BOB"));
    EXPECT_EQ(events.value(0, 2).toString(), modFunctions::funLoadResString(10875));
}

TEST(RowWriters, GoodsAndIncomeRowsAreWrittenAndDeletedByTheirIdentifier) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    clsService cola;
    cola.Label = QStringLiteral("Cola");
    cola.Price = 1.5f;
    cola.Stock = 10;
    cola.StockMode = 1;
    cola.StockMinAlert = 2;
    // Adding the same service twice gives two rows, IDs 1 and 2.
    modFunctionsDB::subDBAddService(cola);
    modFunctionsDB::subDBAddService(cola);
    cola.ID = 1;
    cola.Label = QStringLiteral("Cola light");
    cola.Stock = 4;
    // ID 1 gets its new label and stock. Price 1.5, stock 4, mode 1 and alert 2 join into Cola
    // light1.5412.
    modFunctionsDB::subDBUpdateService(cola);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT Label || Price || Stock || stock_mode || stock_min_alert FROM services WHERE ID = 1")),
              QStringLiteral("Cola light1.5412"));
    modFunctionsDB::subDBDeleteService(cola);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT group_concat(ID) FROM services")).toString(), QStringLiteral("2"));

    dbMain.run(QStringLiteral("INSERT INTO journ_income (Label) VALUES ('a'), ('b')"));
    // Income row 1 is deleted. The missing ID 99 deletes nothing.
    modFunctionsDB::subDBDeleteIncome(1);
    modFunctionsDB::subDBDeleteIncome(99);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT group_concat(Label) FROM journ_income")).toString(), QStringLiteral("b"));

    db.close();
    // Once the database is closed, the update must throw. FAIL catches a call that returns
    // normally, and the catch checks the error's number and source.
    try {
        modFunctionsDB::subDBUpdateService(cola);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number, 4646);
        EXPECT_EQ(e.source, QStringLiteral("modFunctionsDB.subDBUpdateServiceError"));
    }
}
