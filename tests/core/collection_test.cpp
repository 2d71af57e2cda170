/*
 * Tests the keyed collection, whose keys ignore case and whose positions start at 1; its release
 * of every entry at once; and the status-bar notices kept in such a collection by key. Records are
 * held by shared pointer, so a lookup by key and a lookup by position reach the same object. A bad
 * position is reported as an AppError.
 */
#include "core/collection.h"
#include "core/helpers.h"
#include "core/resources.h"
#include "core/statusbar.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {
struct Rec { int v = 0; };
std::shared_ptr<Rec> rec(int v) { return std::make_shared<Rec>(Rec{v}); }
// Lists the keys in position order as they were stored, so each key keeps the case it was added
// with.
QString keys(const KeyedCollection<Rec>& c) {
    QStringList k;
    for (int i = 1; i <= c.count(); ++i) k << c.keyAt(i);
    return k.join(u',');
}
}  // namespace

TEST(KeyedCollection, KeysIgnoreCaseAndPositionsFollowInsertionsAndRemovals) {
    KeyedCollection<Rec> c;
    EXPECT_TRUE(c.add(QStringLiteral("a"), rec(1)));
    EXPECT_TRUE(c.add(QStringLiteral("B"), rec(2)));
    EXPECT_TRUE(c.add(QStringLiteral("c"), rec(3)));
    EXPECT_FALSE(c.add(QStringLiteral("b"), rec(9)));  // present already, nothing changes
    EXPECT_EQ(c.item(QStringLiteral("b"))->v, 2);

    // Removing the first key shifts the rest down, so c moves from position 3 to position 2.
    EXPECT_TRUE(c.remove(QStringLiteral("A")));
    EXPECT_EQ(c.indexOf(QStringLiteral("c")), 2);
    // Inserting before position 1 puts z first, giving z,B,c; d is then appended as the fourth
    // key.
    EXPECT_TRUE(c.insertBefore(1, QStringLiteral("z"), rec(26)));
    EXPECT_TRUE(c.add(QStringLiteral("d"), rec(4)));
    EXPECT_EQ(keys(c), QStringLiteral("z,B,c,d"));
    EXPECT_EQ(c.indexOf(QStringLiteral("D")), 4);
    EXPECT_EQ(c.indexOf(c.at(3).get()), 3);
    EXPECT_FALSE(c.remove(QStringLiteral("a")));
    EXPECT_TRUE(modGlobalFunctions::funCollectionHasKey(c, QStringLiteral("Z")));
    EXPECT_FALSE(modGlobalFunctions::funCollectionHasKey(c, QStringLiteral("a")));

    // A shared record is the live one, not a copy.
    c.item(QStringLiteral("c"))->v = 33;
    EXPECT_EQ(c.at(3)->v, 33);

    // Position 5 is one past the last of four entries, and asking for it raises error number 9;
    // removeAt(0) raises for the position below the first.
    try {
        c.at(5);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number, 9);
    }
    EXPECT_THROW(c.removeAt(0), AppError);

    // Emptied from the end, the keys left are still found and the removed are not.
    c.removeAt(4);
    EXPECT_FALSE(c.contains(QStringLiteral("d")));
    EXPECT_EQ(c.indexOf(QStringLiteral("C")), 3);
    c.removeAt(3);
    c.removeAt(1);
    EXPECT_EQ(keys(c), QStringLiteral("B"));
    EXPECT_EQ(c.indexOf(QStringLiteral("b")), 1);
    EXPECT_TRUE(c.add(QStringLiteral("c"), rec(3)));
    EXPECT_EQ(c.indexOf(QStringLiteral("c")), 2);
}

// A refill hands the previous list's entries over to free them a few at a
// time: they come in order, and the emptied collection knows none of their keys.
TEST(KeyedCollection, ReleaseHandsTheEntriesOverInOrderAndForgetsTheirKeys) {
    KeyedCollection<Rec> c;
    c.reserve(3);
    // Each value is the count before the add plus one, so a, B and c hold 1, 2 and 3.
    for (const char* k : {"a", "B", "c"}) c.add(QString::fromLatin1(k), rec(int(c.count()) + 1));
    const auto held = c.at(2);

    const auto entries = c.release();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].key, QStringLiteral("B"));
    EXPECT_EQ(entries[1].item, held);
    EXPECT_TRUE(c.isEmpty());
    EXPECT_FALSE(c.contains(QStringLiteral("b")));
    EXPECT_THROW(c.at(1), AppError);

    // Because the release forgot B, adding b is accepted and lands at position 1.
    EXPECT_TRUE(c.add(QStringLiteral("b"), rec(7)));
    EXPECT_EQ(c.indexOf(QStringLiteral("B")), 1);
    EXPECT_FALSE(c.contains(QStringLiteral("a")));
}

TEST(StatusBarNotices, AddRefusesAPresentKeyAndRemoveIgnoresAnAbsentOne) {
    TempEnv env;
    using namespace modFunctions;
    // The arguments are text, image index and key; a second add under NO_CNX returns false and
    // keeps the first notice's text and image.
    EXPECT_TRUE(funStatusBarMessageAdd(QStringLiteral("no Internet"), 3, QStringLiteral("NO_CNX")));
    EXPECT_TRUE(funStatusBarMessageAdd(QStringLiteral("no users"), 2, QStringLiteral("NO_USERS")));
    EXPECT_FALSE(funStatusBarMessageAdd(QStringLiteral("other text"), 4, QStringLiteral("NO_CNX")));
    ASSERT_EQ(colStatusBarMessages.count(), 2);
    EXPECT_EQ(colStatusBarMessages.at(1)->Text, QStringLiteral("no Internet"));  // the earlier notice stays
    EXPECT_EQ(colStatusBarMessages.at(1)->ImageIndex, 3);

    // Removing NO_CNX twice, and removing a key that was never added, raises nothing, and only
    // NO_USERS is left, at position 1.
    subStatusBarMessageRemove(QStringLiteral("NO_CNX"));
    subStatusBarMessageRemove(QStringLiteral("NO_CNX"));
    subStatusBarMessageRemove(QStringLiteral("NEVER_ADDED"));
    ASSERT_EQ(colStatusBarMessages.count(), 1);
    EXPECT_EQ(colStatusBarMessages.keyAt(1), QStringLiteral("NO_USERS"));

    // A refilled low-stock notice is removed and added again with its new text.
    funStatusBarMessageAdd(QStringLiteral("low 1"), 2, QStringLiteral("SERV_7"));
    subStatusBarMessageRemove(QStringLiteral("SERV_7"));
    EXPECT_TRUE(funStatusBarMessageAdd(QStringLiteral("low 2"), 2, QStringLiteral("SERV_7")));
    EXPECT_EQ(colStatusBarMessages.item(QStringLiteral("SERV_7"))->Text, QStringLiteral("low 2"));
}

TEST(StatusBarNotices, TextsWithInsertsComeFromTheStringTable) {
    TempEnv env;
    // The second argument is inserted into the numbered text: here a workstation name, and a size
    // in megabytes.
    EXPECT_EQ(modFunctions::funLoadResString(10959, QStringLiteral("PC-07")),
              QStringLiteral("The customer on workstation PC-07 has sent you a Chat message"));
    EXPECT_EQ(modFunctions::funLoadResString(10749, QStringLiteral("60")),
              QStringLiteral("ฐานข้อมูลมีขนาดมากกว่า 60MB. ควรลบเก่าออกถ้าเป็นไปได้"));
    EXPECT_FALSE(modFunctions::funLoadResString(10204).contains(QStringLiteral("http")));
}
