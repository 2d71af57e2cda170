#include "server/operator_sessions.h"

#include "core/app_error.h"
#include "core/messages.h"
#include "core/workstation.h"
#include "server/carried_commands.h"
#include "server/catalogue_lists.h"
#include "server/protocol.h"
#include "server/session_support.h"

#include <QCoreApplication>

namespace {
// The request the workstation may send in reply is handled at once.
void sendAndPump(const clsWorkstation& w, const QStringList& fields) {
    sessionsupport::send(w, protocol::out::SessionOpen, fields);
    QCoreApplication::processEvents();
}

// The counter tells the operator that the workstation was asked: a
// workstation no longer connected (a place whose connection has gone) was
// not, and that is a failure, not a request handed over.
void requireConnected(const clsWorkstation& w) {
    if (!w.Cnx || w.Cnx->state() != QAbstractSocket::ConnectedState)
        throw AppError(10057, QStringLiteral("The workstation %1 is not connected").arg(w.WorkstationName));
}
}  // namespace

namespace modFunctions {

void subWorkstationCrdSessionOpen(clsWorkstation& w, const clsCard& card) {
    guardRaise(QStringLiteral("modFunctions.subWorkstationCrdSessionOpenError"), [&] {
        requireConnected(w);
        if (carriedcommands::refusedWhileAwaited(w)) return;
        sendAndPump(w, {QStringLiteral("2"), QString(), QString::number(card.ID)});
        catalogueHooks().updateUISelectedCard();
        modMessageManager::funMsg(59, w.WorkstationName);
    });
}

void subWorkstationCliSessionOpen(clsWorkstation& w, const clsClient& client) {
    guardRaise(QStringLiteral("modFunctions.subWorkstationCliSessionOpenError"), [&] {
        requireConnected(w);
        if (carriedcommands::refusedWhileAwaited(w)) return;
        sendAndPump(w, {QStringLiteral("4"), client.Password, client.login});
        catalogueHooks().updateUISelectedClient();
        modMessageManager::funMsg(59, w.WorkstationName);
    });
}

void subWorkstationSelfServicePrePaidSessionOpen(clsWorkstation& w) {
    guardRaise(QStringLiteral("modFunctions.subWorkstationSelfServicePrePaidSessionOpenError"),
               [&] { sendAndPump(w, {QStringLiteral("5"), QString(), QString(), QString()}); });
}

}  // namespace modFunctions
