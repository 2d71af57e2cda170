// The SQLite layer: keys, engine error numbers, transactions, bindings.
#include "core/app_error.h"
#include "database/failure.h"
#include "database/printers.h"
#include "platform/sqlite_database.h"
#include "platform/sqlite_error.h"
#include "platform/sqlite_transaction.h"
#include "support/temp_env.h"

#include <QFile>
#include <gtest/gtest.h>

using sqlite::Database;

namespace {
// Each test gets a fresh temporary folder and a new file w.db, created with the key "k" and
// holding one table t.
struct SqliteLayer : ::testing::Test {
    TempEnv env;
    QString file = env.dataFolder() + QStringLiteral("/w.db");
    Database db;
    void SetUp() override {
        db.open(file, QStringLiteral("k"), Database::Mode::Create);
        // The name is unique without regard to case, and the named CHECK refuses an empty label; a
        // NULL label still passes that CHECK, which is why the transaction test can insert a name
        // alone.
        db.exec(QStringLiteral("CREATE TABLE t (ID INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE UNIQUE, "
                               "label TEXT CONSTRAINT \"label is not empty\" CHECK (label <> ''))"));
    }
};
}  // namespace

TEST_F(SqliteLayer, TheFileIsUnreadableWithoutItsKeyAndTheOpeningTellsTheCasesApart) {
    db.run(QStringLiteral("INSERT INTO t (name, label) VALUES (?, ?)"), QStringLiteral("secret-member-name"), QStringLiteral("x"));
    db.close();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // After closing, the file neither starts with the plain SQLite header nor contains the
    // inserted name as readable bytes.
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("secret-member-name"));

    Database other;
    // A wrong key and an empty key both give kErrBadPassword, and after these failed opens the
    // object reports itself closed.
    EXPECT_EQ(errorNumberOf([&] { other.open(file, QStringLiteral("wrong")); }), sqlite::kErrBadPassword);
    EXPECT_EQ(errorNumberOf([&] { other.open(file, QString()); }), sqlite::kErrBadPassword);
    EXPECT_FALSE(other.isOpen());
    try {
        other.open(file + QStringLiteral(".missing"), QStringLiteral("k"));
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number, sqlite::kErrFileMissing);
        // The error for a missing file names the path it looked for, so a caller can show where it
        // searched.
        EXPECT_TRUE(e.description.contains(file + QStringLiteral(".missing")));
    }
    // Without Create mode, opening a missing path raises an error and leaves no new file behind.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".missing")));
    // The same object still opens the file with the right key after its failed attempts, and the
    // row written earlier reads back.
    other.open(file, QStringLiteral("k"));
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT label FROM t")).toString(), QStringLiteral("x"));
}

TEST_F(SqliteLayer, EngineFailuresCarryTheNumbersCallersTellApart) {
    db.run(QStringLiteral("INSERT INTO t (name, label) VALUES (?, ?)"), QStringLiteral("Anna"), QStringLiteral("x"));
    EXPECT_EQ(errorNumberOf([&] { db.run(QStringLiteral("INSERT INTO t (name, label) VALUES (?, ?)"), QStringLiteral("ANNA"), QStringLiteral("y")); }),
              sqlite::kErrDuplicateKey);
    // An empty label trips the table's CHECK, which the layer reports as kErrZeroLength.
    EXPECT_EQ(errorNumberOf([&] { db.run(QStringLiteral("INSERT INTO t (label) VALUES (?)"), QString()); }), sqlite::kErrZeroLength);
    EXPECT_EQ(errorNumberOf([&] { db.run(QStringLiteral("SELECT * FROM nowhere")); }), sqlite::kErrObjectMissing);
    // Both a missing table and a missing column map to kErrObjectMissing.
    EXPECT_EQ(errorNumberOf([&] { db.run(QStringLiteral("SELECT nothing FROM t")); }), sqlite::kErrObjectMissing);
    const qint32 other = errorNumberOf([&] { db.run(QStringLiteral("SELEC 1")); });
    // A syntax error has no number of its own, so it lands above kOtherEngineErrorBase.
    EXPECT_GT(other, sqlite::kOtherEngineErrorBase);
}

TEST_F(SqliteLayer, TransactionsRollBackUnlessCommittedAndNest) {
    {
        sqlite::Transaction outer(db);
        db.run(QStringLiteral("INSERT INTO t (name) VALUES (?)"), QStringLiteral("kept"));
        {
            // The inner transaction is destroyed without a commit, so only its own insert is
            // undone and the outer one stays open.
            sqlite::Transaction inner(db);
            db.run(QStringLiteral("INSERT INTO t (name) VALUES (?)"), QStringLiteral("inner, rolled back"));
        }
        EXPECT_TRUE(db.inTransaction());
        outer.commit();
    }
    EXPECT_FALSE(db.inTransaction());
    {
        // Leaving the scope without a commit rolls this insert back.
        sqlite::Transaction dropped(db);
        db.run(QStringLiteral("INSERT INTO t (name) VALUES (?)"), QStringLiteral("never"));
    }
    // Only "kept" is left, from the one committed insert.
    EXPECT_EQ(db.query(QStringLiteral("SELECT name FROM t")).count(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT name FROM t")).toString(), QStringLiteral("kept"));
}

TEST_F(SqliteLayer, ValuesRoundTripAndNestedUseOfOneStatementDoesNotDisturbTheWalk) {
    // The text holds Thai letters, an embedded NUL, a quote and SQL words. It is bound as a
    // parameter, so it is stored as data and must come back whole, NUL included.
    const QString awkward = QStringLiteral("ไทย\u0000\u00ff'\"; DROP TABLE t; --");
    db.run(QStringLiteral("INSERT INTO t (name, label) VALUES (?, ?)"), awkward, QStringLiteral("a"));
    // A bound true is stored as -1 and reads back as -1.
    db.run(QStringLiteral("INSERT INTO t (name, label) VALUES (?, ?)"), true, QStringLiteral("b"));
    db.run(QStringLiteral("INSERT INTO t (name, label) VALUES (?, ?)"), nullptr, QStringLiteral("c"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT name FROM t WHERE label = ?"), QStringLiteral("a")).toString(), awkward);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT name FROM t WHERE label = ?"), QStringLiteral("b")).toInt(), -1);
    // A NULL column gives a null but valid QVariant, while a query with no row gives an invalid
    // one.
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT name FROM t WHERE label = ?"), QStringLiteral("c")).isNull());
    EXPECT_FALSE(db.scalar(QStringLiteral("SELECT name FROM t WHERE label = ?"), QStringLiteral("none")).isValid());

    const QString walk = QStringLiteral("SELECT label FROM t ORDER BY ID");
    QStringList seen;
    // The outer walk keeps its cached statement while db.query runs the same SQL inside the loop;
    // seeing a, b and c in order shows that the nested run did not reset or advance it.
    sqlite::CachedStatement outer = db.cached(walk);
    while (outer->next()) {
        seen << outer->text(0);
        EXPECT_EQ(db.query(walk).count(), 3);  // the same SQL while the walk is under way
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}
