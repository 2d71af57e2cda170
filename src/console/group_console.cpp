// The group console: selecting it, its three status lines, its nine
// commands to the workstations under group control, and the choice of all
// or some workstations with the selection pop-up.
#include "console/console.h"

#include "console/console_support.h"
#include "console/frm_wksn_selection_popup.h"
#include "console/uc_workstation.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/program_switches.h"
#include "core/user.h"
#include "core/workstation.h"
#include "server/carried_commands.h"
#include "server/link_send.h"
#include "server/protocol.h"
#include "server/session_engine.h"
#include "server/workstation_server.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <vector>

namespace console {

namespace {
bool oneOf(qint16 value, std::initializer_list<qint16> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// A timed session: one whose credit counts down. A record keeps its session
// type and the last remaining time it reported after its session has ended;
// only a session it still holds counts, so that an ended one is never named
// as the session that ends first.
bool timed(const clsWorkstation& w) {
    return sessionengine::holdsSession(w) && !w.UnlimitedPlay &&
           (w.SessionType == 2 || w.SessionType == 4 || w.SessionType == 5);
}

struct ConsoleCommand {
    qint32 ask;                             // message asked first, 0 none
    std::initializer_list<qint16> states;   // states that receive the command
    const char* tag;
    std::initializer_list<qint16> unpauseFirst;  // states that are first unpaused
};

const ConsoleCommand& command(int index) {
    using namespace protocol::out;
    static const ConsoleCommand commands[] = {
        {0, {1, 3}, ActivateWksn, {}},
        {60, {2, 4, 5, 6, 7, 8, 9, 10, 11}, LockWksn, {}},
        {0, {2}, SessionFree, {}},
        {61, {5, 6, 7, 8, 9, 10, 11}, SessionClose, {}},
        {0, {9, 10, 11}, UnPauseWksn, {}},
        {0, {5, 6, 7, 10, 11}, PauseWksn, {10, 11}},
        {0, {5, 6, 7, 9, 11}, PauseLocKWksn, {9, 11}},
        {0, {5, 6, 7, 9, 10}, PauseFollowWksn, {9, 10}},
    };
    return commands[index];
}
}  // namespace

void WorkstationConsole::fraWksnConsole_Click() {
    guardShow(QStringLiteral("frmMain.fraWksnConsole_ClickError"), [&] {
        for (ucWorkstation* tile : ucWorkstations) tile->Active(false);
        keepTileTabStop();
        p.shpWksnConsoleBackground->setBackgroundRole(QPalette::Light);
        p.fraWksnControls->setVisible(false);
        p.fraWksnConsoleControls->setVisible(true);
        p.lblConsoleSel[0]->setText(valueText(res(10610)));

        // The workstation menus for group use.
        for (QAction* item : {p.mnuWksnCrdRecharge, p.mnuWksnConnect, p.mnuWksnPaySession, p.mnuWksnCancelPaySession,
                              p.mnuWksnCrdDisable, p.mnuWksnCrdHistory, p.mnuWksnStartSelfServPrePaid,
                              p.mnuWksnUserRelease, p.mnuWksnKillConnect, p.mnuWksnMakeCafes, p.mnuWksnRemoveKnown})
            item->setVisible(false);
        for (QAction* item : {p.mnuWksnClose, p.mnuWksnPause, p.mnuWksnLock, p.mnuWksnFollow, p.mnuWksnPlay,
                              p.mnuWksnActivate, p.mnuWksnBloc})
            item->setEnabled(true);
        p.mnuWksnUnblock->setEnabled(objCurrentUser.AccessUnblock);
        const std::pair<QAction*, QAction*> twins[] = {
            {p.mnuWksnActivateDD, p.mnuWksnActivate},     {p.mnuWksnBlocDD, p.mnuWksnBloc},
            {p.mnuWksnCrdRechargeDD, p.mnuWksnCrdRecharge}, {p.mnuWksnCrdDisableDD, p.mnuWksnCrdDisable},
            {p.mnuWksnCrdHistoryDD, p.mnuWksnCrdHistory}, {p.mnuWksnCloseDD, p.mnuWksnClose},
            {p.mnuWksnFollowDD, p.mnuWksnFollow},         {p.mnuWksnLockDD, p.mnuWksnLock},
            {p.mnuWksnPauseDD, p.mnuWksnPause},           {p.mnuWksnPaySessionDD, p.mnuWksnPaySession},
            {p.mnuWksnPlayDD, p.mnuWksnPlay},             {p.mnuWksnShutdownDD, p.mnuWksnShutdown},
            {p.mnuWksnUnblockDD, p.mnuWksnUnblock},       {p.mnuWksnStartSelfServPrePaidDD, p.mnuWksnStartSelfServPrePaid},
            {p.mnuWksnUserReleaseDD, p.mnuWksnUserRelease}, {p.mnuWksnKillConnectDD, p.mnuWksnKillConnect},
            {p.mnuWksnMakeCafesDD, p.mnuWksnMakeCafes},   {p.mnuWksnRemoveKnownDD, p.mnuWksnRemoveKnown}};
        for (const auto& [twin, item] : twins) twin->setVisible(item->isVisible());
        p.mnuWksnBootDD->setVisible(p.mnuWksnBootDD->isEnabled());
        bool any = false;
        for (QAction* twin : {p.mnuWksnUnblockDD, p.mnuWksnPlayDD, p.mnuWksnPaySessionDD, p.mnuWksnPauseDD,
                              p.mnuWksnLockDD, p.mnuWksnFollowDD, p.mnuWksnCloseDD, p.mnuWksnCrdHistoryDD,
                              p.mnuWksnCrdDisableDD, p.mnuWksnCrdRechargeDD})
            any = any || twin->isVisible();
        p.mnu10->setVisible(any);
        p.mnu9->setVisible(p.mnuWksnBootDD->isVisible());

        modFunctions::subUpdateUIConsole();
    });
}

void WorkstationConsole::subUpdateUIConsole() {
    guardRaise(QStringLiteral("modFunctions.subUpdateUIConsoleError"), [&] {
        bool anyTimed = false;
        double kept = 0;
        QString keptName;
        for (const auto& e : colWorkstations) {
            const clsWorkstation& w = *e.item;
            if (!timed(w)) continue;
            anyTimed = true;
            if (w.RemainingTimeAparent > kept) {
                kept = w.RemainingTimeAparent;
                keptName = w.WorkstationName;
            }
        }
        int present = 0, inUse = 0;
        for (const auto& e : colWorkstations) {
            const clsWorkstation& w = *e.item;
            if (w.State > 0) ++present;
            if (w.State >= 5) {
                ++inUse;
                if (timed(w) && w.RemainingTimeAparent < kept) {
                    kept = w.RemainingTimeAparent;
                    keptName = w.WorkstationName;
                }
            }
        }
        p.lblConsoleSel[1]->setText(u' ' + res(10629) + modGlobalFunctions::funFormatTime(appclock::nowDay() - dteAppStart) +
                                    QStringLiteral(" - ") + res(10633) + QString::number(inUse) + res(10631) +
                                    QStringLiteral(" / ") + QString::number(present) + res(10632));
        p.lblConsoleSel[2]->setText(valueText(res(blnInternetConnected ? 10627 : 10628)));
        p.lblConsoleSel[3]->setText(anyTimed ? u' ' + keptName + QStringLiteral(" - ") + modGlobalFunctions::funFormatTime(kept)
                                             : QString());
    });
}

void WorkstationConsole::cmdConsoleButtons_Click(int index) {
    guardShow(QStringLiteral("frmMain.cmdConsoleButtons_ClickError"), [&] {
        // The popup's list takes the focus, which comes back to the button.
        if (index == 8) {
            openSelectionPopup();
            return;
        }
        // The focus stays where the command was given (the button, or the
        // tile or control the menu was opened over): moved to the page's
        // tab strip as designed, the next arrow key turned the page.
        if (index < 0 || index > 8) return;
        const ConsoleCommand& c = command(index);
        if (c.ask != 0 && modMessageManager::funMsg(c.ask) != modMessageManager::kYes) return;
        // A copy of the list: unpausing lets other handlers run, and a
        // workstation may connect or go meanwhile.
        std::vector<std::shared_ptr<clsWorkstation>> walk;
        for (const auto& e : colWorkstations) walk.push_back(e.item);
        // A workstation coming back on a new connection, whose tile is still
        // its old, silent one's: a command of the session is carried to the
        // new connection, one of the machine refused, as for its tile; the
        // others get the command, and one box names those it did not reach.
        carriedcommands::Gathered told;
        for (const auto& w : walk) {
            if (!w->AllowGroupControl || !oneOf(w->State, c.states)) continue;
            if (index <= 2) {
                if (carriedcommands::refusedWhileAwaited(*w)) continue;
                // The free session: state 7 and its journal row at once.
                if (index == 2) modFunctions::subSessionOpenFree(*w);
                else modGlobalFunctions::funSendData(w->Cnx, protocol::encode(c.tag), true);
                told.reached(*w);
                continue;
            }
            if (oneOf(w->State, c.unpauseFirst)) {
                carriedcommands::give(*w, protocol::out::UnPauseWksn);
                QApplication::processEvents();
            }
            carriedcommands::give(*w, c.tag);
        }
        told.finish();
    });
}

void WorkstationConsole::openSelectionPopup() {
    if (popup_) popup_->close();
    auto* popup = new frmWksnSelectionPopup(host.window, [this] {
        // Choosing the option runs its click handler.
        p.optConsoleWorkstationsAll->setChecked(true);
        optConsoleWorkstationsAll_Click();
    });
    popup_ = popup;
    // Directly below button 8, its right edge on the button's right edge.
    QPushButton* b = p.cmdConsoleButtons[8];
    const QPoint corner = b->mapToGlobal(QPoint(b->width(), b->height()));
    popup->move(corner.x() - popup->width(), corner.y());
    popup->show();
    popup->activateWindow();
    popup->lstWorkstations->setFocus();
}

// The choice of all or some workstations leaves the focus where it was
// given (on the option, where the arrow keys choose among the options):
// moved to the page's tab strip as designed, the next arrow turned the page.
void WorkstationConsole::optConsoleWorkstationsAll_Click() {
    guardShow(QStringLiteral("frmMain.optConsoleWorkstationsAll_ClickError"), [&] {
        for (const auto& e : colWorkstations) e.item->AllowGroupControl = true;
        p.lblConsoleWksnControl->setText(res(10634));
        // Button 8 (its list closed with every line ticked) is turned off:
        // the focus on it goes to the choice now made, not on to whatever
        // follows it.
        QPushButton* choose = p.cmdConsoleButtons[8];
        if (host.window && host.window->focusWidget() == choose) modGlobalFunctions::funSetFocus(p.optConsoleWorkstationsAll);
        choose->setEnabled(false);
    });
}

void WorkstationConsole::optConsoleWorkstationsSome_Click() {
    guardShow(QStringLiteral("frmMain.optConsoleWorkstationsSome_ClickError"), [&] {
        p.cmdConsoleButtons[8]->setEnabled(true);
        p.lblConsoleWksnControl->setText(res(10635));
        cmdConsoleButtons_Click(8);
    });
}

}  // namespace console

namespace modFunctions {
void subUpdateUIConsole() {
    if (auto* c = console::WorkstationConsole::instance()) c->subUpdateUIConsole();
}
}  // namespace modFunctions
