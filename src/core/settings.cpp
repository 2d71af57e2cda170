/*
 * The four settings routines and funInitSettings do nothing; funSettingsUpgradeSteps returns
 * version plus one and leaves version unchanged.
 */
#include "core/settings.h"

#include "core/app_error.h"

namespace modFunctions {
void subGetSystemSettings() {}
void subSetSystemSettings() {}
void subGetUserSettings() {}
void subSetUserSettings() {}
qint32 funSettingsUpgradeSteps(qint32& version) { return version + 1; }
}  // namespace modFunctions

namespace modGlobalFunctions {
void funInitSettings(qint32) {}
}
