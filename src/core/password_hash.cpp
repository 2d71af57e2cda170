/*
 * Makes and checks the stored password texts. hash draws a random salt, derives at the current
 * iteration count and joins scheme, count, salt and hash with '$'. verify either compares the old
 * scramble, or splits the four parts, bounds the count, decodes salt and hash and derives again.
 * Both kinds of comparison go through sameBytes, whose time does not depend on where the bytes
 * differ. The iteration count is one process-wide value, read at each new hash.
 */
#include "core/password_hash.h"

#include "core/app_error.h"
#include "core/resources.h"
#include "core/scrambler.h"

#include <QByteArray>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace passwordhash {
namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored count beyond this is taken as damage, not as a reason to spin for minutes.
constexpr int kMaxIterations = 10000000;

// A function-local static, so the default is in place on first use whatever the order in which
// files are initialised.
int& currentIterations() {
    static int value = kDefaultIterations;
    return value;
}

QByteArray derive(const QString& plain, const QByteArray& salt, int rounds) {
    const QByteArray password = plain.toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()), rounds,
                          EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw AppError(5, QStringLiteral("The password hash could not be computed"), QStringLiteral("passwordhash"));
    return out;
}

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    // The sizes are compared first because CRYPTO_memcmp reads that many bytes from both arrays;
    // texts of unequal length never match.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

QByteArray fromBase64(const QString& text) {
    // Any invalid Base64 character gives an empty array, which verify then rejects as an empty
    // salt or as a hash of the wrong length.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}
}  // namespace

QString hash(const QString& plain) {
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw AppError(5, QStringLiteral("No random salt for the password hash"), QStringLiteral("passwordhash"));
    const int rounds = currentIterations();
    return QStringList{kScheme, QString::number(rounds), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derive(plain, salt, rounds).toBase64())}
        .join(u'$');
}

bool isHash(const QString& stored) { return stored.startsWith(kScheme + u'$'); }

bool verify(const QString& stored, const QString& typed) {
    if (!isHash(stored)) {
        // The old form: the scramble of the password keyed with the registry
        // name, compared as the old program made it.
        const QString key = resources::registryName();
        return sameBytes(scrambler::scramblePassword(typed, key).toUtf8(), stored.toUtf8());
    }
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4) return false;
    bool numeric = false;
    const int rounds = parts[1].toInt(&numeric);
    // A count that is not numeric, below 1 or above kMaxIterations fails before any hashing work
    // is done.
    if (!numeric || rounds < 1 || rounds > kMaxIterations) return false;
    const QByteArray salt = fromBase64(parts[2]);
    const QByteArray expected = fromBase64(parts[3]);
    if (salt.isEmpty() || expected.size() != kHashBytes) return false;
    return sameBytes(derive(typed, salt, rounds), expected);
}

// A count of zero or less restores the default of 600000.
void setIterations(int iterations) { currentIterations() = iterations < 1 ? kDefaultIterations : iterations; }
int iterations() { return currentIterations(); }

}  // namespace passwordhash
