#include "server/lockdown.h"

namespace modFunctions {
void subWorkstationLockdown(clsWorkstation&) {}
}
