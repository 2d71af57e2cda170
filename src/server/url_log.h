#pragma once
// The visited-page report of a workstation: kept on its record, stored in the
// URL log while "Log URLs" is on.

#include <QStringList>

class clsWorkstation;

namespace modFunctions {
// fields: window handle, page title, address. Never raises. A report that
// cannot be read (a field missing, a handle that is no 32-bit number, no
// address) is refused with a log line naming its workstation; one from a
// workstation that has not named itself is kept on its record only, with a
// log line. A failure of the URL log itself switches URL logging off for
// the rest of the run and tells the operator once.
// The record keeps the start of the page's title and address, what the
// console shows (kKeptPageChars characters, then "…"): a report of a
// megabyte was once held whole on the record of a connection that never
// named itself.
void subProcessURL(clsWorkstation& workstation, const QStringList& fields);
inline constexpr qsizetype kKeptPageChars = 2048;
}
