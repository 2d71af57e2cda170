// The single-workstation tool buttons, the force-connected check box and the
// chat line: what each command sends, asks and opens.
#include "console/console.h"

#include "console/console_support.h"
#include "console/uc_workstation.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/helpers.h"
#include "core/menu_button.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "dialogs/dialog_openers.h"
#include "server/carried_commands.h"
#include "server/catalogue_lists.h"
#include "server/commands.h"
#include "server/known_workstations.h"
#include "server/link_send.h"
#include "server/protocol.h"
#include "server/recharge_selection.h"
#include "server/session_engine.h"
#include "server/session_payment.h"
#include "server/operator_sessions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>

namespace console {

namespace {
using modMessageManager::funMsg;
using modMessageManager::kYes;

// Disables a button and its menu item while its dialog is open.
struct WhileOpen {
    QPushButton* button;
    QAction* item;
    WhileOpen(QPushButton* b, QAction* a) : button(b), item(a) {
        button->setEnabled(false);
        item->setEnabled(false);
    }
    void restore(bool enabled = true) const {
        button->setEnabled(enabled);
        item->setEnabled(enabled);
    }
};
}  // namespace

void WorkstationConsole::cmdWksnButtons_Click(int index) {
    // The workstation chosen now; kept whatever the tile shows meanwhile,
    // but for the connection that took its session while a question about
    // it was open (the customer sits there: carriedcommands::takenOver).
    const std::shared_ptr<clsWorkstation> r = objSelectedWorkstation;
    clsWorkstation& R = *r;
    const qint32 session = R.SessionID;
    // What a failure of a dialog command puts back before it is reported.
    std::function<void()> onFailure;
    FailureInfo failure;
    try {
        switch (index) {
        case 0:
            if (!carriedcommands::refusedWhileAwaited(R)) sendTag(R, protocol::out::ActivateWksn);
            focusChosenTile();
            break;
        case 1:
        case 15: {
            if (index == 1) modFunctions::subSessionPay(R);
            else modFunctions::subSessionCancelPay(R);
            modGlobalFunctions::funSendData(R.Cnx, sessionpayment::settledMessages(), true);
            focusChosenTile();
            break;
        }
        case 2:
            if (funMsg(29, R.WorkstationName) == kYes) {
                clsWorkstation& now = *carriedcommands::takenOver(r, session);
                requireConnected(now);
                if (!carriedcommands::refusedWhileAwaited(now)) sendTag(now, protocol::out::LockWksn);
            }
            focusChosenTile();
            break;
        case 3:
            // The free session: state 7 and its journal row at once.
            if (!carriedcommands::refusedWhileAwaited(R)) modFunctions::subSessionOpenFree(R);
            // The button goes with state 7: the focus must not pass on to
            // whichever button comes next.
            focusChosenTile();
            break;
        case 4:
            if (funMsg(31, R.WorkstationName) == kYes) {
                clsWorkstation& now = *carriedcommands::takenOver(r, session);
                requireConnected(now);
                carriedcommands::give(now, protocol::out::SessionClose);
            }
            focusChosenTile();
            break;
        case 5:
            carriedcommands::give(R, protocol::out::PauseWksn);
            focusChosenTile();
            break;
        case 6: break;
        case 7:
            carriedcommands::give(R, protocol::out::ResumeWksn);
            p.cmdWksnButtons[7]->setEnabled(false);
            focusChosenTile();
            break;
        case 8:
            carriedcommands::give(R, protocol::out::UnPauseWksn);
            focusChosenTile();
            break;
        case 9: {
            focusChosenTile();
            // No time is sold for a session that nothing would hand it to.
            if (carriedcommands::refusedWhileAwaited(R)) break;
            const WhileOpen open(p.cmdWksnButtons[9], p.mnuWksnCrdRecharge);
            onFailure = [open] { open.restore(); };
            // A session of another kind has no account to recharge: no dialog.
            qint32 type = 0;
            if (R.SessionType == 2) {
                objSelectedCard = R.CurrentCard;
                type = 1;
            } else if (R.SessionType == 4) {
                objSelectedClient = R.CurrentClient;
                type = 2;
            } else if (R.SessionType == 5) {
                objSelectedClient = R.SelfServicePrePaid;
                type = 3;
            }
            if (type != 0) dialogs::openers().showRecharge(host.window, type);
            open.restore();
            break;
        }
        case 10: {
            if (!blnDBOpen) {
                focusChosenTile();
                break;
            }
            if (R.SessionType == 2) {
                const qint32 card = R.CurrentCard->ID;
                if (!dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM cards WHERE ID = ?"), card).toInt()) break;
                R.CurrentCard->Active = false;
                dbMain.run(QStringLiteral("UPDATE cards SET active = ? WHERE ID = ?"), false, card);
                catalogueHooks().fillCards(true);
            } else if (R.SessionType == 4) {
                const QString login = R.CurrentClient->login;
                if (!dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM clients WHERE login = ?"), login).toInt()) break;
                R.CurrentClient->Active = false;
                dbMain.run(QStringLiteral("UPDATE clients SET active = ? WHERE login = ?"), false, login);
                catalogueHooks().fillClients(true);
            }
            if (funMsg(31, R.WorkstationName) == kYes) {
                clsWorkstation& now = *carriedcommands::takenOver(r, session);
                requireConnected(now);
                carriedcommands::give(now, protocol::out::SessionClose);
            }
            focusChosenTile();
            break;
        }
        case 11:
        case 12: {
            focusChosenTile();
            const WhileOpen open(p.cmdWksnButtons[index], p.mnuWksnCrdHistory);
            onFailure = [open, index] {
                const bool right = objCurrentUser.AccessJournals &&
                                   (index == 11 ? objCurrentUser.AccessCards : objCurrentUser.AccessClients);
                open.restore(right);
            };
            if (index == 11) objSelectedCard = R.CurrentCard;
            else objSelectedClient = R.CurrentClient;
            dialogs::openers().showCardHistory(host.window, index == 11 ? 1 : 2);
            open.restore();
            break;
        }
        case 13: {
            // Refused, the line keeps what the operator typed. A line typed
            // for another workstation never goes to this one.
            if (chatLineIsFor(R) && !carriedcommands::refusedWhileAwaited(R)) {
                modFunctions::subWorkstationChat(R, p.txtWksnChat->text());
                p.txtWksnChat->clear();
            }
            modGlobalFunctions::funSetFocus(p.txtWksnChat);
            break;
        }
        case 14: {
            if (carriedcommands::refusedWhileAwaited(R)) {
                focusChosenTile();
                break;
            }
            const WhileOpen open(p.cmdWksnButtons[14], p.mnuWksnStartSelfServPrePaid);
            onFailure = [open] { open.restore(); };
            sendTag(R, protocol::out::LockWksn);
            QApplication::processEvents();
            auto balance = std::make_shared<clsClient>();
            balance->DateCreation = appclock::nowDay();
            balance->Active = true;
            R.SelfServicePrePaid = balance;
            objSelectedClient = balance;
            dialogs::openers().showRecharge(host.window, 3);
            // The workstation may have gone while the dialog was open.
            requireConnected(R);
            if (R.SelfServicePrePaid->TimeCredit != 0) modFunctions::subWorkstationSelfServicePrePaidSessionOpen(R);
            else sendTag(R, protocol::out::ActivateWksn);
            open.restore();
            // Disabled while its dialog was open, the button lost the focus
            // to the next one.
            focusChosenTile();
            break;
        }
        default: break;
        }
        return;
    } catch (...) {
        failure = detail::currentFailure();
    }
    if (onFailure) onFailure();
    modGlobalFunctions::funLogError(failure, QStringLiteral("frmMain.cmdWksnButtons_ClickError"), true, false);
}

void WorkstationConsole::cmdWksnButtons_MouseDown(int index) {
    guardShow(QStringLiteral("frmMain.cmdWksnButtons_MouseDownError"), [&] {
        if (index != 6) return;
        // Asked for by the keyboard or a reader, the focus stays on the
        // button, where it comes back when the menu closes.
        auto* b = qobject_cast<MenuButton*>(p.cmdWksnButtons[6]);
        if (!b) return;
        if (!b->requestedByKeyboard()) focusChosenTile();
        // Right-aligned under the button, the pause its default item.
        b->popUpMenu(p.mnuWksnPauseDropDown, p.mnuWksnPauseOne);
    });
}

void WorkstationConsole::chkWksnConnect_MouseUp() {
    guardShow(QStringLiteral("frmMain.chkWksnConnect_MouseUp"), [&] { modFunctions::subToggleForceConnected(); });
}

void WorkstationConsole::showForceConnected(qint16 forced) {
    p.chkWksnConnect->setChecked(forced != 0);
    p.mnuWksnConnect->setChecked(forced == 1);
    focusChosenTile();
}

void WorkstationConsole::txtWksnChat_GotFocus() {
    try {
        // Enter in the chat line sends it.
        if (host.setDefaultButton) host.setDefaultButton(p.cmdWksnButtons[13]);
    } catch (...) {
    }
}

}  // namespace console
