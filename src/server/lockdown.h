#pragma once
// Lock-down of the Windows user rights of a workstation through its remote
// registry, and its release: policy values written into the hive of the user
// logged on at the workstation, found under HKEY_USERS by "Logon User Name".

class clsWorkstation;

namespace modFunctions {
// Writes the choices of "Workstations\Locks" when the workstation allows it
// and "Modify Lockdown" is on. Unreachable registries are reported (unless
// "Warn on no access" is 1), never raised; other failures raise 4646.
void subWorkstationLockdown(clsWorkstation& workstation);
// Writes every policy value in its unlocked state, confirms it and marks the
// workstation's UserRightsUnlocked so that its next session close locks again.
void subWorkstationRelease(clsWorkstation& workstation);
}  // namespace modFunctions

namespace lockdown {
// Forgets the warnings shown once per run (a new run of the program, in tests).
void resetRunWarnings();
}  // namespace lockdown
