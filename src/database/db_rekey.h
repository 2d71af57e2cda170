#pragma once
// A new password for the open database. The password is the database file's
// encryption key, so a new one is put into the file itself: a copy of the
// database keyed with the new password is made and checked beside it, and
// only then replaces it. Until install() the database is untouched; a copy
// that is not installed is removed.

#include <QString>

namespace modFunctionsDB {

class RekeyedDatabase {
public:
    // Makes the copy of the open database (strDBPath, keyed with
    // strDBPassword) keyed with newKey (empty: a plain file) and checks it:
    // it opens with the new key, is sound and holds as many rows in every
    // table. Throws AppError when any of it fails.
    explicit RekeyedDatabase(const QString& newKey);
    ~RekeyedDatabase();
    RekeyedDatabase(const RekeyedDatabase&) = delete;
    RekeyedDatabase& operator=(const RekeyedDatabase&) = delete;

    // Closes the run's connection, puts the copy in the database's place in
    // one step and opens it again with the new key. Throws when that fails;
    // a failure before the file was replaced reopens the database with the
    // former key (replaced() false).
    void install();
    bool replaced() const { return replaced_; }

    static QString copyPath();  // strDBPath + ".tmp_rekey"

private:
    QString oldKey_, newKey_;
    bool replaced_ = false;
};

}  // namespace modFunctionsDB
