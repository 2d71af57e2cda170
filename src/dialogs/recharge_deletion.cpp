// The lock of the history window's recharge tab and the deletion of a
// recharge: the sale leaves the income journal and its time (or its
// unlimited play) leaves the card or member.
#include "catalogue/catalogue.h"
#include "core/app_error.h"
#include "core/conversions.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "database/queries.h"
#include "database/row_writers.h"
#include "dialogs/bonus_rule.h"
#include "dialogs/dialog_support.h"
#include "dialogs/frm_card_history.h"
#include "journals/flex_grid.h"
#include "operators/lock_pictures.h"
#include "server/account_lookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

using namespace dialogs;

namespace {
// The texts message 1 shows when a timed recharge cannot be taken back.
const QString kCannotDelete = QStringLiteral("ลบไม่ได้.");
const QString kCardLacksTime = QStringLiteral("ไม่มีเวลาเพียงพอสำหรับคูปองนี้ ");
const QString kMemberLacksTime = QStringLiteral("ไมีมีเวลาเหลือสำหรับ ลูกค้าประเภทสมาชิกนี้ .");

// An amount as the regional number format writes it, without grouping.
QString regionalNumber(double amount) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(roundMoney(amount), 'f', QLocale::FloatingPointShortest);
}
}  // namespace

QString frmCardHistory::unlockPassword() const {
    return objCurrentUser.AccessDelRecharge ? objCurrentUser.Passwd : strAdminPassword;
}

// ------------------------------------------------------------ the lock

void frmCardHistory::chkLocked_Click() {
    const bool ticked = chkLocked->isChecked();
    guardLog(QStringLiteral("frmCardHistory.chkLocked_ClickError"), [&] {
        fraAdminPassword->setVisible(ticked);
        lblUnlocked->setVisible(ticked);
        lblLocked->setVisible(!ticked);
        setDefaultButton(ticked ? cmdUnlockOptions : cmdClose);
        chkLocked->setToolTip(res(ticked ? 10560 : 10559));
        if (ticked) {
            txtLockedPassword->clear();
            modGlobalFunctions::funSetFocus(txtLockedPassword);
            if (unlockPassword().isEmpty()) cmdUnlockOptions_Click();
        } else {
            chkLocked->setIcon(lockpictures::picture(1));
            cmdDeleteRecharge->hide();
            modGlobalFunctions::funSetFocus(cmdClose);
        }
    });
}

void frmCardHistory::cmdUnlockOptions_Click() {
    guardLog(QStringLiteral("frmCardHistory.cmdUnlockOptions_ClickError"), [this] {
        if (txtLockedPassword->text() == unlockPassword()) {
            cmdDeleteRecharge->show();
            fraAdminPassword->hide();
            lblUnlocked->show();
            lblLocked->hide();
            setDefaultButton(cmdClose);
            modGlobalFunctions::funSetFocus(cmdClose);
            chkLocked->setIcon(lockpictures::picture(2));
        } else {
            chkLocked->setIcon(lockpictures::picture(1));
            modMessageManager::funMsg(3);
            txtLockedPassword->clear();
            modGlobalFunctions::funSetFocus(txtLockedPassword);
        }
    });
}

// ------------------------------------------------------------ the deletion

bool frmCardHistory::subjectInUse() const {
    if (lngHistoryType == 1 && modFunctions::funCardInUse(*objHistoryCard, false) != 0) {
        modMessageManager::funMsg(34);
        return true;
    }
    if (lngHistoryType == 2 && modFunctions::funClientInUse(*objHistoryClient, false) != 0) {
        modMessageManager::funMsg(79);
        return true;
    }
    return false;
}

double frmCardHistory::storedCredit() const {
    const QVariant stored =
        lngHistoryType == 1
            ? dbMain.scalar(QStringLiteral("SELECT COALESCE(time_credit, 0) FROM cards WHERE ID = ?"), objHistoryCard->ID)
            : dbMain.scalar(QStringLiteral("SELECT COALESCE(time_credit, 0) FROM clients WHERE login = ?"),
                            objHistoryClient->login);
    if (stored.isValid()) return stored.toDouble();
    return lngHistoryType == 1 ? objHistoryCard->TimeCredit : objHistoryClient->TimeCredit;
}

void frmCardHistory::showCreditLabel() {
    const bool unlimited = lngHistoryType == 1 ? objHistoryCard->UnlimitedPlay : objHistoryClient->UnlimitedPlay;
    const double credit = lngHistoryType == 1 ? objHistoryCard->TimeCredit : objHistoryClient->TimeCredit;
    lblCrdCredit->setText(shown(unlimited ? res(11000) : modGlobalFunctions::funFormatTime(credit, 3)));
}

