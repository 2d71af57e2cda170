#pragma once
// The café's money settings in the machine hive, read and written as the
// text the hive is (a registry export: "[Section]", then one
// "\"name\"=dword:XXXXXXXX" or "\"name\"=\"text\"" a line), by the rig's own
// hand: the keep-credit constants of cards and members ("Constants",
// "srvCrdKeepCredit" and "srvCliKeepCredit", numbers) and the time ratios
// ("Time ratios", "Off peak ratio" and "Disconnected/connected", decimal
// texts). The program reads them as its start-up does and saves them as the
// options dialog does; the rig sees what it stored, apart, so that a slip in
// the program's reading or saving of one of them shows.

#include <QString>
#include <optional>

namespace fuzzlink {

struct CafeValues {
    bool cardKeeps = true, memberKeeps = true;
    qint16 offPeak = 100, disconnected = 100;
    bool operator==(const CafeValues&) const = default;
};

// Sets the four values in the hive file, leaving every other line as it is
// (a section or value it lacks is added).
bool writeCafeValues(const QString& hivePath, const CafeValues& values);
// Takes the four values out of the hive file (so that what holds them next
// was written by whoever wrote it next).
bool eraseCafeValues(const QString& hivePath);

// The four values as the hive file holds them; a value missing, or not of
// its type, is none.
struct StoredCafeValues {
    std::optional<qint32> cardKeeps, memberKeeps;
    std::optional<qint32> offPeak, disconnected;
};
StoredCafeValues readCafeValues(const QString& hivePath);

// What differs between the values meant and those stored, one text each.
QStringList cafeValuesDiffer(const CafeValues& meant, const StoredCafeValues& stored);

}  // namespace fuzzlink
