/*
 * Tests the text helpers from the shared helpers header: splitting a string into parts with its
 * count, joining parts with a delimiter, and cutting text after a given number of line breaks.
 * Each case is checked on its own, with the input text attached to any failure.
 */
#include "core/helpers.h"

#include <gtest/gtest.h>

using namespace modGlobalFunctions;

// In "1*2**" the text holds the parts "1", "2", "" and "" and only the last is dropped. In "##"
// three empty parts become two. An empty text or an empty delimiter gives no parts, and "aXbxc"
// shows the delimiter is matched by case.
TEST(TextHelpers, SplitKeepsInnerEmptyPartsAndDropsOneTrailingPart) {
    struct Case { const char* text; const char* delimiter; QStringList parts; };
    const Case cases[] = {
        {"a##b#", "#", {"a", "", "b"}}, {"#a", "#", {"", "a"}}, {"a#", "#", {"a"}}, {"", "#", {}},
        {"abc", "", {}}, {"abc", "#", {"abc"}}, {"1*2**", "*", {"1", "2", ""}}, {"aXbxc", "X", {"a", "bxc"}},
        {"a--b--", "--", {"a", "b"}}, {"##", "#", {"", ""}},
    };
    for (const Case& c : cases) {
        const QStringList parts = funSplitString(QString::fromUtf8(c.text), QString::fromUtf8(c.delimiter));
        EXPECT_EQ(parts, c.parts) << c.text;
        // funArrayCount must agree with the list's own size in every case, including the empty
        // ones.
        EXPECT_EQ(funArrayCount(parts), c.parts.size());
    }
}

TEST(TextHelpers, JoinNeedsADelimiter) {
    EXPECT_EQ(funJoinArray({"a", "", "b"}, QStringLiteral("#")), QStringLiteral("a##b"));
    // An empty delimiter gives an empty result even when there are parts to join.
    EXPECT_EQ(funJoinArray({"a", "b"}, QString()), QString());
    EXPECT_EQ(funJoinArray({}, QStringLiteral("#")), QString());
}

TEST(TextHelpers, TruncateLinesCutsBeforeTheCountedBreak) {
    struct Case { const char* text; int count; const char* result; };
    // "one\r\ntwo\r\nthree" with count 2 keeps the text before the second break and adds " ...". A
    // count of 0 cuts like 1, LF alone counts as a break, and a leading break leaves only " ...".
    const Case cases[] = {
        {"one\r\ntwo\r\nthree", 2, "one\r\ntwo ..."}, {"single", 2, "single"}, {"one\r\ntwo", 2, "one\r\ntwo"},
        {"one\r\ntwo\r\n", 2, "one\r\ntwo ..."}, {"one\r\ntwo", 0, "one ..."}, {"one\r\ntwo", 1, "one ..."},
        {"one\ntwo\nthree", 2, "one\ntwo ..."}, {"\r\nx", 1, " ..."}, {"", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modFunctions::funTruncateLines(QString::fromUtf8(c.text), c.count), QString::fromUtf8(c.result)) << c.text;
}
