#pragma once
// Lock-down of the Windows user rights of a workstation through its remote
// registry, and its release.

class clsWorkstation;

namespace modFunctions {
void subWorkstationLockdown(clsWorkstation& workstation);
}
