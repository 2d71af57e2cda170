#include "server/commands.h"

#include "core/app_error.h"
#include "core/messages.h"
#include "core/workstation.h"
#include "server/carried_commands.h"
#include "server/link_send.h"
#include "server/protocol.h"
#include "server/server_hooks.h"

namespace {
QByteArray shutdownMessage(qint16 mode) {
    return protocol::encode(protocol::out::ShutdownWksn, {QString::number(mode)});
}
}  // namespace

namespace modFunctions {

void subToggleForceConnected() {
    guardRaise(QStringLiteral("modFunctions.subToggleForceConnectedError"), [&] {
        const auto w = serverHooks().selectedWorkstation();
        if (!w) return;
        if (carriedcommands::refusedWhileAwaited(*w)) {
            serverHooks().showForceConnected(w->ConnectionForced);
            return;
        }
        if (w->ConnectionForced == 0) {
            if (modMessageManager::funMsg(32, w->WorkstationName) == modMessageManager::kYes) {
                modGlobalFunctions::funSendData(w->Cnx, protocol::encode(protocol::out::ForceConnected, {QStringLiteral("1")}), true);
                w->ConnectionForced = 1;
            }
        } else {
            modGlobalFunctions::funSendData(w->Cnx, protocol::encode(protocol::out::ForceConnected, {QStringLiteral("0")}), true);
            w->ConnectionForced = 0;
        }
        serverHooks().showForceConnected(w->ConnectionForced);
    });
}

void subWorkstationShutdown(clsWorkstation& workstation, qint16 mode) {
    guardRaise(QStringLiteral("modFunctions.subWorkstationShutdownError"), [&] {
        if (workstation.State != 0) modGlobalFunctions::funSendData(workstation.Cnx, shutdownMessage(mode), true);
    });
}

// A workstation coming back on a new connection while its old one, silent,
// still holds its place is refused the shutdown on that old one (it reaches
// no one), and one box names every such workstation that no connection of
// its own got it (carried_commands.h). Sends do not yield, so the
// collection cannot change under the walk; the box comes after it.
void subWorkstationShutdownAll(qint16 mode) {
    guardRaise(QStringLiteral("modFunctions.subWorkstationShutdownAllError"), [&] {
        // Sent as a broadcast is: unlogged, each result ignored.
        const QByteArray message = shutdownMessage(mode);
        carriedcommands::Gathered told;
        for (const auto& e : colWorkstations) {
            if (carriedcommands::refusedWhileAwaited(*e.item)) continue;
            modGlobalFunctions::funSendData(e.item->Cnx, message, false);
            told.reached(*e.item);
        }
        told.finish();
    });
}

void subWorkstationShutdownUnused(qint16 mode) {
    guardRaise(QStringLiteral("modFunctions.subWorkstationShutdownUnusedError"), [&] {
        carriedcommands::Gathered told;
        for (const auto& e : colWorkstations) {
            if (e.item->State != 2 || carriedcommands::refusedWhileAwaited(*e.item)) continue;
            subWorkstationShutdown(*e.item, mode);
            told.reached(*e.item);
        }
        told.finish();
    });
}

void subWorkstationDisable(clsWorkstation& workstation, qint32 reason, const QString& info) {
    try {
        QStringList fields{QString::number(reason)};
        if (!info.isEmpty()) fields << info;
        modGlobalFunctions::funSendData(workstation.Cnx, protocol::encode(protocol::out::DisableWksn, fields), true);
    } catch (...) {
        // Ignored on purpose: a failed send was logged by the send itself.
    }
}

bool funAnyActiveWorkstation() {
    return guardRaise(QStringLiteral("modFunctions.funAnyActiveWorkstationError"),
                      [&] { return serverHooks().anyActiveTile(); });
}

}  // namespace modFunctions
