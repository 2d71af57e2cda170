// The log-on window's boxes, the quit password, the administrator password
// and the operator's own password windows, driven as an operator would.
#include "core/constants.h"
#include "core/helpers.h"
#include "core/password_hash.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "database/db_main.h"
#include "operators/frm_logon.h"
#include "operators/frm_passwd_change.h"
#include "operators/frm_passwd_change_user.h"
#include "operators/frm_passwd_close.h"
#include "operators/logon.h"
#include "operators_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Reads the administrator password as the registry settings hold it under General/Password. It
// gives "-" when nothing is stored, so a test can tell an untouched store from any stored value,
// the empty one included.
QString storedAdminPassword() {
    return modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("General"), QStringLiteral("Password"),
                                               QStringLiteral("-"))
        .toString();
}

// Types into the three boxes of a password-change window and presses Change.
template <class W>
void change(W& w, const QString& old, const QString& fresh, const QString& again) {
    // The boxes are emptied first because a refused change leaves some of them filled, and
    // typeText would add to what is left. A wrong old password keeps the new ones; a mismatch
    // keeps the old one.
    for (QLineEdit* box : {w.txtOldPassword, w.txtNewPassword, w.txtCheckNewPassword}) box->clear();
    typeText(w.txtOldPassword, old);
    typeText(w.txtNewPassword, fresh);
    typeText(w.txtCheckNewPassword, again);
    QTest::mouseClick(w.cmdChange, Qt::LeftButton);
}

using PasswordWindows = OperatorsTest;
}  // namespace

TEST_F(PasswordWindows, TheLogOnButtonNeedsALoginAndThePasswordBoxMasksTwentyCharacters) {
    frmLogon w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("RorizArur -Derava & Dovera - เข้าสู่ระบบ"));
    EXPECT_FALSE(w.cmdLogon->isEnabled());
    QTest::keyClicks(w.txtLogin, QStringLiteral("a"));
    EXPECT_TRUE(w.cmdLogon->isEnabled());
    QTest::keyClick(w.txtLogin, Qt::Key_Backspace);
    EXPECT_FALSE(w.cmdLogon->isEnabled());
    // Twenty-five keys are typed so that the five beyond the box's limit are dropped: 25 typed
    // gives 20 kept, shown as 20 asterisks.
    QTest::keyClicks(w.txtPasswd, QString(25, u'x'));
    EXPECT_EQ(w.txtPasswd->text().size(), 20);
    EXPECT_EQ(w.txtPasswd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.txtPasswd->displayText(), QString(20, u'*'));
    EXPECT_EQ(w.txtLogin->maxLength(), 255);
}

