#include "core/codepage.h"
#include "core/resources.h"
#include "core/scrambler.h"

#include <gtest/gtest.h>

using modGlobalFunctions::funDoOldXOR;
using modGlobalFunctions::funDoXOR;

namespace {
// The registry name's code sum is 1145: K0 = 572 & 0xFF = 0x3C (old scheme
// 1145 & 0xFF = 0x79), K1 = 4, K2 = 0.
const QString kKey = QStringLiteral("RorizArurSv");
QString bytes(std::initializer_list<int> codes) {
    QString s;
    for (int c : codes) s += QChar(c);
    return s;
}
}  // namespace

TEST(Scrambler, BothSchemesFollowTheThreeByteCycle) {
    ASSERT_EQ(resources::registryName(), kKey);
    EXPECT_EQ(funDoXOR(QStringLiteral("abcdefg"), kKey), bytes({0x61 ^ 0x3C, 0x62 ^ 4, 0x63, 0x64 ^ 0x3C, 0x65 ^ 4, 0x66, 0x67 ^ 0x3C}));
    EXPECT_EQ(funDoOldXOR(QStringLiteral("abcdefg"), kKey), bytes({0x61 ^ 0x79, 0x62 ^ 4, 0x63, 0x64 ^ 0x79, 0x65 ^ 4, 0x66, 0x67 ^ 0x79}));
    // A character equal to its key byte becomes code 0; the length stays.
    EXPECT_EQ(funDoXOR(bytes({0x3C, 4}), kKey), bytes({0, 0}));
    // Thai letter ko kai is 0xA1 in the code page.
    EXPECT_EQ(scrambler::scramblePassword(QStringLiteral("ก"), kKey), bytes({0xA1 ^ 0x3C}));
}

TEST(Scrambler, ThirdKeyByteIsZeroForShortKeysOnly) {
    const QString text = QStringLiteral("secret");
    const QString scrambled = funDoXOR(text, kKey);
    EXPECT_EQ(scrambled[2], text[2]);
    EXPECT_EQ(scrambled[5], text[5]);
    // 600 x "z" sums to 73200: K2 = 1.
    const QString longKey(600, u'z');
    EXPECT_EQ(funDoXOR(text, longKey)[2], QChar(text[2].unicode() ^ 1));
}

TEST(Scrambler, ApplyingTwiceRestoresEveryByteTextAndPlainPasswords) {
    QString allBytes;
    for (int c = 0; c < 256; ++c) allBytes += QChar(c);
    EXPECT_EQ(funDoXOR(funDoXOR(allBytes, kKey), kKey), allBytes);
    EXPECT_EQ(funDoOldXOR(funDoOldXOR(allBytes, kKey), kKey), allBytes);

    for (const QString& plain : {QStringLiteral("รหัสผ่าน1"), QStringLiteral("Pa$$w0rd"), QStringLiteral("ผู้จัดการ ร้าน")}) {
        const QString stored = scrambler::scramblePassword(plain, kKey);
        EXPECT_EQ(stored.size(), plain.size());
        for (QChar c : stored) EXPECT_LE(c.unicode(), 0xFF);
        EXPECT_EQ(scrambler::unscramblePassword(stored, kKey), plain);
    }
    // A password of an earlier version converts to the current scheme.
    const QString oldStored = funDoOldXOR(scrambler::toByteText(QStringLiteral("รหัส")), kKey);
    EXPECT_EQ(scrambler::unscramblePassword(funDoXOR(funDoOldXOR(oldStored, kKey), kKey), kKey), QStringLiteral("รหัส"));
}

TEST(Scrambler, EmptyTextOrKeyGivesEmptyAndUnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(funDoXOR(QString(), kKey), QString());
    EXPECT_EQ(funDoXOR(QStringLiteral("x"), QString()), QString());
    EXPECT_EQ(scrambler::unscramblePassword(scrambler::scramblePassword(QString(), kKey), kKey), QString());
    EXPECT_EQ(codepage::toUnicode(codepage::fromUnicode(QStringLiteral("a密ก"))), QStringLiteral("a?ก"));
}
