// Stand-ins for what later parts of the program give the main window: the
// tile area and console, and the card, member and goods lists. Each does
// nothing (the tiles' set-up only loads the known-workstation list) until its
// part replaces it here.
#include "server/catalogue_lists.h"
#include "shell/frm_main.h"
#include "shell/shell_calls.h"

#include "server/known_workstations.h"

void frmMain::connectPendingHandlers() {}

void frmMain::fraWksnConsole_Click() {}
void frmMain::mnuWksnShowNext_Click() {}
void frmMain::mnuWksnShowPrev_Click() {}
void frmMain::mnuWksnShowConsole_Click() {}
void frmMain::mnuWksnActivateConsole_Click() {}
void frmMain::mnuWksnBoot_Click() {}
void frmMain::mnuWksnShutdown_Click() {}
void frmMain::mnuWknControlValue_Click() {}
void frmMain::mnuCrd_Click(int) {}
void frmMain::mnuCli_Click(int) {}
void frmMain::ucWorkstations_Select(int) {}

namespace shell {
void setPendingDefaults(Calls& c) {
    // No tiles yet; the known-workstation list they show is loaded already,
    // so that the first workstation's report does not store a list of one.
    c.initWorkstations = [] { knownworkstations::subLoadKnownWorkstations(); };
    c.initCards = [] {};
    c.initClients = [] {};
    c.initServices = [] {};
    // The lists fill themselves through the hooks they set.
    c.fillCards = [](bool letEventsRun) { catalogueHooks().fillCards(letEventsRun); };
    c.fillClients = [](bool letEventsRun) { catalogueHooks().fillClients(letEventsRun); };
    c.fillServices = [] {};
}
}  // namespace shell
