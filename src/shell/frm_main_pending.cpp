// Stand-ins for what later parts of the program give the main window: the
// card, member and goods lists. Each does nothing until its part replaces it
// here.
#include "server/catalogue_lists.h"
#include "shell/frm_main.h"
#include "shell/shell_calls.h"

void frmMain::connectPendingHandlers() {}

void frmMain::mnuCrd_Click(int) {}
void frmMain::mnuCli_Click(int) {}

namespace shell {
void setPendingDefaults(Calls& c) {
    c.initCards = [] {};
    c.initClients = [] {};
    c.initServices = [] {};
    // The lists fill themselves through the hooks they set.
    c.fillCards = [](bool letEventsRun) { catalogueHooks().fillCards(letEventsRun); };
    c.fillClients = [](bool letEventsRun) { catalogueHooks().fillClients(letEventsRun); };
    c.fillServices = [] {};
}
}  // namespace shell
