#pragma once
// The visited-page report of a workstation: kept on its record, stored in the
// URL log while "Log URLs" is on.

#include <QStringList>

class clsWorkstation;

namespace modFunctions {
// fields: window handle, page title, address. Never raises: a failure
// switches URL logging off for the rest of the run and tells the operator.
void subProcessURL(clsWorkstation& workstation, const QStringList& fields);
}
