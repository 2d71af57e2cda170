#pragma once
// Dialog-open flags: each is True while its dialog is loaded (the log-on
// dialog's from its activation to its unload). While any is set the main
// window does not hide itself to the notification area.

extern bool blnRechargeOpen;
extern bool blnCardHistoryOpen;
extern bool blnSetupWizardOpen;
extern bool blnLogonOpen;        // the log-on dialog's own flag
extern bool blnCardMassAddOpen;
extern bool blnOptionsOpen;

namespace shell {
bool anyDialogOpen();
}
