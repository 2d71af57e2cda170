// The administrator-password lock and the enabling rules.
#include "options_fixture.h"

#include "core/messages.h"
#include "core/settings.h"
#include "core/up_down.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>

namespace {
// These are the base names of the controls that stay usable while the dialog is locked: the tab
// strip, the padlock, the password box, its button, frames and labels, and Cancel. Every other
// control in controls() must be disabled.
const QStringList kStayEnabled = {"tbsTabs",          "chkLocked",         "txtLockedPassword",
                                  "cmdUnlockOptions", "cmdCancel",         "fraAdminPassword",
                                  "fraLocked",        "lblLockedPassword", "lblLocked"};
}

TEST_F(OptionsTest, WithAPasswordTheDialogOpensLockedAndOnlyTheLockAndTabsWork) {
    strAdminPassword = QStringLiteral("Secret");
    auto dialog = openDialog();
    EXPECT_TRUE(dialog->isLocked());
    // The padlock is unticked while locked and ticked while unlocked, as the tests below confirm.
    EXPECT_FALSE(dialog->chkLocked->isChecked());
    EXPECT_TRUE(dialog->lblLocked->isVisible());
    EXPECT_FALSE(dialog->fraAdminPassword->isVisible());
    for (QWidget* c : dialog->controls()) {
        // Only the part before the first underscore is compared, so a name carrying an underscore
        // suffix is matched by its base name.
        const QString base = c->objectName().section(u'_', 0, 0);
        EXPECT_EQ(enabled(c), kStayEnabled.contains(base)) << c->objectName().toStdString();
    }
    // The tabs still switch pages while locked: tab 3 shows fraOptions[4] and hides fraOptions[1].
    dialog->tbsTabs->setCurrentIndex(3);
    EXPECT_TRUE(dialog->fraOptions[4]->isVisible());
    EXPECT_FALSE(dialog->fraOptions[1]->isVisible());
    // Escape is the cancel button; nothing was edited.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(OptionsTest, OnlyTheExactPasswordUnlocks) {
    strAdminPassword = QStringLiteral("Secret");
    auto dialog = openDialog();
    dialog->chkLocked->click();
    EXPECT_TRUE(dialog->fraAdminPassword->isVisible());
    // While the password frame shows, the unlock button is the default one, which is why Return in
    // the box further down presses it.
    EXPECT_TRUE(dialog->cmdUnlockOptions->isDefault());
    // Each of these four texts differs from the password only by case, by a leading or trailing
    // space, or by being empty. The match is exact, and every refusal empties the box.
    for (const char* wrong : {"secret", " Secret", "Secret ", ""}) {
        dialog->txtLockedPassword->setText(QLatin1String(wrong));
        dialog->cmdUnlockOptions->click();
        EXPECT_TRUE(dialog->isLocked()) << wrong;
        EXPECT_TRUE(dialog->txtLockedPassword->text().isEmpty());
    }
    // Each refusal raises one message box numbered 3, so four wrong tries give a count of 4.
    EXPECT_EQ(env.presenter.count(3), 4);
    dialog->txtLockedPassword->setText(QStringLiteral("Secret"));
    // Enter in the box presses the unlock button.
    QTest::keyClick(dialog->txtLockedPassword, Qt::Key_Return);
    EXPECT_FALSE(dialog->isLocked());
    EXPECT_TRUE(dialog->lblUnlocked->isVisible());
    EXPECT_FALSE(dialog->fraAdminPassword->isVisible());
    // After unlocking, Save becomes the default button and the padlock's picture property turns
    // from 1 to 2. Locking again below sets it back to 1.
    EXPECT_TRUE(dialog->cmdSave->isDefault());
    EXPECT_TRUE(enabled(dialog->cmdSave));
    EXPECT_EQ(dialog->chkLocked->property("picture").toInt(), 2);
    // Unticking locks again and empties the box.
    dialog->chkLocked->click();
    EXPECT_TRUE(dialog->isLocked());
    EXPECT_FALSE(enabled(dialog->cmdSave));
    EXPECT_EQ(dialog->chkLocked->property("picture").toInt(), 1);
}

