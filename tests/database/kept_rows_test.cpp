// What a connection kept while its resume waited, in the database file: the
// table an earlier build made, without the address each resume waited for,
// takes the column as the database opens, and keeps what it holds.
#include "database/db_main.h"
#include "database/kept_rows.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <QHash>
#include <gtest/gtest.h>

TEST(KeptRows, AnEarlierBuildsTableTakesTheAddressEachResumeWaitedFor) {
    TempEnv env;
    TestDatabase db{env};
    ASSERT_TRUE(db.open());
    // Dropping and recreating kept_messages gives the table an earlier build made: its rows are
    // keyed by run, connection and position, and it has no column for the address each resume
    // waited for.
    dbMain.exec(QStringLiteral("DROP TABLE kept_messages"));
    dbMain.exec(QStringLiteral(
        "CREATE TABLE kept_messages (run TEXT NOT NULL, connection INTEGER NOT NULL, position INTEGER NOT NULL, "
        "resume INTEGER NOT NULL, tag TEXT, text TEXT, at REAL NOT NULL, holder_reported INTEGER NOT NULL DEFAULT 0, "
        "PRIMARY KEY (run, connection, position))"));
    // A kept connection for run 'old' gives the message inserted next a connection to belong to,
    // so that leftByOtherRuns can return it.
    dbMain.run(QStringLiteral("INSERT INTO kept_connections (run, connection, key, address) VALUES ('old', 3, 'Key: 3', "
                              "'10.0.0.5')"));
    dbMain.run(QStringLiteral("INSERT INTO kept_messages (run, connection, position, resume, text, at) VALUES "
                              "('old', 3, 1, 1, '6#1#12#2#', 46000.5)"));
    // ensureTables meets the old layout here, and the row below must still be readable afterwards.
    keptrows::ensureTables();
    keptrows::write({QStringLiteral("new"), 4, QStringLiteral("Key: 4"), QStringLiteral("pc1"), QString(),
                     QStringLiteral("PC-1"), QStringLiteral("10.0.0.9"), 0,
                     {{true, QString(), QStringLiteral("6#1#12#2#"), 46000.6, false, QStringLiteral("10.0.0.5")}}});
    QHash<QString, keptrows::Connection> left;
    // "none" matches neither stored run, so both come back; keying by run makes the checks
    // independent of the order returned.
    for (const keptrows::Connection& c : keptrows::leftByOtherRuns(QStringLiteral("none"))) left.insert(c.run, c);
    ASSERT_EQ(left.size(), 2);
    ASSERT_EQ(left.value(QStringLiteral("old")).messages.size(), 1);
    EXPECT_EQ(left.value(QStringLiteral("old")).messages.at(0).text, QStringLiteral("6#1#12#2#"));
    // The row written before the column existed reads back with no address.
    EXPECT_TRUE(left.value(QStringLiteral("old")).messages.at(0).holderAddress.isEmpty());
    ASSERT_EQ(left.value(QStringLiteral("new")).messages.size(), 1);
    EXPECT_EQ(left.value(QStringLiteral("new")).messages.at(0).holderAddress, QStringLiteral("10.0.0.5"));
}
