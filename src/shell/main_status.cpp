// The status bar: the queued notices in panel 1, one every two seconds, and
// the operator panel (2), which logs the operator off when clicked.
#include "core/statusbar.h"
#include "core/user.h"
#include "shell/frm_main.h"
#include "shell/shell_calls.h"
#include "shell/status_bar.h"
#include "core/timer_guard.h"

#include <QCoreApplication>

void frmMain::tmrStatusBarUpdate_Timer() {
    shell::guardTimer(tmrStatusBarUpdate, QStringLiteral("frmMain.tmrStatusBarUpdate_TimerError"),
                      [&] { showStatusNotice(1); });
}

void frmMain::showStatusNotice(int step) {
    StatusPanel* panel = stbStatus->panel(1);
    if (colStatusBarMessages.isEmpty()) {
        panel->setPicture(1);
        panel->setText(QString());
        return;
    }
    intStatusBarIndex = qint16(intStatusBarIndex + step);
    if (intStatusBarIndex < 1 || intStatusBarIndex > colStatusBarMessages.count()) intStatusBarIndex = 1;
    const auto notice = colStatusBarMessages.at(intStatusBarIndex);
    panel->setPicture(notice->ImageIndex);
    panel->setText(notice->Text + u'.');
}

void frmMain::statusNoticeRemoved(const clsStatusBarMessage& removed) {
    // The notice shown has left the queue: the one that took its place is
    // shown now, not at the next turn of the rotation (the first operator
    // made, "no operators" must not stay behind the log-on that follows).
    if (stbStatus->panel(1)->text() != removed.Text + u'.') return;
    try {
        showStatusNotice(0);
    } catch (...) {
        // The next turn of the rotation reports it.
    }
}

void frmMain::stbStatus_PanelClick(StatusPanel* panel) {
    guardShow(QStringLiteral("frmMain.stbStatus_PanelClickError"), [&] {
        if (!panel || panel->index() != 2) return;
        panel->setBevel(StatusPanel::Bevel::Inset);
        QCoreApplication::processEvents();  // paints the pressed look
        shell::calls().userLogoff(objCurrentUser, true);
        panel->setBevel(StatusPanel::Bevel::Raised);
    });
}
