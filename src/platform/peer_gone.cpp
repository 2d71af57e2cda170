/*
 * Looks at socket descriptors with poll and a zero timeout, so neither check ever waits.
 */
#include "platform/peer_gone.h"

#include <poll.h>
#include <vector>

namespace platform {

QSet<qintptr> peersGone(const QList<qintptr>& descriptors) {
    std::vector<pollfd> fds;
    fds.reserve(descriptors.size());
    for (const qintptr d : descriptors)
        if (d >= 0) fds.push_back(pollfd{static_cast<int>(d), POLLRDHUP, 0});
    QSet<qintptr> gone;
    // A poll error, or no descriptor ready, gives an empty set.
    if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return gone;
    for (const pollfd& p : fds)
        if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) gone.insert(p.fd);
    return gone;
}

bool inputWaiting(qintptr descriptor) {
    if (descriptor < 0) return false;
    pollfd p{static_cast<int>(descriptor), POLLIN, 0};
    // A hang-up or error counts as input, since a read then returns at once with the end or the
    // error.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

}  // namespace platform
