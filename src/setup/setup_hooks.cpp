/*
 * Holds the one set of setup hooks, made on first use; by default the view hooks do nothing, the
 * log-off calls funUserLogoff, and the options dialog opens modal and unlocked.
 */
#include "setup/setup_hooks.h"

#include "operators/logon.h"
#include "options/frm_options.h"

namespace {
SetupHooks defaults() {
    SetupHooks h;
    h.initWorkstations = [] {};
    h.initSessions = [](bool) {};
    h.fillServices = [] {};
    h.userLogoff = [](clsUser& user, bool ask) { modFunctions::funUserLogoff(user, ask); };
    h.showOptions = [](QWidget* owner) {
        frmOptions dialog(owner);
        dialog.unlockForAdministrator();
        dialog.exec();
    };
    return h;
}
}  // namespace

SetupHooks& setupHooks() {
    static SetupHooks hooks = defaults();
    return hooks;
}

// Assigns in place, so references to the hooks stay valid.
void resetSetupHooks() { setupHooks() = defaults(); }
