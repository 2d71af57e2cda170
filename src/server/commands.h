#pragma once
// Small operator commands to workstations: forced connection, shutdown of
// one, all or the unused workstations, disable, and the test whether a tile
// is selected.

#include <QString>

class clsWorkstation;

namespace modFunctions {
// Works on the selected workstation.
void subToggleForceConnected();
void subWorkstationShutdown(clsWorkstation& workstation, qint16 mode);  // 0 log off, 2 restart, 8 power off
void subWorkstationShutdownAll(qint16 mode);
void subWorkstationShutdownUnused(qint16 mode);
// Never fails: its caller is the link's own failure path.
void subWorkstationDisable(clsWorkstation& workstation, qint32 reason, const QString& info);
bool funAnyActiveWorkstation();
}  // namespace modFunctions
