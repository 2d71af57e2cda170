// What the keyboard meets in the views of the operators' windows that open
// by what the operator does (the reader-names walk meets the others): Tab
// reaches every control once a round, in reading order, and leaves the
// operators' table.
#include "operators_fixture.h"

#include "core/settings.h"
#include "operators/frm_logon.h"
#include "operators/frm_user_admin.h"
#include "operators/frm_user_admin_config.h"
#include "support/tab_walk.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

TEST_F(OperatorsTest, TheLogOnWithALoginTypedAndEachViewOfTheAdministrationAreWalkedInReadingOrder) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    addAccount(QStringLiteral("somchai"), QStringLiteral("pw"));
    frmLogon logon;
    logon.txtLogin->setText(QStringLiteral("anna"));  // the button enabled, after the boxes
    expectTabWalksInReadingOrder(&logon);

    strAdminPassword = QStringLiteral("adm");
    frmUserAdmin admin;
    admin.chkLocked->click();
    {
        SCOPED_TRACE("password entry");
        expectTabWalksInReadingOrder(&admin);
    }
    admin.txtLockedPassword->setText(QStringLiteral("adm"));
    admin.cmdUnlockOptions->click();
    ASSERT_TRUE(admin.cmdModify->isEnabled());
    {
        SCOPED_TRACE("unlocked");
        expectTabWalksInReadingOrder(&admin);
    }
    for (bool modify : {false, true}) {
        SCOPED_TRACE(modify ? "editor, modify" : "editor, add");
        frmUserAdminConfig editor;
        (modify ? editor.cmdModify : editor.cmdAdd)->setVisible(true);
        editor.txtLogin->setText(QStringLiteral("nid"));
        expectTabWalksInReadingOrder(&editor);
    }
}
