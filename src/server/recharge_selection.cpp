/*
 * Holds the selection globals and the recharge dialog's hooks, each starting empty.
 */
#include "server/recharge_selection.h"

bool blnRechargeOpen = false;
std::shared_ptr<clsCard> objSelectedCard = std::make_shared<clsCard>();
std::shared_ptr<clsClient> objSelectedClient = std::make_shared<clsClient>();

namespace dialoghooks {
// Until the dialog sets its own, this only marks the dialog closed.
std::function<void()> unloadRecharge = [] { blnRechargeOpen = false; };
RechargeAccount rechargeAccount;
}  // namespace dialoghooks
