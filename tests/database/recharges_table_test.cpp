// The tariff table as its editors use it: the index orders, the writes of
// one row and the post-paid reference order with its close-ups, each
// multi-row write in one transaction.
#include "core/app_error.h"
#include "database/db_main.h"
#include "database/recharges_table.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
// env is declared before db and is built first, so TestDatabase can take it. SetUp then opens db.
class RechargesTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.open()); }

    // Minutes become a fraction of a day, so 60 gives 1/24. The row is post-paid with usage order
    // 0 unless told otherwise, and the new id is returned.
    qint32 add(const QString& caption, int minutes, float price, bool postpaid = true, qint16 order = 0) {
        RechargeRow r;
        r.caption = caption;
        r.time = minutes / 1440.0;
        r.price = price;
        r.typePostpaidSs = postpaid;
        r.usageOrder = order;
        return modFunctionsDB::funDBAddRecharge(r);
    }
    // "caption=usage_order" of every row, by caption.
    static QString orders() {
        // Index 1 lists the rows by caption, so every expected string reads in caption order.
        QStringList out;
        for (const RechargeRow& r : modFunctionsDB::funDBRecharges(1))
            out << r.caption + u'=' + QString::number(r.usageOrder);
        return out.join(u' ');
    }
    static QString captions(const QVector<RechargeRow>& rows) {
        QStringList out;
        for (const RechargeRow& r : rows) out << r.caption;
        return out.join(u' ');
    }

    TempEnv env;
    TestDatabase db{env};
};
}  // namespace

TEST_F(RechargesTable, RowsComeInTheOrderOfEachIndex) {
    RechargeRow r;
    // One RechargeRow is reused, so any field put does not set keeps its default or its last
    // value.
    const auto put = [&](const char* caption, int minutes, float price, qint16 validity, qint16 unit, bool card) {
        r.caption = QString::fromLatin1(caption);
        r.time = minutes / 1440.0;
        r.price = price;
        r.validity = validity;
        r.validityType = unit;
        r.typeCard = card;
        modFunctionsDB::funDBAddRecharge(r);
    };
    put("b", 60, 20, 1, 2, false);
    put("A", 30, 25, 3, 1, true);
    put("c", 30, 10, 1, 1, false);
    const struct {
        qint32 order;
        const char* expected;
    } cases[] = {
        {1, "A b c"},  // the caption, as names compare
        {0, "A b c"},
        {2, "c A b"},  // time, then price
        {3, "c b A"},
        {4, "c A b"},  // unit, then count
        {5, "A b c"},  // cards (-1) first, then the caption
    };
    // Index 2 gives c (30, 10), A (30, 25), then b (60). Index 3 matches rising price: 10, 20, 25.
    // Index 4 gives c (unit 1, count 1), A (unit 1, count 3), then b (unit 2).
    for (const auto& c : cases)
        EXPECT_EQ(captions(modFunctionsDB::funDBRecharges(c.order)), QLatin1String(c.expected)) << c.order;
    // A is the first row in caption order. Its fields read back as written, and an unknown id
    // gives an empty optional.
    const auto a = modFunctionsDB::funDBSeekRecharge(modFunctionsDB::funDBRecharges(1).first().id);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->caption, QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(a->time, 30 / 1440.0);
    EXPECT_FLOAT_EQ(a->price, 25);
    EXPECT_EQ(a->validity, 3);
    EXPECT_TRUE(a->typeCard);
    EXPECT_FALSE(a->typeClient);
    EXPECT_FALSE(modFunctionsDB::funDBSeekRecharge(9999).has_value());
    // Flags are stored as the engine's yes/no values.
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT type_card FROM recharges WHERE caption = 'A'")).toInt(), -1);
}

TEST_F(RechargesTable, ATariffLeavingTheReferencesClosesUpTheOrderBehindIt) {
    // A, B and C are references numbered 1 to 3. D is post-paid with order 0, so it is no
    // reference.
    const qint32 a = add(QStringLiteral("A"), 60, 20, true, 1);
    const qint32 b = add(QStringLiteral("B"), 30, 12, true, 2);
    add(QStringLiteral("C"), 15, 7, true, 3);
    const qint32 d = add(QStringLiteral("D"), 90, 25, true, 0);

    // Still post-paid: the order stays.
    RechargeRow changed = *modFunctionsDB::funDBSeekRecharge(b);
    changed.caption = QStringLiteral("B2");
    ASSERT_TRUE(modFunctionsDB::funDBModifyRecharge(changed));
    EXPECT_EQ(orders(), QStringLiteral("A=1 B2=2 C=3 D=0"));
    // A post-paid tariff that is no reference leaves without renumbering.
    changed = *modFunctionsDB::funDBSeekRecharge(d);
    changed.typePostpaidSs = false;
    ASSERT_TRUE(modFunctionsDB::funDBModifyRecharge(changed));
    EXPECT_EQ(orders(), QStringLiteral("A=1 B2=2 C=3 D=0"));
    // The first reference stops being post-paid.
    changed = *modFunctionsDB::funDBSeekRecharge(a);
    changed.typePostpaidSs = false;
    ASSERT_TRUE(modFunctionsDB::funDBModifyRecharge(changed));
    // A leaving drops it to 0 and moves B2 and C down by one.
    EXPECT_EQ(orders(), QStringLiteral("A=0 B2=1 C=2 D=0"));
    // Deleting a reference closes up too.
    ASSERT_TRUE(modFunctionsDB::funDBDeleteRecharge(b));
    EXPECT_EQ(orders(), QStringLiteral("A=0 C=1 D=0"));
    // A tariff that is gone is reported, and nothing is written.
    EXPECT_FALSE(modFunctionsDB::funDBDeleteRecharge(b));
    changed.id = b;
    EXPECT_FALSE(modFunctionsDB::funDBModifyRecharge(changed));
    EXPECT_EQ(orders(), QStringLiteral("A=0 C=1 D=0"));
}

