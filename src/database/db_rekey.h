#pragma once
// A new password for the open database. The password is the database file's
// encryption key, so a new one is put into the file itself: a copy of the
// database keyed with the new password is made and checked beside it, and
// only then replaces it. Until install() the database is untouched; a copy
// that is not installed is removed.
//
// The settings never lose the key the file has: the former key is noted
// ("DB" "Previous Password") before the new one is stored and forgotten once
// the file has the new one. subSettleRekey, at the start, finishes or undoes
// a change that a crash or a power cut stopped half way.

#include <QString>
#include <functional>

namespace modFunctionsDB {

// The steps of a change of key, in their order: the copy is made and the
// former key noted in the settings; the settings with the new key are
// written; the copy has taken the database's place; the former key is
// forgotten. A crash may stop the program between any two of them.
enum class RekeyStep { CopyMade, SettingsWritten, CopyInPlace, Done };
// Called as each step is reached (tests stop or look there); does nothing
// unless set.
extern std::function<void(RekeyStep)> rekeyStepReached;

class RekeyedDatabase {
public:
    // Makes the copy of the open database (strDBPath, keyed with
    // strDBPassword) keyed with newKey (empty: a plain file), checks it (it
    // opens with the new key, is sound and holds as many rows in every
    // table), puts it on the disk and notes the former key in the settings.
    // Throws AppError when any of it fails.
    explicit RekeyedDatabase(const QString& newKey);
    // A copy not installed is removed; the former key is forgotten once the
    // settings hold it as the key again.
    ~RekeyedDatabase();
    RekeyedDatabase(const RekeyedDatabase&) = delete;
    RekeyedDatabase& operator=(const RekeyedDatabase&) = delete;

    // Called once the settings with the new key are written: closes the
    // run's connection, puts the copy in the database's place in one step,
    // opens it again with the new key and forgets the former key. Throws
    // when that fails; a failure before the file was replaced reopens the
    // database with the former key (replaced() false).
    void install();
    bool replaced() const { return replaced_; }

    static QString copyPath();  // strDBPath + ".tmp_rekey"

private:
    QString oldKey_, newKey_;
    bool replaced_ = false;
};

// At the start, before the opening. With a former key noted, the file at
// strDBPath is on the stored key (the change was done: the note is
// forgotten), or on the former one: then a sound copy on the stored key
// takes its place (the change is finished), or, without one, the stored key
// becomes the former one again (the change is undone, strDBPassword too).
// When neither key opens the file nothing is changed. A copy left beside
// the database is removed. Throws AppError when a step fails.
void subSettleRekey();

}  // namespace modFunctionsDB
