#pragma once
// The account the card and member dialogs work on, and whether the recharge
// dialog is open. For an account in use these are the running session's own
// records, so the dialog shows and changes the credit the workstation counts.

#include "core/records.h"

#include <functional>
#include <memory>

// True from the recharge dialog's load to its unload.
extern bool blnRechargeOpen;
// Never null: an unset selection is an empty record (number 0, login "").
extern std::shared_ptr<clsCard> objSelectedCard;
extern std::shared_ptr<clsClient> objSelectedClient;

namespace dialoghooks {
// Unloads the recharge dialog without selling anything; set by the dialog.
extern std::function<void()> unloadRecharge;

// The account the open recharge dialog shows, set by the dialog while it is
// open (type 0 when none is): 1 a card by its number, 2 a member by its
// login, 3 a self-service balance. The session engine closes the dialog when
// the session of the card or member it shows ends, and for no other session:
// the selection globals keep whatever account any window worked on last.
struct RechargeAccount {
    qint32 type = 0;
    qint32 card = 0;
    QString login;
};
extern RechargeAccount rechargeAccount;
}  // namespace dialoghooks
