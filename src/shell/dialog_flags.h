#pragma once
// Dialog-open flags: each is True while its dialog is loaded (the log-on
// dialog's from its activation to its unload). While any is set the main
// window does not hide itself to the notification area.

extern bool blnRechargeOpen;       // defined with the recharge selection
extern bool blnCardHistoryOpen;
extern bool blnSetupWizardOpen;    // defined with the first-run wizard
extern bool blnLogonOpen;          // defined with the log-on dialog
extern bool blnCardMassAddOpen;
extern bool blnOptionsOpen;         // defined with the options dialog

namespace shell {
bool anyDialogOpen();
}
