// The tray icon: blinking with the queued notices, the rotating tip, the
// hide and show commands, the tray menu and the log-off after a time hidden.
//
// On a desktop without a notification area the window hides to the task bar
// (minimised) instead, so that it can always be brought back; restoring it
// from there is the show command.
#include "core/app_error.h"
#include "core/constants.h"
#include "core/resources.h"
#include "core/statusbar.h"
#include "core/user.h"
#include "shell/dialog_flags.h"
#include "shell/frm_main.h"
#include "shell/shell_calls.h"
#include "core/timer_guard.h"
#include "shell/tray_icon.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <cmath>

void frmMain::Form_MouseMove(int button, int shift, double x, double y) {
    guardShow(QStringLiteral("frmMain.Form_MouseMoveError"), [&] {
        const long code = std::lround(x);
        if (button == 1 && (code == 515 || code == 7725)) {
            if (isShownForTray()) mnuSysTrayHide_Click();
            else mnuSysTrayShow_Click();
        } else if (button == 2 && (code == 516 || code == 7740)) {
            const bool shown = isShownForTray();
            mnuSysTrayShow->setVisible(!shown);
            mnuSysTrayHide->setVisible(shown);
            mnuSysTrayHide->setEnabled(!shell::anyDialogOpen());
            mnuSysTray->setDefaultAction(shown ? mnuSysTrayHide : mnuSysTrayShow);
            mnuSysTray->popup(QCursor::pos());
        }
    });
}

void frmMain::mnuSysTrayHide_Click() {
    guardShow(QStringLiteral("frmMain.mnuSysTrayHide_ClickError"), [&] {
        if (shell::anyDialogOpen()) return;
        hideToTray();
        tmrSystTrayLogoff.start();
        blnLogoffDue = false;
    });
}

void frmMain::mnuSysTrayShow_Click() {
    guardShow(QStringLiteral("frmMain.mnuSysTrayShow_ClickError"), [&] {
        showFromTray();
        tmrSystTrayLogoff.stop();
        if (blnLogoffDue) shell::calls().userLogoff(objCurrentUser, false);
    });
}

void frmMain::hideToTray() {
    hiddenToTray_ = true;
    if (shell::trayAvailable()) hide();
    else showMinimized();
}

void frmMain::showFromTray() {
    hiddenToTray_ = false;
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
}

void frmMain::tmrSystTrayLogoff_Timer() {
    shell::guardTimer(tmrSystTrayLogoff, QStringLiteral("frmMain.tmrSystTrayLogoff_TimerError"), [&] {
        // 16-bit count: from the largest value it wraps to the most negative.
        intHiddenMinutes = static_cast<qint16>(static_cast<quint16>(intHiddenMinutes) + 1u);
        if (intHiddenMinutes == conConstRecord.srvHiddenLogoffTime) {
            tmrSystTrayLogoff.stop();
            blnLogoffDue = true;
            intHiddenMinutes = 0;
        }
    });
}

void frmMain::tmrSystTrayUpdate_Timer() {
    shell::guardTimer(tmrSystTrayUpdate, QStringLiteral("frmMain.tmrSystTrayUpdate_TimerError"), [&] {
        if (blnSysTrayBlink) {
            if (!colStatusBarMessages.isEmpty()) {
                ++intSysTrayIndex;
                if (intSysTrayIndex > colStatusBarMessages.count()) intSysTrayIndex = 1;
                const auto notice = colStatusBarMessages.at(intSysTrayIndex);
                nidSystTray->iconIndex = notice->ImageIndex;
                nidSystTray->tip = modFunctions::funLoadResString(10000) + QStringLiteral(" - ") + notice->Text;
            } else {
                nidSystTray->iconIndex = 1;
                nidSystTray->tip = modFunctions::funLoadResString(10000);
            }
        } else {
            nidSystTray->iconIndex = 1;
        }
        blnSysTrayBlink = !blnSysTrayBlink;
        nidSystTray->modify();
    });
}

void frmMain::refreshMinimizeToTray() { mnuMinimizeToSysTray->setEnabled(!shell::anyDialogOpen()); }
