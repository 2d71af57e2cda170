/*
 * Ties a workstation record to the log. namedItself decides whether its lines count as a
 * workstation's, reserveOf and noteClosed open and close its connection's share of the log budget,
 * and named builds the text a log line uses for it.
 */
#include "server/connection_log.h"

#include "core/ip_helper.h"
#include "core/workstation.h"
#include "server/session_engine.h"

namespace connectionlog {

bool namedItself(const clsWorkstation& w) {
    return !w.WorkstationName.isEmpty() || !w.ComputerName.isEmpty() || sessionengine::holdsSession(w) ||
           w.AuthenticationInProgress;
}

logbudget::Source sourceOf(const clsWorkstation& w) { return logbudget::Source{w.PeerAddress, namedItself(w)}; }

QString addressOf(const clsWorkstation& w) {
    // A stored address is returned as it is; so is an empty one when there is no socket to ask.
    if (!w.PeerAddress.isEmpty() || !w.Cnx) return w.PeerAddress;
    return modIPHelper::plainAddress(w.Cnx->peerAddress()).toString();
}

quint64 reserveOf(const clsWorkstation& w) {
    if (!namedItself(w)) return 0;
    // Only a connection that holds its place opens a share: a run that
    // goes on after its close (it waited in a box) has none to open.
    const auto holding = colWorkstations.item(w.Key);
    // The share opens only while the record filed under this key still carries this connection
    // number.
    if (holding && holding->Connection == w.Connection) logbudget::openShare(w.Connection);
    return w.Connection;
}

void noteNamed(const clsWorkstation& w) { reserveOf(w); }

void noteClosed(const clsWorkstation& w) { logbudget::closeShare(w.Connection); }

QString named(const QString& key, const QString& workstationName, const QString& address) {
    QStringList parts;
    if (!workstationName.isEmpty()) parts << QStringLiteral("workstation ") + modGlobalFunctions::funLogText(workstationName);
    if (!address.isEmpty()) parts << QStringLiteral("address ") + address;
    // named("3", "SIM-01", "") gives "3 (workstation SIM-01)"; with both parts empty it gives just
    // "3".
    return parts.isEmpty() ? key : key + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + u')';
}

QString named(const clsWorkstation& w) { return named(w.Key, w.WorkstationName, w.PeerAddress); }

}  // namespace connectionlog
