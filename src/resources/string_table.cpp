/*
 * Gathers every subsystem's {number, text} lines into one array, in the order of the includes. The
 * entry count comes from the array's size, so adding lines to an .inc file needs no other change.
 */
#include "resources/string_table.h"

namespace {
const StringEntry kStrings[] = {
#include "resources/strings/core.inc"
#include "resources/strings/languages.inc"
#include "resources/strings/messages.inc"
#include "resources/strings/database.inc"
#include "resources/strings/server.inc"
#include "resources/strings/server_wol.inc"
#include "resources/strings/operators.inc"
#include "resources/strings/shell.inc"
#include "resources/strings/console.inc"
#include "resources/strings/catalogue.inc"
#include "resources/strings/dialogs.inc"
#include "resources/strings/journals.inc"
#include "resources/strings/options.inc"
#include "resources/strings/setup.inc"
};
}  // namespace

namespace resources {
const StringEntry* stringTable() { return kStrings; }
int stringTableSize() { return static_cast<int>(sizeof(kStrings) / sizeof(kStrings[0])); }
}  // namespace resources
