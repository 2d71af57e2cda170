#pragma once
// A UDP socket that serves one network adapter and still receives the
// datagrams broadcast on that adapter's network. A socket bound to the
// adapter's own address receives only datagrams sent to that address; the
// system delivers a broadcast (to the subnet's broadcast address or to
// 255.255.255.255) only to a socket bound to the any-address. So the socket
// is bound to the any-address and tied to the adapter's device
// (SO_BINDTODEVICE), which keeps datagrams of every other adapter out.

#include <QAbstractSocket>
#include <QHostAddress>
#include <QString>
#include <optional>

class QUdpSocket;

namespace platform {

struct SocketFailure {
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    QString text;
};

// Binds `socket` to `port` on the adapter that holds `adapterAddress`.
// Where no local adapter holds the address, or the system refuses to tie a
// socket to a device, the socket is bound to the address itself, as a plain
// bind would. Nothing on success.
std::optional<SocketFailure> bindUdpToAdapter(QUdpSocket& socket, const QHostAddress& adapterAddress, quint16 port);

// The name of the local adapter that holds the address; empty when none.
QString adapterNameOf(const QHostAddress& address);

}  // namespace platform
