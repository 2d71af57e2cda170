#pragma once
// Stored form of operator passwords: a salted PBKDF2-HMAC-SHA256 hash in one
// self-describing text, "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
// The password is hashed as UTF-8 with a random 16-byte salt per hash.
//
// Databases written by earlier versions hold the reversible scramble of the
// password instead; verify() still accepts that form, and the opening of the
// database replaces it by a hash (modFunctionsDB::subDBHashLegacyPasswords).

#include <QString>

namespace passwordhash {

inline constexpr int kDefaultIterations = 600000;

// A new hash of the password with a fresh salt.
QString hash(const QString& plain);
// True when the typed password is the one the stored text was made from. The
// comparison takes the same time wherever the texts differ. A malformed hash
// never matches.
bool verify(const QString& stored, const QString& typed);
// True when the stored text is a hash of this scheme (not the old scramble).
bool isHash(const QString& stored);

// The work factor of new hashes; tests lower it to stay quick. Hashes carry
// their own count, so existing ones verify whatever the current value is.
void setIterations(int iterations);
int iterations();

}  // namespace passwordhash