// The first-run wizard's way in: unlocked for the administrator who has just
// set the password, as the password typed at the padlock unlocks; locking
// again works as ever.
TEST_F(OptionsTest, UnlockedForTheAdministratorAsThePasswordTypedUnlocks) {
    strAdminPassword = QStringLiteral("Secret");
    auto dialog = openDialog();
    ASSERT_TRUE(dialog->isLocked());
    // This unlocks without a password being typed and leaves the same state as a typed unlock:
    // padlock ticked, Save default and enabled, picture 2, and no message box shown.
    dialog->unlockForAdministrator();
    EXPECT_FALSE(dialog->isLocked());
    EXPECT_TRUE(dialog->chkLocked->isChecked());
    EXPECT_TRUE(dialog->lblUnlocked->isVisible());
    EXPECT_FALSE(dialog->lblLocked->isVisible());
    EXPECT_FALSE(dialog->fraAdminPassword->isVisible());
    EXPECT_TRUE(dialog->cmdSave->isDefault());
    EXPECT_TRUE(enabled(dialog->cmdSave));
    EXPECT_EQ(dialog->chkLocked->property("picture").toInt(), 2);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    // Locking afterwards behaves as it does after a typed unlock and leaves the password box
    // empty.
    dialog->chkLocked->click();
    EXPECT_TRUE(dialog->isLocked());
    EXPECT_TRUE(dialog->txtLockedPassword->text().isEmpty());
}

