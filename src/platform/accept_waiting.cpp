/*
 * Accepts one waiting connection with accept4, so the descriptor is non-blocking and close-on-exec
 * from the start and the peer address is the one reported at that moment.
 */
#include "platform/accept_waiting.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

std::optional<WaitingConnection> acceptWaiting(qintptr listener, bool* refused) {
    if (refused) *refused = false;
    // A negative listener yields none without a system call.
    if (listener < 0) return std::nullopt;
    for (;;) {
        sockaddr_storage from{};
        socklen_t size = sizeof from;
        const int fd = ::accept4(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&from), &size,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) return WaitingConnection{fd, QHostAddress(reinterpret_cast<const sockaddr*>(&from))};
        // A connection that went away in the queue is skipped.
        if (errno == ECONNABORTED || errno == EPROTO || errno == EINTR) continue;
        // Only EAGAIN or EWOULDBLOCK mean nothing waits; any other error sets refused.
        if (refused) *refused = errno != EAGAIN && errno != EWOULDBLOCK;
        return std::nullopt;
    }
}

void closeConnection(qintptr descriptor) {
    if (descriptor >= 0) ::close(static_cast<int>(descriptor));
}

}  // namespace platform
