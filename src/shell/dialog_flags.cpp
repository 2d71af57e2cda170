#include "shell/dialog_flags.h"

bool blnSetupWizardOpen = false;

namespace shell {
bool anyDialogOpen() {
    return blnRechargeOpen || blnCardHistoryOpen || blnSetupWizardOpen || blnLogonOpen || blnCardMassAddOpen ||
           blnOptionsOpen;
}
}  // namespace shell
