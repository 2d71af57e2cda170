#include "platform/peer_gone.h"

#include <poll.h>

namespace platform {

bool peerHasGone(qintptr descriptor) {
    if (descriptor < 0) return false;
    pollfd p{static_cast<int>(descriptor), POLLRDHUP, 0};
    if (::poll(&p, 1, 0) != 1) return false;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace platform
