/*
 * Builds each accepted socket itself, so the peer's address is stored on the socket the moment the
 * connection is made.
 */
#include "server/peer_listener.h"

#include "core/ip_helper.h"

#include <unistd.h>

namespace {
constexpr char kPeerAddress[] = "peerAddress";
}

void PeerListener::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    // If the socket cannot adopt the descriptor, nothing owns it, so the descriptor is closed
    // here.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(static_cast<int>(descriptor));
        return;
    }
    socket->setProperty(kPeerAddress, modIPHelper::plainAddress(socket->peerAddress()).toString());
    addPendingConnection(socket);
}

QString peerAddressOf(const QTcpSocket& socket) {
    const QVariant noted = socket.property(kPeerAddress);
    if (noted.isValid()) return noted.toString();
    // A socket that did not come from this listener has no stored property and falls back to its
    // current peer address.
    return socket.peerAddress().isNull() ? QString() : modIPHelper::plainAddress(socket.peerAddress()).toString();
}
