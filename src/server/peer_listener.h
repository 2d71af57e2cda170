#pragma once
// The workstations' listener. A connection that waits to be taken (while
// another is admitted) reads what its peer sends, and when the peer has
// closed meanwhile it reads that close as well and forgets the peer's
// address. The address is therefore noted as the connection is made: what
// such a connection sent still counts against its address.

#include <QTcpServer>
#include <QTcpSocket>

class PeerListener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override;
};

// The address of a connection's peer (a plain IPv4 address where it is one)
// as it was when the listener made the connection; empty when unknown.
QString peerAddressOf(const QTcpSocket& socket);
