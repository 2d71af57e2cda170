#include "server/lookup_throttle.h"

#include "core/clock.h"
#include "server/link_send.h"
#include "core/workstation.h"

#include <QHash>
#include <algorithm>
#include <deque>

namespace lookupthrottle {
namespace {
struct Peer {
    std::deque<qint64> failures;  // monotonic instants within the window
    qint64 lastRelease = 0;       // steady instant of the last delayed answer
};
QHash<QString, Peer> peers;

void forgetQuietPeers(qint64 monotonic, qint64 steady) {
    for (auto it = peers.begin(); it != peers.end();) {
        Peer& p = it.value();
        while (!p.failures.empty() && p.failures.front() <= monotonic - kWindowMs) p.failures.pop_front();
        if (p.failures.empty() && p.lastRelease <= steady) it = peers.erase(it);
        else ++it;
    }
}
}  // namespace

qint64 answerNotBefore(const QHostAddress& address, bool failed) {
    const qint64 monotonic = appclock::monotonicMs();
    const qint64 steady = linkoutput::steadyNowMs();
    forgetQuietPeers(monotonic, steady);
    const QString key = address.toString();
    if (!failed && !peers.contains(key)) return 0;
    Peer& p = peers[key];
    if (failed) p.failures.push_back(monotonic);
    const qint64 over = static_cast<qint64>(p.failures.size()) - kFreeFailures;
    if (over <= 0) return 0;
    const qint64 delay = std::min(over * kStepMs, kMaxDelayMs);
    p.lastRelease = std::max(steady, p.lastRelease) + delay;
    return p.lastRelease;
}

void holdAnswer(const clsWorkstation& w, bool failed) {
    if (!w.Cnx) return;
    if (const qint64 notBefore = answerNotBefore(w.Cnx->peerAddress(), failed))
        linkoutput::holdUntil(w.Cnx.data(), notBefore);
}

void reset() { peers.clear(); }
}  // namespace lookupthrottle
