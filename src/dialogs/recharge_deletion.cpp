// The lock of the history window's recharge tab and the deletion of a
// recharge: the sale leaves the income journal and its time (or its
// unlimited play) leaves the card or member.
#include "catalogue/catalogue.h"
#include "core/app_error.h"
#include "core/conversions.h"
#include "core/helpers.h"
#include "core/records.h"
#include "core/resources.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/queries.h"
#include "dialogs/bonus_rule.h"
#include "dialogs/dialog_support.h"
#include "dialogs/frm_card_history.h"
#include "journals/flex_grid.h"
#include "operators/lock_pictures.h"
#include "server/account_lookup.h"
#include "server/recharges.h"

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
// A sale handed to a session whose workstation may still play it: refused
// while that workstation is connected (an information box, as the in-use
// refusals beside it), asked once it has left (message 94, a question).
constexpr qint32 kHandedToASession = 11044;
constexpr qint32 kHandedToASessionThatLeft = 94;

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
    // Pressed by the keyboard, the padlock keeps the focus wherever nothing
    // is to be typed: moved to Close, the next Space closed the window.
    const bool keepFocus = chkLocked->hasFocus();
    guardLog(QStringLiteral("frmCardHistory.chkLocked_ClickError"), [&] {
        fraAdminPassword->setVisible(ticked);
        lblUnlocked->setVisible(ticked);
        lblLocked->setVisible(!ticked);
        setDefaultButton(ticked ? cmdUnlockOptions : cmdClose);
        chkLocked->setToolTip(res(ticked ? 10560 : 10559));
        if (ticked) {
            txtLockedPassword->clear();
            if (unlockPassword().isEmpty()) {
                // Straight to where the focus ends: by Close first, a reader
                // heard Close before the padlock.
                unlock(keepFocus ? static_cast<QWidget*>(chkLocked) : cmdClose);
            } else {
                modGlobalFunctions::funSetFocus(txtLockedPassword);
            }
        } else {
            chkLocked->setIcon(lockpictures::picture(1));
            cmdDeleteRecharge->hide();
            modGlobalFunctions::funSetFocus(keepFocus ? static_cast<QWidget*>(chkLocked) : cmdClose);
        }
    });
}

void frmCardHistory::cmdUnlockOptions_Click() { unlock(cmdClose); }

void frmCardHistory::unlock(QWidget* focusTo) {
    guardLog(QStringLiteral("frmCardHistory.cmdUnlockOptions_ClickError"), [&] {
        if (txtLockedPassword->text() == unlockPassword()) {
            cmdDeleteRecharge->show();
            fraAdminPassword->hide();
            lblUnlocked->show();
            lblLocked->hide();
            setDefaultButton(cmdClose);
            modGlobalFunctions::funSetFocus(focusTo);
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
        const auto handed = [](const QString& workstation) {
            modMessageManager::funMsg(0, modFunctions::funLoadResString(kHandedToASession, workstation));
        };
        bool awayConfirmed = false;
        if (const auto session = recharges::handedTo(incomeId)) {
            if (session->connected) {
                handed(session->workstation);
                return;
            }
            if (modMessageManager::funMsg(kHandedToASessionThatLeft, session->workstation) != modMessageManager::kYes) return;
            awayConfirmed = true;
        }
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
        const auto lacksTime = [&] { modMessageManager::funMsg(1, card ? kCardLacksTime : kMemberLacksTime); };
        dbdetail::requireOpen(rsJournIncome);

        if (unlimited) {
            if (!confirm(storedCredit())) return;
        } else {
            if (time.isNull()) {
                modMessageManager::funMsg(1, kCannotDelete);
                return;
            }
            const double sold = time.toDouble();
            if (storedCredit() < sold - kCreditTolerance) {
                lacksTime();
                return;
            }
            if (!confirm(std::max(0.0, storedCredit() - sold))) return;
        }
        // The engine takes back the sale from the account as it stands now,
        // whatever the box showed, and refuses if a session opened on it
        // while the box was open.
        const recharges::DeletedSale done = recharges::deleteSale(incomeId, label, awayConfirmed);
        switch (done.result) {
        case recharges::Deletion::InUse: subjectInUse(); return;
        case recharges::Deletion::LacksTime: lacksTime(); return;
        case recharges::Deletion::Handed: handed(done.workstation); return;
        case recharges::Deletion::NotFound: return;
        case recharges::Deletion::Deleted: break;
        }
        // The record is the list's own when the window was opened from the
        // list: flagged, as a sale flags it, so that the refill redraws its
        // row, which would otherwise match the record already and keep the
        // credit from before the deletion.
        const auto takeBack = [&](auto& account) {
            if (unlimited) account.UnlimitedPlay = false;
            account.TimeCredit = done.credit;
            account.ForceRefresh = true;
        };
        if (card) {
            takeBack(*objHistoryCard);
            modFunctions::subFillCards(true);
            modFunctions::subUpdateUISelectedCard();
        } else {
            takeBack(*objHistoryClient);
            modFunctions::subFillClients(true);
            modFunctions::subUpdateUISelectedClient();
        }
        // Every tab as the journal is now: sessions written back and pages
        // visited while the window was open show too.
        subInitRecharges();
        subInitSessions();
        subInitLocalURLs();
        fitColumns();  // the fills set the columns' own widths
        showCreditLabel();
    });
}
