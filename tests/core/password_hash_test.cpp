// The stored form of operator passwords.
#include "core/password_hash.h"
#include "core/resources.h"
#include "core/scrambler.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
// The fixture drops the iteration count to 1000 so each hash is quick, and restores the default
// afterwards so no later test inherits the low count.
struct PasswordHash : ::testing::Test {
    void SetUp() override { passwordhash::setIterations(1000); }
    void TearDown() override { passwordhash::setIterations(passwordhash::kDefaultIterations); }
};
}  // namespace

TEST_F(PasswordHash, IsSelfDescribingSaltedAndMatchesOnlyTheExactPassword) {
    const QString plain = QStringLiteral("Pass ไทย");
    const QString stored = passwordhash::hash(plain);
    const QStringList parts = stored.split(u'$');
    // The stored text holds four fields joined by '$': the scheme name, the iteration count in
    // decimal, a base64 salt of 16 bytes and a base64 derived key of 32 bytes, the size of one
    // SHA-256 output.
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts[1], QStringLiteral("1000"));
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    EXPECT_FALSE(stored.contains(plain));

    EXPECT_TRUE(passwordhash::verify(stored, plain));
    // Each near miss must fail: a changed case, a trailing or leading space, a bare prefix and the
    // empty text.
    for (const char* other : {"pass ไทย", "Pass ไทย ", " Pass ไทย", "Pass", ""})
        EXPECT_FALSE(passwordhash::verify(stored, QString::fromUtf8(other))) << other;

    // A fresh salt every time: the same password never gives the same text.
    EXPECT_NE(passwordhash::hash(plain), stored);
    // An empty password is hashed and verified like any other.
    EXPECT_TRUE(passwordhash::verify(passwordhash::hash(QString()), QString()));
}

TEST_F(PasswordHash, ProductionWorkFactorIsStatedInTheStoredText) {
    // This replaces the fixture's 1000 with the default, so the stored prefix shows the default
    // count.
    passwordhash::setIterations(passwordhash::kDefaultIterations);
    EXPECT_EQ(passwordhash::kDefaultIterations, 600000);
    const QString stored = passwordhash::hash(QStringLiteral("x"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$600000$")));
    // Verification follows the stored count, not the current setting.
    passwordhash::setIterations(1000);
    EXPECT_TRUE(passwordhash::verify(stored, QStringLiteral("x")));
}

TEST_F(PasswordHash, DamagedHashesNeverMatch) {
    const QStringList parts = passwordhash::hash(QStringLiteral("pw")).split(u'$');
    // The damaged forms are a header with nothing after it, a missing key field, a zero count, a
    // count beyond 32 bits, a count that is not a number, a salt that is not base64, a shortened
    // key and a fifth field.
    const QString damaged[] = {
        QStringLiteral("pbkdf2-sha256$"),
        QStringList{parts[0], parts[1], parts[2]}.join(u'$'),
        QStringList{parts[0], QStringLiteral("0"), parts[2], parts[3]}.join(u'$'),
        QStringList{parts[0], QStringLiteral("99999999999"), parts[2], parts[3]}.join(u'$'),
        QStringList{parts[0], QStringLiteral("many"), parts[2], parts[3]}.join(u'$'),
        QStringList{parts[0], parts[1], QStringLiteral("!!"), parts[3]}.join(u'$'),
        QStringList{parts[0], parts[1], parts[2], parts[3].left(10)}.join(u'$'),
        QStringList{parts[0], parts[1], parts[2], parts[3], QStringLiteral("x")}.join(u'$'),
    };
    for (const QString& text : damaged) EXPECT_FALSE(passwordhash::verify(text, QStringLiteral("pw"))) << text.toStdString();
}

TEST_F(PasswordHash, TheReversibleFormOfEarlierVersionsStillMatchesItsPassword) {
    const QString key = resources::registryName();
    const QString old = scrambler::scramblePassword(QStringLiteral("old pw"), key);
    // The scrambled text made with the registry name as key is not taken for a hash, yet it still
    // verifies against its own password with the same case only.
    EXPECT_FALSE(passwordhash::isHash(old));
    EXPECT_TRUE(passwordhash::verify(old, QStringLiteral("old pw")));
    EXPECT_FALSE(passwordhash::verify(old, QStringLiteral("Old pw")));
    // An account stored without a password (a null column reads as "").
    EXPECT_TRUE(passwordhash::verify(QString(), QString()));
    // A null stored value matches only the empty password.
    EXPECT_FALSE(passwordhash::verify(QString(), QStringLiteral("x")));
}