// The trigger refuses only the caption boom. This change both renames A and takes it out of the
// references.
TEST_F(RechargesTable, AWriteThatFailsAfterTheCloseUpLeavesTheOrderWhole) {
    const qint32 a = add(QStringLiteral("A"), 60, 20, true, 1);
    add(QStringLiteral("B"), 30, 12, true, 2);
    add(QStringLiteral("C"), 15, 7, true, 3);
    dbMain.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF caption ON recharges "
                               "WHEN NEW.caption = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    RechargeRow changed = *modFunctionsDB::funDBSeekRecharge(a);
    changed.caption = QStringLiteral("boom");
    changed.typePostpaidSs = false;
    // The renumbering is undone along with the refused rename. No transaction is left open
    // afterwards.
    EXPECT_THROW(modFunctionsDB::funDBModifyRecharge(changed), AppError);
    EXPECT_EQ(orders(), QStringLiteral("A=1 B=2 C=3"));
    EXPECT_FALSE(dbMain.inTransaction());

    // This trigger refuses every deletion, so deleting A throws and the numbering stays 1, 2, 3.
    dbMain.exec(QStringLiteral("CREATE TEMP TRIGGER keep BEFORE DELETE ON recharges BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    EXPECT_THROW(modFunctionsDB::funDBDeleteRecharge(a), AppError);
    EXPECT_EQ(orders(), QStringLiteral("A=1 B=2 C=3"));
}

TEST_F(RechargesTable, TicksUnticksAndMovesKeepTheReferencesNumberedWithoutGaps) {
    const qint32 a = add(QStringLiteral("A"), 60, 20, true, 1);
    const qint32 b = add(QStringLiteral("B"), 30, 12, true, 2);
    const qint32 c = add(QStringLiteral("C"), 15, 7, true, 3);
    const qint32 d = add(QStringLiteral("D"), 90, 25, true, 0);
    add(QStringLiteral("E"), 5, 2, false, 0);
    // References come in usage order, others are post-paid rows with order 0, and by-time lists
    // every post-paid row by rising time. E is not post-paid, so it is in none of the three lists.
    EXPECT_EQ(captions(modFunctionsDB::funDBPostpaidReferences()), QStringLiteral("A B C"));
    EXPECT_EQ(captions(modFunctionsDB::funDBPostpaidOthers()), QStringLiteral("D"));
    EXPECT_EQ(captions(modFunctionsDB::funDBPostpaidByTime()), QStringLiteral("C B A D"));

    // Setting order 4 on D returns true. An unknown id returns false and changes nothing.
    EXPECT_TRUE(modFunctionsDB::funDBSetRechargeUsageOrder(d, 4));
    EXPECT_FALSE(modFunctionsDB::funDBSetRechargeUsageOrder(9999, 5));
    EXPECT_EQ(orders(), QStringLiteral("A=1 B=2 C=3 D=4 E=0"));
    // B drops to 0, and C and D close up to 2 and 3.
    modFunctionsDB::subDBUntickReference(b);
    EXPECT_EQ(orders(), QStringLiteral("A=1 B=0 C=2 D=3 E=0"));
    // D is placed before C: the two swap numbers, giving D=2 and C=3.
    modFunctionsDB::subDBMoveReference(d, c, -1);
    EXPECT_EQ(orders(), QStringLiteral("A=1 B=0 C=3 D=2 E=0"));
    // A is placed after D, giving D=1, A=2, C=3.
    modFunctionsDB::subDBMoveReference(a, d, 1);
    EXPECT_EQ(captions(modFunctionsDB::funDBPostpaidReferences()), QStringLiteral("D A C"));
    // An unknown id is passed over and the order stays the same.
    modFunctionsDB::subDBUntickReference(9999);
    EXPECT_EQ(orders(), QStringLiteral("A=2 B=0 C=3 D=1 E=0"));
}

TEST_F(RechargesTable, EveryCallFailsWhileTheDatabaseIsClosed) {
    // Once the database is closed, reading, adding and unticking each throw AppError. The read is
    // logged under its source.
    db.close();
    EXPECT_THROW(modFunctionsDB::funDBRecharges(1), AppError);
    EXPECT_THROW(modFunctionsDB::funDBAddRecharge(RechargeRow{}), AppError);
    EXPECT_THROW(modFunctionsDB::subDBUntickReference(1), AppError);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctionsDB.funDBRechargesError")));
}