TEST_F(PasswordWindows, QuittingTakesTheOperatorsOwnExactPasswordAndCancelKeepsTheServerRunning) {
    // The stored password is "Pw 1". The wrong tries differ only in case ("pw 1") or by a trailing
    // space ("Pw 1 "), so the check is exact, neither case-folded nor trimmed.
    objCurrentUser = account(QStringLiteral("anna"), QStringLiteral("Pw 1"));
    int attempts = 0;
    // This runs while subQuitPassword waits in the window's exec(). Each wrong Return empties the
    // box and leaves the window open. The shutdown hook stays uncalled until the right password is
    // followed by a click on cmdQuit.
    std::function<void(frmPasswdClose&)> attempt = [&](frmPasswdClose& w) {
        EXPECT_EQ(w.lbl[0]->text(), QStringLiteral("กรุณาป้อนรหัสผ่านออก RorizArur -Derava & Dovera"));
        for (const char* wrong : {"pw 1", "Pw 1 "}) {
            QTest::keyClicks(w.txtPassword, QString::fromLatin1(wrong));
            QTest::keyClick(w.txtPassword, Qt::Key_Return);
            EXPECT_TRUE(w.txtPassword->text().isEmpty());
            EXPECT_TRUE(w.isVisible());
            ++attempts;
        }
        EXPECT_EQ(shutdowns, 0);
        QTest::keyClicks(w.txtPassword, QStringLiteral("Pw 1"));
        QTest::mouseClick(w.cmdQuit, Qt::LeftButton);
    };
    // The action is registered before the call because subQuitPassword does not return until the
    // modal window closes.
    whenModal(attempt);
    modFunctions::subQuitPassword(window.get());  // the core's helper shows our window
    EXPECT_EQ(attempts, 2);
    // Each of the two refusals shows message 3, hence {3, 3}. The single shutdown comes from the
    // accepted try.
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{3, 3}));
    EXPECT_EQ(shutdowns, 1);

    // Escape cancels the second window, so the count stays at the 1 left by the first run.
    whenModal<frmPasswdClose>([](frmPasswdClose& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    modFunctions::subQuitPassword(window.get());
    EXPECT_EQ(shutdowns, 1);
}

TEST_F(PasswordWindows, TheAdministratorPasswordIsCheckedStoredScrambledAndSentToEveryWorkstation) {
    WireTap workstation;
    strAdminPassword = QStringLiteral("Old");
    // The NO_PWD notice is put up beforehand so that the accepted change can be seen to remove it.
    modFunctions::funStatusBarMessageAdd(QStringLiteral("none"), 4, QStringLiteral("NO_PWD"));
    frmPasswdChange w;
    w.show();

    // The old password differs from "Old" only in case. It is refused with message 3, and only the
    // old box is emptied.
    change(w, QStringLiteral("old"), QStringLiteral("New 1"), QStringLiteral("New 1"));
    EXPECT_TRUE(w.txtOldPassword->text().isEmpty());
    EXPECT_EQ(w.txtNewPassword->text(), QStringLiteral("New 1"));
    // Here the confirmation differs in case. It is refused with message 4, which empties both new
    // boxes and keeps the old one. Neither refusal touches memory, the registry or the
    // workstation.
    change(w, QStringLiteral("Old"), QStringLiteral("New 1"), QStringLiteral("new 1"));
    EXPECT_TRUE(w.txtNewPassword->text().isEmpty() && w.txtCheckNewPassword->text().isEmpty());
    EXPECT_EQ(w.txtOldPassword->text(), QStringLiteral("Old"));
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{3, 4}));
    EXPECT_EQ(strAdminPassword, QStringLiteral("Old"));
    EXPECT_EQ(storedAdminPassword(), QStringLiteral("-"));
    EXPECT_TRUE(workstation.take().isEmpty());

    // On success the window closes and memory holds "New 1". The registry holds it scrambled with
    // registryName as key, and the connected workstation receives the passwordAdmin frame.
    change(w, QStringLiteral("Old"), QStringLiteral("New 1"), QStringLiteral("New 1"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(strAdminPassword, QStringLiteral("New 1"));
    EXPECT_EQ(storedAdminPassword(), scrambler::scramblePassword(QStringLiteral("New 1"), resources::registryName()));
    EXPECT_EQ(workstation.take(), passwordAdmin(QStringLiteral("New 1")));
    EXPECT_FALSE(colStatusBarMessages.contains(QStringLiteral("NO_PWD")));
}

TEST_F(PasswordWindows, AnEmptyAdministratorPasswordIsAcceptedAndRaisesTheNotice) {
    WireTap workstation;
    strAdminPassword.clear();
    frmPasswdChange w;
    w.show();
    // Three empty boxes match an empty current password, so the change is accepted. It is still
    // broadcast, and the notice is raised with its Thai text and image 4.
    change(w, QString(), QString(), QString());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(workstation.take(), passwordAdmin(QString()));
    ASSERT_TRUE(colStatusBarMessages.contains(QStringLiteral("NO_PWD")));
    EXPECT_EQ(colStatusBarMessages.item(QStringLiteral("NO_PWD"))->Text, QStringLiteral("ยังไม่มีการกำหนดรหัสผู้จัดการร้าน"));
    EXPECT_EQ(colStatusBarMessages.item(QStringLiteral("NO_PWD"))->ImageIndex, 4);
}

TEST_F(PasswordWindows, AnAdministratorPasswordThatCannotBeStoredChangesNothing) {
    WireTap workstation;
    strAdminPassword = QStringLiteral("Old");
    // The hive's place is taken by a folder: every save fails.
    QFile::remove(env.machineHive());
    ASSERT_TRUE(QDir().mkpath(env.machineHive()));
    frmPasswdChange w;
    w.show();
    change(w, QStringLiteral("Old"), QStringLiteral("New"), QStringLiteral("New"));
    // A failed save shows message 44 only. The window stays open, memory keeps "Old" and nothing
    // is sent. The log text must not contain the new password.
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{44});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(strAdminPassword, QStringLiteral("Old"));
    EXPECT_TRUE(workstation.take().isEmpty());
    EXPECT_FALSE(env.logText().contains(QStringLiteral("New")));
}

