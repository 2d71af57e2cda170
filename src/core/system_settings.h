#pragma once
// The system and user settings as bindings (their order of loading), and the
// pieces of their loading that stand on their own.

#include "core/ip_helper.h"
#include "core/setting_binding.h"

#include <QVector>

namespace settingstore {
std::vector<Binding> systemBindings(const QString& appKey);
std::vector<Binding> userBindings();

// Generates the database password of this installation (24 characters from
// the system's secure random source), stores it scrambled in "DB" "Password"
// at once and returns it plain.
QString storeNewDatabasePassword(const QString& appKey);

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
