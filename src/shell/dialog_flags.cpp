/*
 * Defines two dialog-open flags and reports whether any of the six is set.
 */
#include "shell/dialog_flags.h"

bool blnCardHistoryOpen = false;
bool blnCardMassAddOpen = false;

namespace shell {
bool anyDialogOpen() {
    return blnRechargeOpen || blnCardHistoryOpen || blnSetupWizardOpen || blnLogonOpen || blnCardMassAddOpen ||
           blnOptionsOpen;
}
}  // namespace shell
