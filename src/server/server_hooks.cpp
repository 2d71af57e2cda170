/*
 * Builds the hook defaults: the UI hooks do nothing or answer no or null, and the database hooks
 * call the configpush, cardnumbers and modFunctionsDB functions. serverHooks() holds one shared
 * instance, built on its first call. resetServerHooks overwrites whatever start-up or tests have
 * set with fresh defaults.
 */
#include "server/server_hooks.h"

#include "database/journal.h"
#include "database/row_writers.h"
#include "server/admission.h"
#include "server/card_numbers.h"

namespace {
ServerHooks defaults() {
    ServerHooks h;
    h.updateUIWorkstations = [] {};
    h.isChatShown = [](const clsWorkstation&) { return false; };
    // An empty pointer, meaning no workstation is selected.
    h.selectedWorkstation = [] { return std::shared_ptr<clsWorkstation>(); };
    h.showForceConnected = [](qint16) {};
    h.anyActiveTile = [] { return false; };
    h.refreshMinimizeToTray = [] {};
    h.shutdownApplication = [] {};
    h.postPaidTariffs = &configpush::postPaidTariffs;
    h.cardNumberTaken = &cardnumbers::takenInDatabase;
    h.updateClientPassword = &modFunctionsDB::funDBUpdateClientPassword;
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
