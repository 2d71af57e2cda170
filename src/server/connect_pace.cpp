#include "server/connect_pace.h"

#include "core/clock.h"
#include "core/ip_helper.h"

#include <algorithm>
#include <cmath>

namespace {
// Beyond this many addresses, those whose count has fallen below a half are
// forgotten; a café's addresses stay well under it.
constexpr qsizetype kKeptAddresses = 1024;
}  // namespace

QString ConnectPace::key(const QHostAddress& address) { return modIPHelper::plainAddress(address).toString(); }

double ConnectPace::decayed(const Entry& entry, qint64 nowMs) {
    const qint64 elapsed = std::max<qint64>(0, nowMs - entry.atMs);
    return entry.count * std::exp2(-double(elapsed) / double(kHalfLifeMs));
}

void ConnectPace::forgetQuietAddresses(qint64 nowMs) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (decayed(it.value(), nowMs) < 0.5) it = entries_.erase(it);
        else ++it;
    }
}

double ConnectPace::note(const QHostAddress& address) {
    const qint64 now = appclock::monotonicMs();
    if (entries_.size() >= kKeptAddresses) forgetQuietAddresses(now);
    Entry& e = entries_[key(address)];
    e.count = decayed(e, now) + 1;
    e.atMs = now;
    return e.count;
}

double ConnectPace::of(const QHostAddress& address) const {
    const auto it = entries_.constFind(key(address));
    return it == entries_.cend() ? 0 : decayed(it.value(), appclock::monotonicMs());
}
