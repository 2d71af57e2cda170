#pragma once
// Whether the other end of a connected TCP socket has gone, as the system
// knows it before the program has read up to it.

#include <QtGlobal>

namespace platform {
// The peer closed (FIN) or reset (RST) the connection of `descriptor`, or
// the connection failed; data it sent before may still wait to be read.
// False for an invalid descriptor.
bool peerHasGone(qintptr descriptor);
}  // namespace platform
