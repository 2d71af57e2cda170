#include "server/connection_log.h"

#include "core/clock.h"
#include "core/workstation.h"
#include "server/session_engine.h"

namespace connectionlog {

bool namedItself(const clsWorkstation& w) {
    return !w.WorkstationName.isEmpty() || !w.ComputerName.isEmpty() || sessionengine::holdsSession(w) ||
           w.AuthenticationInProgress;
}

logbudget::Source sourceOf(const clsWorkstation& w) { return logbudget::Source{w.PeerAddress, namedItself(w)}; }

void noteNamed(clsWorkstation& w) {
    if (w.NamedSinceMs < 0 && namedItself(w)) w.NamedSinceMs = appclock::monotonicMs();
}

quint64 reserveOf(const clsWorkstation& w) {
    const bool aMinute = w.NamedSinceMs >= 0 && appclock::monotonicMs() - w.NamedSinceMs >= logbudget::kWindowMs;
    return aMinute && namedItself(w) ? w.Connection : 0;
}

QString named(const QString& key, const QString& workstationName, const QString& address) {
    QStringList parts;
    if (!workstationName.isEmpty()) parts << QStringLiteral("workstation ") + modGlobalFunctions::funLogText(workstationName);
    if (!address.isEmpty()) parts << QStringLiteral("address ") + address;
    return parts.isEmpty() ? key : key + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + u')';
}

QString named(const clsWorkstation& w) { return named(w.Key, w.WorkstationName, w.PeerAddress); }

}  // namespace connectionlog
