/*
 * Defines the two global collections shared by the server's connection code.
 */
#include "server/workstation.h"

// One record per accepted connection, keyed "Key: n" by its socket index; removed when that
// connection closes.
KeyedCollection<clsWorkstation> colWorkstations;
// Keyed by adapter address; a close clears CurrentlyConnected only when no other open connection
// has that adapter.
KeyedCollection<clsMacAddress> colKnownWorkstations;
