// The version-40 layout as the first start creates it, and the rules the
// engine enforces for it.
#include "core/app_error.h"
#include "database/db_main.h"
#include "database/failure.h"
#include "database/layout.h"
#include "database/printers.h"
#include "database/schema.h"
#include "database/schema_editor.h"
#include "platform/sqlite_error.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

// Each version-40 table is read back from the new file by the schema editor and compared with its
// layout definition through describe(), so a mismatch shows in the text of the failing
// expectation.
TEST(Schema, TheCreatedDatabaseHasEveryTableFieldAndIndexOfVersion40) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    dbschema::SchemaEditor editor(dbMain);
    for (const dbschema::Table& t : dbschema::version40()) EXPECT_EQ(describe(editor.readTable(t.name)), describe(t));
    // The config row records the version the layout was built at, and the first start must leave
    // it at 40.
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT Version FROM config")).toInt(), 40);
}

TEST(Schema, KeysTextsAndNumbersFollowTheRulesOfTheTables) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    // run returns a callable that copies the SQL text and its arguments, so errorNumberOf can run
    // it later and return the error number it raised, or 0 when the statement went through.
    auto run = [](const char* sql, auto... args) { return [=] { dbMain.run(QString::fromLatin1(sql), args...); }; };

    // Logins compare without case; an operator login may not be empty, a member login may.
    EXPECT_EQ(errorNumberOf(run("INSERT INTO users (login) VALUES (?)", QStringLiteral("Admin"))), 0);
    // Only case differs from the row just inserted, so the case-free unique login turns it away as
    // a duplicate key.
    EXPECT_EQ(errorNumberOf(run("INSERT INTO users (login) VALUES (?)", QStringLiteral("ADMIN"))), sqlite::kErrDuplicateKey);
    // A null QString reaches the engine as an empty operator login, which the users table refuses
    // as zero length.
    EXPECT_EQ(errorNumberOf(run("INSERT INTO users (login) VALUES (?)", QString())), sqlite::kErrZeroLength);
    EXPECT_EQ(errorNumberOf(run("INSERT INTO clients (login, comment) VALUES (?, ?)", QString(), QString())), 0);
    // Looking up "admin" finds exactly one row: the case-free comparison holds for reads, and
    // neither failed insert left a row behind.
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM users WHERE login = ?"), QStringLiteral("admin")).toInt(), 1);
    // A visited page needs an address and a workstation; its title may be empty.
    EXPECT_EQ(errorNumberOf(run("INSERT INTO urls (workstation_name, title, url) VALUES (?, ?, ?)", QStringLiteral("W1"), QString(), QStringLiteral("u"))), 0);
    EXPECT_EQ(errorNumberOf(run("INSERT INTO urls (workstation_name, title, url) VALUES (?, ?, ?)", QStringLiteral("W1"), QStringLiteral("t"), QString())),
              sqlite::kErrZeroLength);
    EXPECT_EQ(errorNumberOf(run("INSERT INTO cards (ID) VALUES (?)", 123456)), 0);
    // Card IDs are keys, so the second insert of 123456 is a duplicate.
    EXPECT_EQ(errorNumberOf(run("INSERT INTO cards (ID) VALUES (?)", 123456)), sqlite::kErrDuplicateKey);

    // 1 h 30 min is the day fraction 0.0625 and comes back unchanged.
    dbMain.run(QStringLiteral("UPDATE cards SET time_credit = ? WHERE ID = ?"), 90.0 / 1440, 123456);
    // The fraction 1/16 is exact in binary, so EXPECT_DOUBLE_EQ can demand it back without
    // tolerance.
    EXPECT_DOUBLE_EQ(dbMain.scalar(QStringLiteral("SELECT time_credit FROM cards")).toDouble(), 0.0625);

    // Auto-numbers are never handed out twice, even after the last row went.
    dbMain.run(QStringLiteral("INSERT INTO journ_sessions (card_id) VALUES (1), (2)"));
    dbMain.run(QStringLiteral("DELETE FROM journ_sessions WHERE ID = 2"));
    dbMain.run(QStringLiteral("INSERT INTO journ_sessions (card_id) VALUES (3)"));
    // Rows 1 and 2 were handed out, then 2 was deleted; the next row still gets 3 and not 2.
    EXPECT_EQ(dbMain.lastInsertId(), 3);
    // A session without income row finds none by session_id.
    EXPECT_FALSE(dbMain.scalar(QStringLiteral("SELECT ID FROM journ_income WHERE session_id = ?"), 3).isValid());
}

// Three rows get IDs 1 to 3 and row 3 is deleted, so the auto-number high mark is 3 before the
// rename and drop rebuild the table.
TEST(Schema, EditorRebuildsKeepRowsOrderAndTheAutoNumberHighMark) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    dbschema::SchemaEditor editor(dbMain);
    dbMain.run(QStringLiteral("INSERT INTO services (Label, Price) VALUES ('b', 2), ('a', 1), ('c', 3)"));
    dbMain.run(QStringLiteral("DELETE FROM services WHERE Label = 'c'"));
    editor.renameField(QStringLiteral("services"), QStringLiteral("Stock"), QStringLiteral("stock_count"));
    // The drop names the field by its new name, so it only works if the rename took effect.
    editor.dropField(QStringLiteral("services"), QStringLiteral("stock_count"));
    const dbschema::Table after = editor.readTable(QStringLiteral("services"));
    EXPECT_EQ(after.fields.size(), 5);
    EXPECT_EQ(after.fields.at(2).name, QStringLiteral("Price"));
    EXPECT_GE(after.indexPos(QStringLiteral("ServicesIndex")), 0);
    const sqlite::QueryResult rows = dbMain.query(QStringLiteral("SELECT ID, Label FROM services ORDER BY ID"));
    ASSERT_EQ(rows.count(), 2);
    // Row 'b' still comes first by ID, so the rebuild kept the IDs instead of renumbering the
    // rows.
    EXPECT_EQ(rows.value(0, 1).toString(), QStringLiteral("b"));
    dbMain.run(QStringLiteral("INSERT INTO services (Label) VALUES ('d')"));
    // The new row gets 4, not 3: the high mark left by the deleted 'c' outlives both rebuilds.
    EXPECT_EQ(dbMain.lastInsertId(), 4);

    // Dropping Label fails with 3280, a missing field with kErrItemNotFound and a missing table
    // with kErrObjectMissing.
    EXPECT_EQ(errorNumberOf([&] { editor.dropField(QStringLiteral("services"), QStringLiteral("Label")); }), 3280);
    EXPECT_EQ(errorNumberOf([&] { editor.dropField(QStringLiteral("services"), QStringLiteral("nothing")); }), sqlite::kErrItemNotFound);
    EXPECT_EQ(errorNumberOf([&] { editor.readTable(QStringLiteral("nowhere")); }), sqlite::kErrObjectMissing);
}
