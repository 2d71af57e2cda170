#include "shell/dialog_flags.h"

namespace shell {
bool anyDialogOpen() {
    return blnRechargeOpen || blnCardHistoryOpen || blnSetupWizardOpen || blnLogonOpen || blnCardMassAddOpen ||
           blnOptionsOpen;
}
}  // namespace shell
