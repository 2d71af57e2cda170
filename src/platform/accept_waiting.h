#pragma once
// Taking the connections that wait on a listening TCP socket, each with the
// address it came from as the system gives it at the accept. A socket made
// from the connection afterwards asks the system again, and a peer that
// reset its connection before it was taken then has no address any more.

#include <QHostAddress>
#include <QtGlobal>
#include <optional>

namespace platform {
struct WaitingConnection {
    qintptr descriptor = -1;  // connected, non-blocking, closed on exec
    QHostAddress peer;
};
// The next connection waiting on `listener`; none when none waits, or when
// the system will not hand one over now (out of descriptors or memory: then
// `refused` is set).
std::optional<WaitingConnection> acceptWaiting(qintptr listener, bool* refused = nullptr);
// Closes a connection taken with acceptWaiting and never handed to a socket.
void closeConnection(qintptr descriptor);
}  // namespace platform
