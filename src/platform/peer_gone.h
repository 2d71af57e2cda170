#pragma once
// Whether the other end of a connected TCP socket has gone, or has sent what
// the program has not read yet, as the system knows it.

#include <QList>
#include <QSet>
#include <QtGlobal>

namespace platform {
// Of the sockets given, those whose peer closed (FIN) or reset (RST) the
// connection, or whose connection failed; data the peer sent before may
// still wait to be read. One look at all of them, without waiting.
QSet<qintptr> peersGone(const QList<qintptr>& descriptors);
// Whether the system holds input for the socket, or its end, so that a read
// finds something at once. Without waiting.
bool inputWaiting(qintptr descriptor);
}  // namespace platform
