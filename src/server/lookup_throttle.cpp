#include "server/lookup_throttle.h"

#include "server/link_send.h"
#include "core/workstation.h"

#include <QHash>
#include <algorithm>
#include <deque>

namespace lookupthrottle {
namespace {
// The monotonic instants of each address's failures within the window.
QHash<QString, std::deque<qint64>> peers;

void forgetOldFailures(qint64 now) {
    for (auto it = peers.begin(); it != peers.end();) {
        std::deque<qint64>& failures = it.value();
        while (!failures.empty() && failures.front() <= now - kWindowMs) failures.pop_front();
        if (failures.empty()) it = peers.erase(it);
        else ++it;
    }
}
}  // namespace

qint64 answerNotBefore(const QHostAddress& address, bool failed) {
    const qint64 now = linkoutput::steadyNowMs();
    forgetOldFailures(now);
    const QString key = address.toString();
    const auto it = peers.constFind(key);
    const qint64 over = it == peers.constEnd() ? 0 : static_cast<qint64>(it->size()) - kFreeFailures + 1;
    if (failed) peers[key].push_back(now);
    return over > 0 ? now + std::min(over * kStepMs, kMaxDelayMs) : 0;
}

void holdAnswer(const clsWorkstation& w, bool failed) {
    if (!w.Cnx) return;
    if (const qint64 notBefore = answerNotBefore(w.Cnx->peerAddress(), failed))
        linkoutput::holdUntil(w.Cnx.data(), notBefore);
}

void reset() { peers.clear(); }
}  // namespace lookupthrottle
