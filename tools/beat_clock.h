#pragma once
// The workstation simulator's timing of the server's heartbeats: as a
// workstation reads them, and as they reached its socket.

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#ifdef __linux__
#include <cstddef>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

// What the kernel tells of the bytes a connection received, at one look.
struct SocketLook {
    qint64 bytes = 0;        // received since the connection opened
    qint64 segments = 0;     // the segments with data that brought them
    qint64 msSinceLast = 0;  // since the last of them came, to the kernel's tick (4 ms here)
};

// None where the system does not tell (or the socket is gone).
inline std::optional<SocketLook> lookAt(qintptr socket) {
#ifdef __linux__
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(int(socket), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return std::nullopt;
    if (size < offsetof(tcp_info, tcpi_data_segs_in) + sizeof info.tcpi_data_segs_in) return std::nullopt;
    return SocketLook{qint64(info.tcpi_bytes_received), qint64(info.tcpi_data_segs_in), qint64(info.tcpi_last_data_recv)};
#else
    Q_UNUSED(socket);
    return std::nullopt;
#endif
}

// When some bytes reached the socket: not before `earliestMs`, not after
// `latestMs`; known to the kernel's tick when the two are one.
struct Arrival {
    qint64 earliestMs = std::numeric_limits<qint64>::min() / 4;
    qint64 latestMs = 0;
    bool exact() const { return earliestMs == latestMs; }
};

// The arrivals of one connection's bytes, told by looks at its socket: at
// each read, and between reads. On the loopback a write of the server comes
// as one segment, at once, so an arrival is the moment the server sent it.
// The kernel keeps only the last segment's arrival; a look that finds one
// new segment since the one before knows when every new byte came. A look
// that finds several (a workstation held up, or the server writing twice
// at once) knows when the last of them came; the earlier ones came after
// the look before, which found them not yet there, and not after it.
class ArrivalLog {
public:
    void reset() { *this = {}; }
    // A look at `nowMs` (taken before asking the kernel), when `bytesRead`
    // have been read. Where the kernel told nothing, the read stands in for
    // the arrival of what was read.
    void look(qint64 nowMs, std::optional<SocketLook> seen, qint64 bytesRead) {
        if (!seen) {
            if (bytesRead > bytes_) stretches_.push_back({bytes_, bytesRead, 1, {nowMs, nowMs}});
            bytes_ = std::max(bytes_, bytesRead);
            lastLookMs_ = nowMs;
            return;
        }
        if (seen->bytes > bytes_)
            stretches_.push_back({bytes_, seen->bytes, seen->segments - segments_, {lastLookMs_, nowMs - seen->msSinceLast}});
        bytes_ = std::max(bytes_, seen->bytes);
        segments_ = seen->segments;
        lastLookMs_ = nowMs;
    }
    // When the bytes up to `end` (counted from the connection's first) had
    // all come; `readMs`, when they were read, bounds it where no look did.
    Arrival of(qint64 end, qint64 readMs) {
        while (!stretches_.empty() && stretches_.front().end < end) stretches_.pop_front();
        if (stretches_.empty() || stretches_.front().begin >= end) return {Arrival{}.earliestMs, readMs};
        const Stretch& s = stretches_.front();
        if (end == s.end || s.segments <= 1) return {s.arrival.latestMs, s.arrival.latestMs};
        return {std::min(s.arrival.earliestMs, s.arrival.latestMs), s.arrival.latestMs};
    }

private:
    struct Stretch {
        qint64 begin = 0, end = 0;  // the bytes after `begin`, up to `end`
        qint64 segments = 0;        // that brought them
        Arrival arrival;            // of the last of them exact, of the others bounded
    };
    std::deque<Stretch> stretches_;
    qint64 bytes_ = 0, segments_ = 0;
    qint64 lastLookMs_ = Arrival{}.earliestMs;  // none yet: bytes may have come before the first
};

// Times the server's heartbeats on one connection twice: as the workstation
// reads them, and as they arrived, which on the loopback is as the server
// sent them. Between two heartbeats whose arrivals are known, those whose
// arrivals are only bounded (read together, or behind other bytes) leave the
// longest of the gaps unknown; the gap said as sent is then the least that
// longest gap can be, given every bound: never longer than the server made
// it, and as long as the looks allow.
class BeatClock {
public:
    struct Gap {
        qint64 readMs = 0;  // the longest gap between two reads since the last heartbeat timed
        qint64 sentMs = 0;  // the server's: exact for one gap, at least this for several
        int beats = 0;      // the gaps it is the longest of
    };
    void reset() { *this = {}; }
    // A heartbeat read at `readMs`: the gap that ends with it, once its
    // arrival and the previous known one's are known.
    std::optional<Gap> beat(qint64 readMs, Arrival arrival) {
        if (lastReadMs_) longestReadMs_ = std::max(longestReadMs_, readMs - *lastReadMs_);
        lastReadMs_ = readMs;
        if (!arrival.exact()) {
            if (lastKnownMs_) between_.push_back(arrival);
            return std::nullopt;
        }
        std::optional<Gap> gap;
        if (lastKnownMs_)
            gap = Gap{longestReadMs_, leastLongestGap(*lastKnownMs_, arrival.latestMs),
                      static_cast<int>(between_.size()) + 1};
        lastKnownMs_ = arrival.latestMs;
        between_.clear();
        longestReadMs_ = 0;
        return gap;
    }

private:
    // The least the longest gap can be from `fromMs` to `toMs` with the
    // heartbeats between inside their bounds.
    qint64 leastLongestGap(qint64 fromMs, qint64 toMs) const {
        const qint64 span = std::max<qint64>(0, toMs - fromMs);
        // Whether no gap needs to be longer than `g`: each heartbeat as late
        // as its bound and `g` allow leaves the most room for the rest.
        const auto fits = [&](qint64 g) {
            qint64 at = fromMs;
            for (const Arrival& a : between_) {
                const qint64 latest = std::min(a.latestMs, toMs);
                at = std::min(latest, at + g);
                if (at < std::min(a.earliestMs, latest)) return false;
            }
            return toMs - at <= g;
        };
        qint64 low = (span + qint64(between_.size())) / qint64(between_.size() + 1), high = span;
        while (low < high) {
            const qint64 mid = (low + high) / 2;
            if (fits(mid)) high = mid;
            else low = mid + 1;
        }
        return low;
    }

    std::optional<qint64> lastReadMs_, lastKnownMs_;
    std::vector<Arrival> between_;  // heartbeats since the last known one, bounded only
    qint64 longestReadMs_ = 0;
};

// How the simulator says a gap that ended with a heartbeat that arrived at
// `atEpochMs` (ms since the epoch), for the soak to read: "heartbeat gap
// 1552 ms at 1797224458709, sent at least 500 ms apart (the longest of 3
// gaps)".
inline QString gapSaid(const BeatClock::Gap& gap, qint64 atEpochMs) {
    return QStringLiteral("heartbeat gap %1 ms at %2, sent %3%4 ms apart%5")
        .arg(gap.readMs)
        .arg(atEpochMs)
        .arg(gap.beats > 1 ? QStringLiteral("at least ") : QString())
        .arg(gap.sentMs)
        .arg(gap.beats > 1 ? QStringLiteral(" (the longest of %1 gaps)").arg(gap.beats) : QString());
}
