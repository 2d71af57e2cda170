#pragma once
// A loopback port that refuses every connection for as long as this object
// lives: bound, never listening. A port merely closed again after a probe
// could be taken by another program between the test's choice and its use.

#include <cstdint>

class RefusedPort {
public:
    RefusedPort();
    ~RefusedPort();
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    // 0 when no socket could be bound.
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};