// A reader hears the toggle by what its tick means: "Unlock", ticked while
// unlocked (it said "Lock", ticked, of options unlocked, and "Lock", not
// ticked, of options locked).
TEST_F(OptionsTest, WithoutAPasswordTheToggleUnlocksWithoutAsking) {
    // SetUp clears the password, so the dialog opens unlocked with the padlock ticked.
    auto dialog = openDialog();
    EXPECT_FALSE(dialog->isLocked());
    EXPECT_TRUE(dialog->chkLocked->isChecked());
    // The accessible interface reports the padlock's name and its checked state, and that state
    // follows each click.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(dialog->chkLocked);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Unlock"));
    EXPECT_TRUE(read->state().checked);
    dialog->chkLocked->click();
    EXPECT_TRUE(dialog->isLocked());
    EXPECT_FALSE(read->state().checked);
    // Without a password, clicking the padlock while locked unlocks at once, with no password
    // frame and no message box.
    dialog->chkLocked->click();
    EXPECT_FALSE(dialog->isLocked());
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(OptionsTest, UnlockingEnablesAllButTheRuledControls) {
    // The settings below are set before opening, so that after unlocking each control in off is
    // still held disabled by a rule and each control in on is not.
    intModifyLockdown = 0;
    intLockNoFileSystemAccess = 1;
    intLockNoFileSystemAccessType = 1;
    intDBBackup = 0;
    intCrdBonusActive = 0;
    intCliBonusActive = 1;
    intCliEnableExpiry = 0;
    blnAutoWksnConnection = true;
    intLogURLs = 0;
    intModifyMsgLogoFiles = 0;
    intDefaultMode = 1;
    intActivateCards = 1;
    intActivateClients = 0;
    intPostPaidSubMode = 1;
    strAdminPassword = QStringLiteral("pw");
    auto dialog = openDialog();
    dialog->chkLocked->click();
    dialog->txtLockedPassword->setText(QStringLiteral("pw"));
    dialog->cmdUnlockOptions->click();
    ASSERT_FALSE(dialog->isLocked());

    // These pairings with the settings above are confirmed by the next test, which changes the
    // driving controls. No backup disables the backup path. An inactive card bonus disables its
    // threshold. No client expiry disables the purge delta. Automatic connection disables the port
    // box. No URL logging disables the time span. Sub-mode 1 disables dtpPostpaidSsEndIncr.
    const QList<QWidget*> off = {dialog->chkWksnLock[0], dialog->chkWksnLock[6], dialog->cmbWksnLockDrives,
                                 dialog->cmdWksnLockDrives, dialog->fxgServices, dialog->fxgRecharges,
                                 dialog->chkBackupDBSendToWksn, dialog->txtDBBackupPath, dialog->cmdDBBackupPath,
                                 dialog->dtpCrdBonusTime, dialog->txtCrdBonusThreshold, dialog->lbl[67], dialog->lbl[68],
                                 dialog->chkCliAutoPurge, dialog->udCliPurgeDelta, dialog->lblCliPurgeDelta, dialog->lbl[15],
                                 dialog->txtPortNum, dialog->lbl[3], dialog->cmbURLtimespan, dialog->txtPathLogo,
                                 dialog->cmdPrevIntro, dialog->lbl[70], dialog->optUsageDefault[4],
                                 dialog->dtpPostpaidSsEndIncr, dialog->lbl[89], dialog->cmdStatsTimeDelete,
                                 dialog->cmdCrdTypeDelete, dialog->optServiceStockMode[0], dialog->optStatsGraphType[1]};
    for (QWidget* c : off) EXPECT_FALSE(enabled(c)) << c->objectName().toStdString();
    // cmdSave being on shows that the unlock took effect. chkStartForceWksnsConnected is on
    // because intDefaultMode is 1.
    const QList<QWidget*> on = {dialog->chkWksnLockdown, dialog->dtpCliBonusTime, dialog->txtCliBonusThreshold,
                                dialog->chkStartForceWksnsConnected, dialog->optUsageDefault[2], dialog->cmdForbidAppDelete,
                                dialog->txtSessClnRestoreIEHomePagePath, dialog->optStatsGraphType[0], dialog->cmdSave};
    for (QWidget* c : on) EXPECT_TRUE(enabled(c)) << c->objectName().toStdString();
}

// Each driving control, changed by the operator, re-applies its rule.
TEST_F(OptionsTest, DrivingControlsEnableAndDisableTheirDependents) {
    // No password is set, so the dialog opens unlocked. Lockdown may be modified, and the drive
    // controls depend on chkWksnLock[4].
    intModifyLockdown = 1;
    intLockNoFileSystemAccess = 0;
    intLockNoFileSystemAccessType = 1;
    auto dialog = openDialog();

    dialog->chkWksnLock[4]->setChecked(true);
    EXPECT_TRUE(enabled(dialog->cmbWksnLockDrives));
    EXPECT_TRUE(enabled(dialog->cmdWksnLockDrives));
    // Item 0 of the drive list disables the button that opens the drive window. Item 1, chosen
    // again next, is the choice of specific drives.
    dialog->cmbWksnLockDrives->setCurrentIndex(0);
    EXPECT_FALSE(enabled(dialog->cmdWksnLockDrives));
    dialog->cmbWksnLockDrives->setCurrentIndex(1);
    // Turning lockdown off disables every lock box and the drive list but keeps their ticks, and
    // marks the lockdown as changed.
    dialog->chkWksnLockdown->setChecked(false);
    for (QCheckBox* c : dialog->chkWksnLock) EXPECT_FALSE(enabled(c));
    EXPECT_FALSE(enabled(dialog->cmbWksnLockDrives));
    EXPECT_TRUE(dialog->chkWksnLock[4]->isChecked());
    EXPECT_TRUE(dialog->blnLockdownChanged);

    dialog->chkBackupDB->setChecked(false);
    EXPECT_FALSE(enabled(dialog->txtDBBackupPath));
    dialog->chkBackupDB->setChecked(true);
    EXPECT_TRUE(enabled(dialog->chkBackupDBSendToWksn));

    dialog->optWksnCnxManual->setChecked(true);
    EXPECT_TRUE(enabled(dialog->txtPortNum));
    dialog->optWksnCnxAuto->setChecked(true);
    EXPECT_FALSE(enabled(dialog->txtPortNum));

    dialog->chkWksnMsgLogoUpload->setChecked(true);
    EXPECT_TRUE(enabled(dialog->cmdShellSessionPaused));
    dialog->chkWksnMsgLogoUpload->setChecked(false);
    EXPECT_FALSE(enabled(dialog->cmdShellSessionPaused));
    // Turning the logo upload off disables its button but leaves the text in txtPathIntro in
    // place.
    EXPECT_FALSE(dialog->txtPathIntro->text().isEmpty());

    // The mode is picked by its item data, not by its position. Mode 0 disables forcing the
    // workstations connected; mode 1 enables it without ticking it.
    dialog->cmbWksnDefaultMode->setCurrentIndex(dialog->cmbWksnDefaultMode->findData(0));
    EXPECT_FALSE(enabled(dialog->chkStartForceWksnsConnected));
    dialog->cmbWksnDefaultMode->setCurrentIndex(dialog->cmbWksnDefaultMode->findData(1));
    EXPECT_TRUE(enabled(dialog->chkStartForceWksnsConnected));
    EXPECT_FALSE(dialog->chkStartForceWksnsConnected->isChecked());

    dialog->chkCliEnableExpiry->setChecked(false);
    EXPECT_FALSE(enabled(dialog->udCliPurgeDelta));
    dialog->chkCrdBonus->setChecked(true);
    EXPECT_TRUE(enabled(dialog->txtCrdBonusThreshold));
    dialog->chkEnableLoggingURLs->setChecked(true);
    EXPECT_TRUE(enabled(dialog->cmbURLtimespan));
    // Post-paid sub-mode 2 enables the end-increment time, and sub-mode 1 disables it again.
    dialog->optPostpaidSsModeRechSubMode[2]->setChecked(true);
    EXPECT_TRUE(enabled(dialog->dtpPostpaidSsEndIncr));
    dialog->optPostpaidSsModeRechSubMode[1]->setChecked(true);
    EXPECT_FALSE(enabled(dialog->dtpPostpaidSsEndIncr));
}

// Space on the padlock moved the focus to the tab strip when it locked (the
// operators' padlock keeps it). It keeps the focus wherever nothing is to be
// typed, and moves it once, straight to where it ends: the password box when
// one is asked; without a password the unlocking went by that box first.
TEST_F(OptionsTest, SpaceOnThePadlockKeepsTheFocusWhereNothingIsToBeTyped) {
    // The test runs once without a password and once with one, and the scoped trace names the run
    // that failed.
    for (const QString& password : {QString(), QStringLiteral("Secret")}) {
        SCOPED_TRACE(password.toStdString());
        strAdminPassword = password;
        auto dialog = openDialog();
        // The window must be active, otherwise setFocus would not move the focus and focusChanged
        // would not be emitted.
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        if (!password.isEmpty()) {
            dialog->chkLocked->click();
            dialog->txtLockedPassword->setText(password);
            dialog->cmdUnlockOptions->click();
        }
        ASSERT_FALSE(dialog->isLocked());
        dialog->chkLocked->setFocus(Qt::TabFocusReason);
        QStringList moved;
        // This records the object name of each widget that gains the focus, or "nothing" when the
        // focus leaves every widget, so the list shows each move in order.
        const QMetaObject::Connection watching = QObject::connect(
            qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) { moved << (now ? now->objectName() : QStringLiteral("nothing")); });
        QTest::keyClick(dialog->chkLocked, Qt::Key_Space);
        EXPECT_TRUE(dialog->isLocked()) << "Space did not lock";
        EXPECT_EQ(moved, QStringList()) << "locking moved the focus";
        QTest::keyClick(dialog->chkLocked, Qt::Key_Space);
        // The connection is dropped before moved goes out of scope, since the lambda holds it by
        // reference and qApp outlives this pass of the loop.
        QObject::disconnect(watching);
        EXPECT_EQ(dialog->isLocked(), !password.isEmpty());
        // With a password, the second Space leaves the dialog locked and moves the focus once,
        // straight to the password box. Without one, it unlocks with no move at all.
        EXPECT_EQ(moved, password.isEmpty() ? QStringList() : QStringList{QStringLiteral("txtLockedPassword")});
    }
}
