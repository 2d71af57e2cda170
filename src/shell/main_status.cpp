// The status bar: the queued notices in panel 1, one every two seconds, the
// operator panel (2), which logs the operator off when clicked, and the
// alarm panel (3): a notice that stays in view takes no turn with the
// others, it shows there for as long as it is queued.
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
    showStatusAlarm();
    StatusPanel* panel = stbStatus->panel(1);
    const int count = colStatusBarMessages.count();
    const auto rotates = [](int i) { return !colStatusBarMessages.at(i)->StaysInView; };
    int next = intStatusBarIndex + step;
    bool found = false;
    for (int looked = 0; looked < count && !found; ++looked) {
        if (next < 1 || next > count) next = 1;
        found = rotates(next);
        if (!found) ++next;
    }
    if (!found) {
        panel->setPicture(1);
        panel->setText(QString());
        return;
    }
    intStatusBarIndex = qint16(next);
    const auto notice = colStatusBarMessages.at(intStatusBarIndex);
    panel->setPicture(notice->ImageIndex);
    panel->setText(notice->Text + u'.');
}

void frmMain::showStatusAlarm() {
    StatusPanel* alarm = stbStatus->panel(3);
    for (int i = 1; i <= colStatusBarMessages.count(); ++i) {
        const auto notice = colStatusBarMessages.at(i);
        if (!notice->StaysInView) continue;
        alarm->setPicture(notice->ImageIndex);
        alarm->setText(notice->Text + u'.');
        alarm->show();
        return;
    }
    alarm->hide();
    alarm->setText(QString());
}

void frmMain::statusNoticeRemoved(const clsStatusBarMessage& removed) {
    // The notice shown has left the queue: the one that took its place is
    // shown now, not at the next turn of the rotation (the first operator
    // made, "no operators" must not stay behind the log-on that follows).
    if (removed.StaysInView) return showStatusAlarm();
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
