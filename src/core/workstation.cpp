/*
 * Defines the global workstation collections and numbers connections from 1 upward.
 */
#include "core/workstation.h"

KeyedCollection<clsWorkstation> colWorkstations;
KeyedCollection<clsMacAddress> colKnownWorkstations;

quint64 newConnectionNumber() {
    static quint64 last = 0;
    return ++last;
}
