// What a screen reader meets in the operators' windows: every control that
// takes input has a name, and no two controls of a view share one; and what
// the keyboard meets: Tab reaches every control once a round, in reading order.
#include "operators_fixture.h"

#include "core/settings.h"
#include "operators/frm_logon.h"
#include "operators/frm_passwd_change.h"
#include "operators/frm_passwd_change_user.h"
#include "operators/frm_passwd_close.h"
#include "operators/frm_user_admin.h"
#include "operators/frm_user_admin_config.h"
#include "support/reader_names.h"
#include "support/tab_walk.h"

#include <QCoreApplication>
#include <QDialog>
#include <gtest/gtest.h>

class ReaderNames : public OperatorsTest {
protected:
    void walk(QDialog& window, const char* what) {
        SCOPED_TRACE(what);
        window.show();
        QCoreApplication::processEvents();
        expectEveryControlNamedOnce(&window);
        expectTabWalksInReadingOrder(&window);
        window.hide();
    }
};

TEST_F(ReaderNames, EveryControlOfTheLogOnAndPasswordWindowsIsNamedOnce) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    objCurrentUser = account(QStringLiteral("anna"), QStringLiteral("pw"));
    frmLogon logon;
    walk(logon, "log-on");
    frmPasswdClose close;
    walk(close, "quit password");
    frmPasswdChange change;
    walk(change, "administrator's password");
    frmPasswdChangeUser own;
    walk(own, "operator's password");
}

TEST_F(ReaderNames, EveryControlOfTheOperatorAdministrationAndItsEditorIsNamedOnce) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    strAdminPassword = QStringLiteral("adm");
    frmUserAdmin admin;
    walk(admin, "administration");
    frmUserAdminConfig editor;
    walk(editor, "editor");
}
