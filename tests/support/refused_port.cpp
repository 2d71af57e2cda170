/*
 * Reserves a loopback TCP port that refuses connections: the socket is bound but never listens,
 * and it stays open until destruction.
 */
#include "support/refused_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

RefusedPort::RefusedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is zero from the value-initialisation, so bind takes any free port and getsockname
    // reads back which one. port_ stays 0 when either call fails.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
}

RefusedPort::~RefusedPort() {
    if (fd_ >= 0) ::close(fd_);
}
