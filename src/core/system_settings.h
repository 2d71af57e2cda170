#pragma once
// The system and user settings as bindings (their order of loading), and the
// pieces of their loading that stand on their own.

#include "core/ip_helper.h"
#include "core/setting_binding.h"

#include <QVector>
#include <optional>

namespace settingstore {
std::vector<Binding> systemBindings(const QString& appKey);
std::vector<Binding> userBindings();

// Generates the database password of this installation (24 characters from
// the system's secure random source), stores it scrambled in "DB" "Password"
// at once and returns it plain.
QString storeNewDatabasePassword(const QString& appKey);

// When machine.reg was found damaged in this run: an empty line and the
// sentence (text 11042) that says where it is kept; else empty. The boxes
// that say machine.reg may be damaged end with it.
QString damagedMachineHiveNote(const QString& appKey);

// When a save found a settings file damaged and could not keep it (so did
// not write over it): text 11045, naming the file, the copy that could not
// be made and why, and what to do; machine.reg first. Else empty.
QString unkeptDamagedHiveText(const QString& appKey);

// The database's former key while a change of its password is under way:
// kept scrambled like the key in "DB" "Previous Password" from before the
// new key is stored until the file is keyed with it, so that a start after
// a crash in between finds the key the file still has. Present only during
// such a change; an empty value is a plain file's. The writes throw
// AppError when the hive cannot be written.
std::optional<QString> previousDatabasePassword(const QString& appKey);
void storePreviousDatabasePassword(const QString& appKey, const QString& password);
void forgetPreviousDatabasePassword(const QString& appKey);

// The MAC address of the first Ethernet adapter whose first IP address is
// set and not 0.0.0.0; empty when there is none.
QString serverMacDefault(const QVector<IPAdapterInfo>& adapters);

// The language code of the message-file copies ("en", "fr", ...) for an
// interface language, empty when it is none of the known ones.
QString fileLanguageCode(const QString& interfaceLanguage);

// Puts missing message files and the card template in place from their
// copies for the language code; failures are ignored.
void copyMissingLanguageFiles(const QString& dataFolder, const QString& code);

// The computer name: lower case, at most 15 characters.
QString computerName();
}  // namespace settingstore
