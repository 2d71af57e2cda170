#include "core/workstation.h"

KeyedCollection<clsWorkstation> colWorkstations;
KeyedCollection<clsMacAddress> colKnownWorkstations;
