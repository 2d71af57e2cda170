#include "server/server_hooks.h"

#include "database/journal.h"

namespace {
ServerHooks defaults() {
    ServerHooks h;
    h.updateUIWorkstations = [] {};
    h.isChatShown = [](const clsWorkstation&) { return false; };
    h.selectedWorkstation = [] { return std::shared_ptr<clsWorkstation>(); };
    h.showForceConnected = [](qint16) {};
    h.anyActiveTile = [] { return false; };
    h.refreshMinimizeToTray = [] {};
    h.shutdownApplication = [] {};
    h.postPaidTariffs = [](qint16) { return QVector<PostPaidTariff>(); };
    h.cardNumberTaken = [](qint32) { return false; };
    h.updateClientRow = [](const clsClient&) {};
    h.addEvent = &modFunctionsDB::subDBAddEvent;
    h.addURL = &modFunctionsDB::subDBAddURL;
    return h;
}
}  // namespace

ServerHooks& serverHooks() {
    static ServerHooks hooks = defaults();
    return hooks;
}

void resetServerHooks() { serverHooks() = defaults(); }