TEST_F(PasswordWindows, TheOwnPasswordChangeWritesOnlyThePasswordThenMemoryThenTheWorkstations) {
    WireTap workstation;
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("Anna"));
    objCurrentUser = account(QStringLiteral("anna"), QStringLiteral("pw"));
    objCurrentUser.FullName = QStringLiteral("Anna");
    objCurrentUser.AccessUnblock = true;
    // Meanwhile an administrator renamed the account and took a right away.
    dbMain.run(QStringLiteral("UPDATE users SET full_name = 'Anna B', access_journals = 0"));

    frmPasswdChangeUser w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("เปลี่ยนรหัสผ่าน"));
    // "PW" against the stored "pw" is refused with message 3. The new box keeps its text for the
    // next try.
    change(w, QStringLiteral("PW"), QStringLiteral("new"), QStringLiteral("new"));
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{3});
    EXPECT_EQ(w.txtNewPassword->text(), QStringLiteral("new"));
    // The accepted change updates objCurrentUser.Passwd. The row keeps the administrator's "Anna
    // B|0", showing that only the passwd column is written, as a hash that verifies. With
    // AccessUnblock set, the workstation gets a passwordMangr frame with login and new password.
    change(w, QStringLiteral("pw"), QStringLiteral("new ไทย"), QStringLiteral("new ไทย"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(objCurrentUser.Passwd, QStringLiteral("new ไทย"));
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT full_name || '|' || access_journals FROM users")).toString(), QStringLiteral("Anna B|0"));
    EXPECT_TRUE(passwordhash::verify(dbMain.scalar(QStringLiteral("SELECT passwd FROM users")).toString(), QStringLiteral("new ไทย")));
    EXPECT_EQ(workstation.take(), passwordMangr(QStringLiteral("anna"), QStringLiteral("new ไทย")));

    // Without the unblock right the workstations keep what they have.
    objCurrentUser.AccessUnblock = false;
    frmPasswdChangeUser again;
    again.show();
    // An empty new password is accepted and stored as a hash of the empty string. With
    // AccessUnblock now false, nothing is broadcast.
    change(again, QStringLiteral("new ไทย"), QString(), QString());
    EXPECT_TRUE(objCurrentUser.Passwd.isEmpty());
    EXPECT_TRUE(passwordhash::verify(dbMain.scalar(QStringLiteral("SELECT passwd FROM users")).toString(), QString()));
    EXPECT_TRUE(workstation.take().isEmpty());
}

TEST_F(PasswordWindows, AnOwnPasswordThatCannotBeWrittenStaysTheOldOneEverywhere) {
    WireTap workstation;
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    objCurrentUser = account(QStringLiteral("anna"), QStringLiteral("pw"));
    objCurrentUser.AccessUnblock = true;
    // Closing the test database makes the password write fail. The result is message 44, the
    // window left open, "pw" kept in memory and nothing sent.
    db.close();
    frmPasswdChangeUser w;
    w.show();
    change(w, QStringLiteral("pw"), QStringLiteral("new"), QStringLiteral("new"));
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{44});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(objCurrentUser.Passwd, QStringLiteral("pw"));
    EXPECT_TRUE(workstation.take().isEmpty());
}
