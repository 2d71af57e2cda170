// The preview of the recharge dialog and its sale, unit by unit, with the
// bonus rule.
#include "core/app_error.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "dialogs/bonus_rule.h"
#include "dialogs/dialog_support.h"
#include "dialogs/frm_recharge.h"
#include "server/account_lookup.h"
#include "server/carried_commands.h"
#include "server/recharges.h"

#include <QLabel>
#include <QLineEdit>

using namespace dialogs;

namespace {
QString timeText(bool unlimited, double time, qint16 mode) {
    return unlimited ? res(11000) : modGlobalFunctions::funFormatTime(time, mode);
}
}  // namespace

// ------------------------------------------------------------ preview

void frmRecharge::subUpdateUI() {
    guardRaise(QStringLiteral("frmRecharge.subUpdateUIError"), [this] {
        if (chosen_.unlimited) {
            txtQuantity->setText(QStringLiteral("1"));
            txtQuantity->setEnabled(false);
            udQuantity->setEnabled(false);
        } else {
            txtQuantity->setEnabled(true);
            udQuantity->setEnabled(true);
        }
        lblRechargeCredit->setText(shown(timeText(chosen_.unlimited, chosen_.time, 3)));
        // An empty box (or one that is no quantity) shows no new credit
        // until it holds one again, like the price beside it.
        qint16 q = 0;
        if (!quantity16Of(txtQuantity->text(), q)) {
            lblRechargeCreditNew->clear();
            return;
        }
        newCredit_ = currentCredit() + double(q) * chosen_.time;
        lblRechargeCreditNew->setText(shown(timeText(chosen_.unlimited, newCredit_, 3)));
        const double candidate = validityEnd(appclock::nowDay(), chosen_.validityType, chosen_.validity);
        const double current = currentExpiry();
        newExpiry_ = candidate > current || chosen_.unlimited ? candidate : current;
        lblCrdDteExpiryNew->setText(expiryShown() ? shown(dateText(newExpiry_)) : res(10865));
    });
}

// ------------------------------------------------------------ the sale

void frmRecharge::cmdCrdRecharge_Click() {
    guardShow(QStringLiteral("cmdCrdRecharge_ClickError"), [this] {
        if (selectedRow_ == 0) {
            modMessageManager::funMsg(20);
            return;
        }
        // Enter presses this button without the quantity box losing the
        // focus. A box the sale could not take as it stands (0, beyond 99,
        // empty) goes back to the spinner's value and the preview follows;
        // nothing is sold until the operator confirms what is shown now.
        if (settleQuantity(true)) {
            if (modGlobalFunctions::funSetFocus(txtQuantity)) txtQuantity->selectAll();
            return;
        }
        qint32 units = 0;
        if (!quantityOf(txtQuantity->text(), units)) return;
        tmrUpdateCard.stop();
        subUpdateUI();
        sellUnits(static_cast<qint16>(units));
        cmdCancel_Click();
    });
}

void frmRecharge::sellUnits(qint32 units) {
    const qint32 type = rechargeType_;
    if (type < 1 || type > 3) return;
    // The credit stored after each unit holds the units sold so far (and
    // their bonuses): a sale that fails half-way leaves no unpaid time.
    const double startCredit = newCredit_ - double(units) * chosen_.time;
    double bonusSoFar = 0;
    // Units carried for a session whose workstation is coming back on a new
    // connection are told in one box, not one a unit.
    carriedcommands::Gathered told;
    for (qint32 u = 1; u <= units; ++u) {
        const QString head = res(10289) + u' ' + timeText(chosen_.unlimited, chosen_.time, 0) + u' ';
        const double creditAfter = startCredit + double(u) * chosen_.time;
        if (type == 3) {
            clsClient& account = *account_;
            account.DateExpiry = newExpiry_;
            account.TimeCredit = creditAfter;
            account.UnlimitedPlay = chosen_.unlimited;
            const qint16 position = modFunctions::funSelfServicePrePaidRunning(account, true);
            modFunctions::subSelfservicePrePaidRecharge(account, chosen_.price, chosen_.time, head + chosen_.caption,
                                                        sessionengine::workstationAt(position));
            continue;
        }
        const BonusRule rule = type == 1 ? BonusRule{intCrdBonusActive == 1, sngCrdBonusThreshold, dblCrdBonusTime}
                                         : BonusRule{intCliBonusActive == 1, sngCliBonusThreshold, dblCliBonusTime};
        const BonusOutcome outcome = applyBonus(rule, paidTotal_, chosen_.price, chosen_.unlimited);
        QString caption = chosen_.caption;
        if (outcome.steps > 0) {
            bonusSoFar += outcome.bonus;
            newCredit_ += outcome.bonus;
            caption += res(10546) + modGlobalFunctions::funFormatTime(outcome.bonus);
            modMessageManager::funMsg(type == 1 ? 55 : 78, moneyText(outcome.paidAfter, strMonetarySymbol), QString(),
                                      modGlobalFunctions::funFormatTime(outcome.bonus, 3));
        }
        paidTotal_ = outcome.paidAfter;
        const double timeSold = chosen_.time + (outcome.steps > 0 ? outcome.bonus : 0.0);
        // The record takes the sale; the engine books it and, for an account
        // in use, hands the time to the workstation counting it.
        const auto take = [&](auto& record) {
            record.DateExpiry = newExpiry_;
            record.TimeCredit = creditAfter + bonusSoFar;
            record.UnlimitedPlay = chosen_.unlimited;
            record.ForceRefresh = true;
        };
        const QString label = head + caption;
        if (type == 1) {
            take(*card_);
            modFunctions::subCardRecharge(*card_, chosen_.price, timeSold, label,
                                          sessionengine::workstationAt(modFunctions::funCardInUse(*card_, true)));
        } else {
            take(*account_);
            modFunctions::subClientRecharge(*account_, chosen_.price, timeSold, label,
                                            sessionengine::workstationAt(modFunctions::funClientInUse(*account_, true)));
        }
    }
    told.finish();
}
