#pragma once
// The workstation simulator's timing of the server's heartbeats: as a
// workstation reads them, and as they reached its socket.

#include <QtGlobal>
#include <algorithm>
#include <optional>

#ifdef __linux__
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

// How long ago the last bytes read from a connection reached this machine's
// socket, to the kernel's tick (4 ms here): on the loopback, how long ago
// the server sent them, however late the workstation read them. None when
// more bytes have come since (their arrival is all the kernel keeps), or
// where the system does not tell: there the read stands in for the arrival.
inline std::optional<qint64> msSinceLastArrival(qintptr socket) {
#ifdef __linux__
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(int(socket), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return std::nullopt;
    // Looked at after the arrival: bytes that came after the read, before
    // or during that look, are waiting now.
    int waiting = 0;
    if (::ioctl(int(socket), FIONREAD, &waiting) != 0 || waiting > 0) return std::nullopt;
    return info.tcpi_last_data_recv;
#else
    Q_UNUSED(socket);
    return 0;
#endif
}

// Times the server's heartbeats on one connection twice: as the workstation
// reads them, and as they arrived, which on the loopback is as the server
// sent them. A simulator held up (by its own work, or by a busy machine)
// reads late and may read several heartbeats at once; the kernel then knows
// only the last one's arrival. Of the gaps between such a run of N
// heartbeats and the one before, the longest is at least their span over N,
// and that is the gap said as sent.
class BeatClock {
public:
    struct Gap {
        qint64 readMs = 0;  // the longest gap between two reads since the last heartbeat timed
        qint64 sentMs = 0;  // the server's: exact for one heartbeat, at least this for several
        int beats = 0;
    };
    void reset() { *this = {}; }
    // A heartbeat read at `readMs`, having arrived at `arrivalMs` when that
    // is known: the gap that ends with it, once its arrival and the previous
    // timed one's are known.
    std::optional<Gap> beat(qint64 readMs, std::optional<qint64> arrivalMs) {
        if (lastReadMs_) longestReadMs_ = std::max(longestReadMs_, readMs - *lastReadMs_);
        lastReadMs_ = readMs;
        ++beats_;
        if (!arrivalMs) return std::nullopt;
        std::optional<Gap> gap;
        if (lastArrivalMs_) gap = Gap{longestReadMs_, (*arrivalMs - *lastArrivalMs_) / beats_, beats_};
        lastArrivalMs_ = arrivalMs;
        beats_ = 0;
        longestReadMs_ = 0;
        return gap;
    }

private:
    std::optional<qint64> lastReadMs_, lastArrivalMs_;
    qint64 longestReadMs_ = 0;
    int beats_ = 0;  // read since the last one whose arrival is known
};
