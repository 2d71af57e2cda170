#include "dialogs/dialogs_install.h"

#include "dialogs/dialog_openers.h"
#include "dialogs/frm_card_history.h"
#include "dialogs/frm_card_mass_add.h"
#include "dialogs/frm_client_config.h"
#include "dialogs/frm_recharge.h"
#include "journals/journal_hooks.h"

namespace dialogs {

// Each dialog lives on the opener's stack: its modal display returns only
// after every handler running inside it has finished, so nothing a handler
// uses is destroyed under it, even when the session engine closes the
// recharge dialog during a message box.
void install() {
    Openers& o = openers();
    o.showRecharge = [](QWidget* owner, qint32 type) {
        frmRecharge dialog(owner);
        dialog.subSetRechargeType(type);
        dialog.exec();
    };
    o.showCardHistory = [](QWidget* owner, qint32 type) {
        frmCardHistory dialog(owner);
        dialog.subSetHistoryType(type);
        dialog.exec();
    };
    o.showClientConfig = [](QWidget* owner, bool modify) {
        frmClientConfig dialog(owner);
        dialog.subSetModify(modify);
        dialog.exec();
    };
    o.showCardMassAdd = [](QWidget* owner) {
        frmCardMassAdd dialog(owner);
        dialog.exec();
    };
    journalHooks().historyUrl = [] { return frmCardHistory::highlightedUrl(); };
}

}  // namespace dialogs
