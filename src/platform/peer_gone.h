#pragma once
// Whether the other end of a connected TCP socket has gone, as the system
// knows it before the program has read up to it.

#include <QList>
#include <QSet>
#include <QtGlobal>

namespace platform {
// Of the sockets given, those whose peer closed (FIN) or reset (RST) the
// connection, or whose connection failed; data the peer sent before may
// still wait to be read. One look at all of them, without waiting.
QSet<qintptr> peersGone(const QList<qintptr>& descriptors);
}  // namespace platform
