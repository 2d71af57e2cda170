// Stand-in for the first-run wizard: it does nothing until the wizard
// replaces it here.
#include "shell/frm_main.h"
#include "shell/shell_calls.h"

void frmMain::connectPendingHandlers() {}

namespace shell {
void setPendingDefaults(Calls& c) {
    c.setupWizard = [](QWidget*) {};
}
}  // namespace shell
