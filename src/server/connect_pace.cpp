/*
 * Keeps a count of connection requests for each address, keyed by its plain text form; the count
 * halves every kHalfLifeMs. note brings the address's entry up to date and adds one, first pruning
 * the table when it is full and the address is new. of reads the decayed count without changing
 * anything.
 */
#include "server/connect_pace.h"

#include "core/clock.h"
#include "core/ip_helper.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

QString ConnectPace::key(const QHostAddress& address) { return modIPHelper::plainAddress(address).toString(); }

double ConnectPace::decayed(const Entry& entry, qint64 nowMs) {
    // Clamped at 0, so reading at a time before atMs never raises the count above what was stored.
    const qint64 elapsed = std::max<qint64>(0, nowMs - entry.atMs);
    // A count of 4 stored 60 s ago, two half-lives, reads 4 × 2^-2 = 1.
    return entry.count * std::exp2(-double(elapsed) / double(kHalfLifeMs));
}

void ConnectPace::makeRoom(qint64 nowMs) {
    std::vector<std::pair<double, QString>> kept;
    kept.reserve(size_t(entries_.size()));
    for (auto it = entries_.begin(); it != entries_.end();) {
        const double count = decayed(it.value(), nowMs);
        if (count < 0.5) {
            it = entries_.erase(it);
        } else {
            kept.emplace_back(count, it.key());
            ++it;
        }
    }
    const size_t half = size_t(kKeptAddresses / 2);
    if (kept.size() <= half) return;
    const auto leastFirst = [](const auto& a, const auto& b) { return a.first < b.first; };
    // With 1000 entries kept after the sweep, cut falls at 488, and nth_element puts the 488
    // lowest counts before it; removing them leaves 512.
    const auto cut = kept.begin() + std::ptrdiff_t(kept.size() - half);
    std::nth_element(kept.begin(), cut, kept.end(), leastFirst);
    for (auto it = kept.begin(); it != cut; ++it) entries_.remove(it->second);
}

double ConnectPace::note(const QHostAddress& address) {
    const qint64 now = appclock::monotonicMs();
    const QString k = key(address);
    // An address already kept never triggers pruning, even when the table is full.
    if (entries_.size() >= kKeptAddresses && !entries_.contains(k)) makeRoom(now);
    Entry& e = entries_[k];
    e.count = decayed(e, now) + 1;
    e.atMs = now;
    return e.count;
}

double ConnectPace::of(const QHostAddress& address) const { return of(address, appclock::monotonicMs()); }

double ConnectPace::of(const QHostAddress& address, qint64 atMs) const {
    const auto it = entries_.constFind(key(address));
    return it == entries_.cend() ? 0 : decayed(it.value(), atMs);
}
