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
#include "support/toggle_ways.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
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

// The padlock was named by its first tip, "Click here to unlock the users",
// and read ticked while the users were unlocked: it said the opposite of
// the window. It is named for what it is, "ปลดล็อค" (unlock), ticked exactly
// while unlocking is asked for or done; its tip says what a click does.
TEST_F(ReaderNames, TheOperatorsPadlockSaysUnlockTickedExactlyWhileUnlocked) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    strAdminPassword = QStringLiteral("adm");
    frmUserAdmin admin;
    admin.show();
    QAccessibleInterface* padlock = QAccessible::queryAccessibleInterface(admin.chkLocked);
    const auto expectRead = [&](bool ticked) {
        EXPECT_EQ(padlock->text(QAccessible::Name), QStringLiteral("ปลดล็อค"));
        EXPECT_TRUE(padlock->state().checkable);
        EXPECT_EQ(bool(padlock->state().checked), ticked);
    };
    expectRead(false);
    EXPECT_FALSE(admin.cmdAdd->isEnabled());
    admin.chkLocked->click();  // unlocking asked for: the password box
    expectRead(true);
    admin.txtLockedPassword->setText(QStringLiteral("adm"));
    admin.cmdUnlockOptions->click();
    ASSERT_TRUE(admin.cmdAdd->isEnabled());
    expectRead(true);
    admin.chkLocked->click();  // locked again
    EXPECT_FALSE(admin.cmdAdd->isEnabled());
    expectRead(false);
}

// Whatever a click ticks in the operators' windows, Space and a screen
// reader's Toggle tick, with the same effects: the editor's eight rights
// (unticking one turns off those that depend on it), and the padlock of the
// administration, locked (the password box shows) and unlocked (it locks).
TEST_F(ReaderNames, EveryCheckBoxReactsToTheKeysAndAReaderAsToAClick) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    strAdminPassword = QStringLiteral("adm");
    const auto shown = [](std::unique_ptr<QWidget> w) {
        w->show();
        QCoreApplication::processEvents();
        return w;
    };
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> windows[] = {
        {"editor", [&] { return shown(std::make_unique<frmUserAdminConfig>()); }},
        {"administration, locked", [&] { return shown(std::make_unique<frmUserAdmin>()); }},
        {"administration, unlocked", [&] {
             auto admin = std::make_unique<frmUserAdmin>();
             admin->chkLocked->click();
             admin->txtLockedPassword->setText(QStringLiteral("adm"));
             admin->cmdUnlockOptions->click();
             return shown(std::move(admin));
         }}};
    for (const auto& [what, build] : windows) {
        SCOPED_TRACE(what);
        const QStringList faults = waysThatDifferFromAClick({build, boxesAsked(env.presenter)});
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}
