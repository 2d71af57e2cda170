// What Return, Enter and Space press in the operators' windows: the button
// that has the focus, as a click on it does, never the window's default.
// With the focus on "เพิ่ม..." (add), Return closed the administration.
#include "operators_fixture.h"

#include "core/settings.h"
#include "database/db_main.h"
#include "operators/frm_logon.h"
#include "operators/frm_passwd_change.h"
#include "operators/frm_passwd_change_user.h"
#include "operators/frm_passwd_close.h"
#include "operators/frm_user_admin.h"
#include "operators/frm_user_admin_config.h"
#include "support/toggle_ways.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
class ButtonKeys : public OperatorsTest {
protected:
    // Each trial starts with anna's account alone, anna logged on, the
    // administrator's password "adm" and no shutdown.
    void takeBack() {
        dbMain.run(QStringLiteral("DELETE FROM users"));
        addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
        objCurrentUser = account(QStringLiteral("anna"), QStringLiteral("pw"));
        strAdminPassword = QStringLiteral("adm");
        shutdowns = 0;
    }
    // Who is logged on, the accounts there are, the administrator's
    // password, the shutdowns and the boxes asked since the last look.
    std::function<QStringList()> done() {
        return [this, asked = boxesAsked(env.presenter)] {
            QStringList seen = asked();
            seen << QStringLiteral("operator: ") + objCurrentUser.login
                 << QStringLiteral("accounts: %1").arg(dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt())
                 << QStringLiteral("administrator's password: ") + strAdminPassword
                 << QStringLiteral("shutdowns: %1").arg(shutdowns);
            return seen;
        };
    }
    template <class W>
    std::unique_ptr<QWidget> shown(W* w, const std::function<void(W&)>& set = {}) {
        w->show();
        QApplication::processEvents();
        if (set) set(*w);
        return std::unique_ptr<QWidget>(w);
    }
};
}  // namespace

TEST_F(ButtonKeys, EveryButtonOfTheOperatorsWindowsIsPressedByItsKeysAsByAClick) {
    const auto typed = [](QLineEdit* box, const char* text) { box->setText(QString::fromLatin1(text)); };
    expectKeysPressAsAClick({
        {"log-on, anna typed", [&] {
             takeBack();
             return shown<frmLogon>(new frmLogon, [&](frmLogon& w) {
                 typed(w.txtLogin, "anna");
                 typed(w.txtPasswd, "pw");
             });
         }},
        {"quit password typed", [&] {
             takeBack();
             return shown<frmPasswdClose>(new frmPasswdClose, [&](frmPasswdClose& w) { typed(w.txtPassword, "pw"); });
         }},
        {"administrator's password, a new one typed", [&] {
             takeBack();
             return shown<frmPasswdChange>(new frmPasswdChange, [&](frmPasswdChange& w) {
                 typed(w.txtOldPassword, "adm");
                 typed(w.txtNewPassword, "new");
                 typed(w.txtCheckNewPassword, "new");
             });
         }},
        {"operator's password", [&] {
             takeBack();
             return shown<frmPasswdChangeUser>(new frmPasswdChangeUser);
         }},
        {"administration, locked", [&] {
             takeBack();
             return shown<frmUserAdmin>(new frmUserAdmin);
         }},
        {"administration, unlocked", [&] {
             takeBack();
             return shown<frmUserAdmin>(new frmUserAdmin, [&](frmUserAdmin& w) {
                 w.chkLocked->click();
                 typed(w.txtLockedPassword, "adm");
                 w.cmdUnlockOptions->click();
             });
         }},
        {"editor, nid typed in", [&] {
             takeBack();
             return shown<frmUserAdminConfig>(new frmUserAdminConfig, [&](frmUserAdminConfig& w) {
                 w.cmdAdd->setVisible(true);
                 typed(w.txtLogin, "nid");
             });
         }}},
                            done());
}
