/*
 * Binds a Qt UDP socket to one adapter. A native socket is made, tied to the adapter's device,
 * bound to the any-address on the port, and its descriptor is handed to QUdpSocket as already
 * bound. Where the address belongs to no local adapter, or the device option is refused,
 * QUdpSocket's own bind on the address is used instead. A failure comes back either from errno,
 * mapped to Qt's error codes, or from the socket's own error.
 */
#include "platform/udp_adapter_bind.h"

#include <QNetworkInterface>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// Errors without a matching Qt code become UnknownSocketError; the strerror text still tells what
// happened.
QAbstractSocket::SocketError fromErrno(int error) {
    switch (error) {
    case EADDRINUSE: return QAbstractSocket::AddressInUseError;
    case EACCES:
    case EPERM: return QAbstractSocket::SocketAccessError;
    case EADDRNOTAVAIL: return QAbstractSocket::SocketAddressNotAvailableError;
    case ENOBUFS:
    case ENOMEM:
    case EMFILE:
    case ENFILE: return QAbstractSocket::SocketResourceError;
    default: return QAbstractSocket::UnknownSocketError;
    }
}

SocketFailure failure(int error) { return {fromErrno(error), QString::fromLocal8Bit(std::strerror(error))}; }

std::optional<SocketFailure> plainBind(QUdpSocket& socket, const QHostAddress& address, quint16 port) {
    if (socket.bind(address, port)) return std::nullopt;
    return SocketFailure{socket.error(), socket.errorString()};
}

}  // namespace

QString adapterNameOf(const QHostAddress& address) {
    for (const QNetworkInterface& adapter : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : adapter.addressEntries())
            if (entry.ip().isEqual(address, QHostAddress::ConvertV4MappedToIPv4)) return adapter.name();
    return {};
}

std::optional<SocketFailure> bindUdpToAdapter(QUdpSocket& socket, const QHostAddress& adapterAddress, quint16 port) {
    const QByteArray device = adapterNameOf(adapterAddress).toLocal8Bit();
    // The any-address bound below is of the same family as the adapter's address.
    const bool v6 = adapterAddress.protocol() == QAbstractSocket::IPv6Protocol;
    if (device.isEmpty()) return plainBind(socket, adapterAddress, port);

    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return failure(errno);
    if (::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device.constData(), static_cast<socklen_t>(device.size())) != 0) {
        // Kernels before 5.7 allow it only with CAP_NET_RAW: then only
        // requests sent to the adapter's own address are answered.
        ::close(fd);
        return plainBind(socket, adapterAddress, port);
    }
    int bound = -1;
    if (v6) {
        const int only = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_any;
        any.sin6_port = htons(port);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
    } else {
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        any.sin_port = htons(port);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
    }
    if (bound != 0) {
        // errno is saved first because close() may overwrite it.
        const int error = errno;
        ::close(fd);
        return failure(error);
    }
    // When QUdpSocket refuses the descriptor, its error is copied before the descriptor is closed
    // here.
    if (!socket.setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
        const SocketFailure f{socket.error(), socket.errorString()};
        ::close(fd);
        return f;
    }
    return std::nullopt;
}

}  // namespace platform