void frmCardHistory::cmdDeleteRecharge_Click() {
    guardShow(QStringLiteral("frmCardHistory.cmdDeleteRecharge_ClickError"), [this] {
        const auto focusGrid = qScopeGuard([this] { modGlobalFunctions::funSetFocus(fxgRecharges); });
        if (lngSelRechargeRow <= 0 || lngSelRechargeRow >= lngRechargeIDs.size()) {
            modMessageManager::funMsg(20);
            return;
        }
        if (lngHistoryType != 1 && lngHistoryType != 2) return;
        if (subjectInUse()) return;
        const bool card = lngHistoryType == 1;
        const qint32 incomeId = lngRechargeIDs.at(lngSelRechargeRow);
        const QString cardId = card ? QString::number(objHistoryCard->ID) : QString();
        const QString login = card ? QString() : objHistoryClient->login;
        modFunctionsDB::subQueryIncome(0, 0, card ? QStringLiteral("2") : QStringLiteral("4"), cardId,
                                       QString::number(incomeId), login);
        const sqlite::QueryResult rows = rsQueryIncome;
        if (rows.isEmpty()) return;
        const bool unlimited = rows.value(0, QStringLiteral("unlimited_play")).toInt() != 0;
        const QVariant time = rows.value(0, QStringLiteral("Time"));
        const QString label = res(10569) +
                              (unlimited ? res(11000) : regionalNumber(rows.value(0, QStringLiteral("income")).toDouble())) +
                              QStringLiteral(" | ") + rows.value(0, QStringLiteral("Label")).toString();
        const auto confirm = [&](double credit) {
            const QString creditText = modGlobalFunctions::funFormatTime(credit, 3);
            return (card ? modMessageManager::funMsg(56, cardId, QString(), creditText)
                         : modMessageManager::funMsg(80, login, QString(), creditText)) == modMessageManager::kYes;
        };
        const qint32 event = card ? EventTypeCode::CardRechargeDeleted : EventTypeCode::MemberRechargeDeleted;
        const auto writeEventAndDelete = [&] {
            modFunctionsDB::subDBAddEvent(event, 0, card ? objHistoryCard->ID : 0, login, 0, label, EventTypeCode::level(event));
            modFunctionsDB::subDBDeleteIncome(incomeId);
        };
        const QString table = card ? QStringLiteral("cards") : QStringLiteral("clients");
        const QString where = card ? QStringLiteral(" WHERE ID = ?") : QStringLiteral(" WHERE login = ?");
        const QVariant key = card ? QVariant(objHistoryCard->ID) : QVariant(login);
        dbdetail::requireOpen(rsJournIncome);

        if (unlimited) {
            if (!confirm(storedCredit())) return;
            // A session may have opened on the subject while the box was open.
            if (subjectInUse()) return;
            {
                sqlite::Transaction tr(dbMain);
                writeEventAndDelete();
                dbMain.run(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET unlimited_play = ?") + where, false, key);
                tr.commit();
            }
            if (card) objHistoryCard->UnlimitedPlay = false;
            else objHistoryClient->UnlimitedPlay = false;
        } else {
            if (time.isNull()) {
                modMessageManager::funMsg(1, kCannotDelete);
                return;
            }
            const double sold = time.toDouble();
            const auto lacksTime = [&](double credit) {
                if (credit >= sold) return false;
                modMessageManager::funMsg(1, card ? kCardLacksTime : kMemberLacksTime);
                return true;
            };
            if (lacksTime(storedCredit()) || !confirm(storedCredit() - sold) || subjectInUse()) return;
            double newCredit = 0;
            {
                // The credit is read again inside the write: it is the one
                // stored now that is taken back, whatever the box showed.
                sqlite::Transaction tr(dbMain);
                const double credit = storedCredit();
                if (credit < sold) {
                    tr.commit();
                    lacksTime(credit);
                    return;
                }
                newCredit = credit - sold;
                writeEventAndDelete();
                dbMain.run(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET time_credit = ?") + where, newCredit, key);
                tr.commit();
            }
            if (card) objHistoryCard->TimeCredit = newCredit;
            else objHistoryClient->TimeCredit = newCredit;
        }
        if (card) {
            modFunctions::subFillCards(true);
            modFunctions::subUpdateUISelectedCard();
        } else {
            modFunctions::subFillClients(true);
            modFunctions::subUpdateUISelectedClient();
        }
        subInitRecharges();
        showCreditLabel();
    });
}
