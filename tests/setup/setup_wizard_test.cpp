// The first-run wizard: the pages and their skips, the field rules, the
// closing, and the finishing with what it stores.
#include "setup_fixture.h"

#include "core/messages.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "core/app_error.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/row_writers.h"
#include "database/users.h"
#include "platform/registry_store.h"
#include "setup/frm_setup_wizard.h"
#include "setup/setup_hooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTest>
#include <QTimer>

namespace {
using modMessageManager::kNo;
using modMessageManager::kYes;

QString machine(const QString& section, const QString& name) {
    return modINIFileFunctions::GetRegSettings(resources::registryName(), section, name, QStringLiteral("<none>")).toString();
}
// The per-user counterpart of machine(), always in the "General" section.
QString user(const QString& name) {
    return modINIFileFunctions::GetRegUserSettings(resources::registryName(), QStringLiteral("General"), name, QStringLiteral("<none>"))
        .toString();
}

class WizardTest : public SetupTest {
protected:
    // Every wizard test starts as the logged-on "admin" with the wizard not yet done in either
    // store. The two status-bar messages are planted so that tests can see which of them finishing
    // removes.
    void SetUp() override {
        SetupTest::SetUp();
        objCurrentUser = clsUser{};
        objCurrentUser.login = QStringLiteral("admin");
        intConfigWizard = 0;
        intConfigWizardUser = 0;
        modFunctions::funStatusBarMessageAdd(QStringLiteral("No operators"), 3, QStringLiteral("NO_USERS"));
        modFunctions::funStatusBarMessageAdd(QStringLiteral("No password"), 3, QStringLiteral("NO_PWD"));
    }
    void TearDown() override {
        objCurrentUser = clsUser{};
        SetupTest::TearDown();
    }
    // Shows the wizard and lets it settle on its first step before the test acts on it.
    std::unique_ptr<frmSetupWizard> open() {
        auto w = std::make_unique<frmSetupWizard>();
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Next until the last page, recording the pages shown.
    static QList<int> forward(frmSetupWizard& w) {
        // The first entry is the step the wizard was on; skipped steps show as gaps, e.g. {0, 1,
        // 3, 4, 5} once a tariff exists. The time is set on step 2 because Next stays disabled
        // there until it is non-zero.
        QList<int> pages{w.intCurrentStep};
        while (w.intCurrentStep < 5) {
            if (w.intCurrentStep == 2) w.dtpRechargeTime->setTime(QTime(1, 0));
            w.cmdNext->click();
            pages << w.intCurrentStep;
        }
        return pages;
    }
    // The reverse walk to step 0; it needs no time set, since Back is not held by the time field.
    static QList<int> backward(frmSetupWizard& w) {
        QList<int> pages{w.intCurrentStep};
        while (w.intCurrentStep > 0) {
            w.cmdBack->click();
            pages << w.intCurrentStep;
        }
        return pages;
    }
    // The owner's entries of the first start: ten places, lock-down, one
    // hour for 20, a password, an operator.
    static void fillIn(frmSetupWizard& w) {
        // Enough for every step's Next to be enabled, so forward() can reach the last page and
        // Finish can store everything.
        w.dtpNumWorkstations->setValue(10);
        w.chkWksnLockdown->setChecked(true);
        w.dtpRechargeTime->setTime(QTime(1, 0));
        w.txtRechargePrice->setText(QStringLiteral("20"));
        w.txtNewPassword->setText(QStringLiteral("S3cret"));
        w.txtCheckNewPassword->setText(QStringLiteral("S3cret"));
        w.txtLogin->setText(QStringLiteral("nok"));
        w.txtFullName->setText(QStringLiteral("Nok Kaew"));
        w.txtUserPasswd->setText(QStringLiteral("pw"));
        w.txtUserPasswdCheck->setText(QStringLiteral("pw"));
    }
};
}  // namespace

TEST_F(WizardTest, TheStepsOfWhatExistsAlreadyAreSkippedAtEachPress) {
    {
        auto w = open();
        EXPECT_TRUE(blnSetupWizardOpen);
        EXPECT_TRUE(w->fraWelcome->isVisible());
        EXPECT_FALSE(w->cmdBack->isVisible());
        // With an empty database nothing is skipped, in either direction.
        EXPECT_EQ(forward(*w), QList<int>({0, 1, 2, 3, 4, 5}));
        EXPECT_TRUE(w->cmdFinish->isVisible());
        EXPECT_FALSE(w->cmdNext->isVisible());
        EXPECT_TRUE(w->cmdFinish->isDefault());
        EXPECT_EQ(backward(*w), QList<int>({5, 4, 3, 2, 1, 0}));
        // A tariff written meanwhile is seen at the next press.
        tariff(QStringLiteral("T"), 60, 20);
        // The tariff step (2) is skipped from the next press on, without reopening the wizard.
        EXPECT_EQ(forward(*w), QList<int>({0, 1, 3, 4, 5}));
        EXPECT_EQ(backward(*w), QList<int>({5, 4, 3, 1, 0}));
        clsUser someone;
        someone.login = QStringLiteral("op");
        ASSERT_TRUE(modFunctionsDB::funDBAddUser(someone));
        // An existing operator also drops step 4.
        EXPECT_EQ(forward(*w), QList<int>({0, 1, 3, 5}));
        EXPECT_EQ(backward(*w), QList<int>({5, 3, 1, 0}));
        dbMain.run(QStringLiteral("DELETE FROM recharges"));
        // Emptying the tariffs brings step 2 back at the next press, even with an operator
        // present.
        EXPECT_EQ(forward(*w), QList<int>({0, 1, 2, 3, 5}));
        EXPECT_EQ(w->lblConfigStepTitle->text(), modFunctions::funLoadResString(10036));
        EXPECT_EQ(backward(*w), QList<int>({5, 3, 2, 1, 0}));
        w->blnSetupFinished = true;
    }
    EXPECT_FALSE(blnSetupWizardOpen);
}

TEST_F(WizardTest, TheFieldsKeepTheirRules) {
    lngWorkstationCount = 50;
    strAdminPassword.clear();
    auto w = open();
    // The count field starts at 24 with a minimum of 3 whatever the stored count of 50.
    EXPECT_EQ(w->dtpNumWorkstations->value(), 24);
    EXPECT_EQ(w->dtpNumWorkstations->minimum(), 3);
    EXPECT_EQ(w->cmbRechargeValidityType->currentData().toInt(), 2);
    EXPECT_EQ(w->txtRechargePrice->text(), QStringLiteral("0"));
    EXPECT_TRUE(w->cmdNext->isEnabled());

    // The time: Next waits for it, the marker blinks until it is given.
    w->cmdNext->click();
    // Two presses from step 0 reach step 2, since the empty database skips nothing.
    w->cmdNext->click();
    ASSERT_EQ(w->intCurrentStep, 2);
    EXPECT_FALSE(w->cmdNext->isEnabled());
    EXPECT_TRUE(w->tmrRechargeTimeReq.isActive());
    // The required-time marker blinks on a 500 ms timer; calling the tick handler by hand must
    // flip its visibility.
    EXPECT_EQ(w->tmrRechargeTimeReq.interval(), 500);
    const bool shown = w->imgRechargeTimeReq->isVisible();
    w->tmrRechargeTimeReq_Timer();
    EXPECT_NE(w->imgRechargeTimeReq->isVisible(), shown);
    // One second is already a valid time: Next enables, and the timer stops with the marker
    // hidden.
    w->dtpRechargeTime->setTime(QTime(0, 0, 1));
    EXPECT_TRUE(w->cmdNext->isEnabled());
    EXPECT_FALSE(w->tmrRechargeTimeReq.isActive());
    EXPECT_FALSE(w->imgRechargeTimeReq->isVisible());
    // Going back to zero starts the blinking again.
    w->dtpRechargeTime->setTime(QTime(0, 0));
    EXPECT_TRUE(w->tmrRechargeTimeReq.isActive());
    w->dtpRechargeTime->setTime(QTime(2, 0));
    w->cmdNext->click();

    // The password: both buttons wait for a matching confirmation.
    ASSERT_EQ(w->intCurrentStep, 3);
    EXPECT_TRUE(w->lbl[10]->isVisible());
    w->txtNewPassword->setText(QStringLiteral("Abc"));
    EXPECT_FALSE(w->lbl[10]->isVisible());
    EXPECT_FALSE(w->cmdNext->isEnabled());
    // While the confirmation does not match, Back is held as well as Next.
    EXPECT_FALSE(w->cmdBack->isEnabled());
    // The comparison is case-sensitive: "abc" does not confirm "Abc".
    w->txtCheckNewPassword->setText(QStringLiteral("abc"));
    EXPECT_FALSE(w->cmdNext->isEnabled());
    w->txtCheckNewPassword->setText(QStringLiteral("Abc"));
    EXPECT_TRUE(w->cmdNext->isEnabled());
    EXPECT_TRUE(w->cmdBack->isEnabled());
    w->cmdNext->click();

    // The operator: a login enables the other boxes, which keep their texts.
    ASSERT_EQ(w->intCurrentStep, 4);
    EXPECT_FALSE(w->txtFullName->isEnabled());
    w->txtLogin->setText(QStringLiteral("nok"));
    EXPECT_TRUE(w->txtFullName->isEnabled());
    EXPECT_TRUE(w->lbl[11]->isEnabled());
    w->txtFullName->setText(QStringLiteral("Nok"));
    w->txtUserPasswd->setText(QStringLiteral("x"));
    EXPECT_FALSE(w->cmdNext->isEnabled());
    // Clearing the login disables the boxes again but keeps what was typed in them.
    w->txtLogin->clear();
    EXPECT_FALSE(w->txtUserPasswd->isEnabled());
    EXPECT_EQ(w->txtFullName->text(), QStringLiteral("Nok"));
    EXPECT_FALSE(w->cmdNext->isEnabled());
    w->blnSetupFinished = true;
}

TEST_F(WizardTest, LeavingAsksAndStoresNothing) {
    auto w = open();
    fillIn(*w);
    w->cmdNext->click();
    // The answer is queued before the click; "No" to question 73 keeps the wizard on step 1 with
    // the entries kept.
    env.presenter.answer(kNo);
    w->cmdCancel->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->intCurrentStep, 1);
    EXPECT_EQ(w->dtpNumWorkstations->value(), 10);
    env.presenter.answer(kYes);
    // Escape goes through reject() and asks the same question; "Yes" closes the wizard.
    w->reject();  // Escape
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(blnSetupWizardOpen);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({73, 73}));
    // Both leaving paths asked question 73, the last one with default button 2.
    EXPECT_EQ(env.presenter.last()->defaultButton, 2);
    // Leaving stores no tariff, operator or done flag, and calls no hook.
    EXPECT_FALSE(rsRecharges.hasRows());
    EXPECT_FALSE(rsUsers.hasRows());
    EXPECT_EQ(machine(QStringLiteral("General"), QStringLiteral("Config Wizard")), QStringLiteral("<none>"));
    EXPECT_EQ(intConfigWizard, 0);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(WizardTest, FinishingStoresTheEntriesAndBringsTheLogOnOfTheNewOperator) {
    // Values set before opening must survive the finish unchanged (checked below), even though
    // lock-down is ticked.
    intLockNoFileSystemAccessType = 1;
    lngLockedDrives = 12;
    auto w = open();
    fillIn(*w);
    forward(*w);
    w->cmdFinish->click();
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(blnSetupWizardOpen);

    // The places and the lock-down.
    EXPECT_EQ(lngWorkstationCount, 10);
    EXPECT_EQ(machine(QStringLiteral("Workstations"), QStringLiteral("Number of workstations")), QStringLiteral("10"));
    EXPECT_EQ(machine(QStringLiteral("Workstations"), QStringLiteral("Modify Lockdown")), QStringLiteral("1"));
    // The individual locks live in a subkey below "Workstations". With lock-down ticked the six
    // listed are stored as "1" and "No Common Group" as "0".
    const QString locks = QStringLiteral("Workstations\\Locks");
    for (const char* name : {"Lock Desktop", "Lock IE", "No Admin tools", "No Close", "No CPL", "No File System Access"})
        EXPECT_EQ(machine(locks, QLatin1String(name)), QStringLiteral("1")) << name;
    EXPECT_EQ(machine(locks, QStringLiteral("No Common Group")), QStringLiteral("0"));
    EXPECT_EQ(intLockNoFileSystemAccessType, 1);
    EXPECT_EQ(lngLockedDrives, 12);

    // The tariff: one hour for 20, a week, for everyone, the first reference.
    const QVector<RechargeRow> tariffs = modFunctionsDB::funDBRecharges(1);
    ASSERT_EQ(tariffs.size(), 1);
    const RechargeRow& t = tariffs.first();
    EXPECT_DOUBLE_EQ(t.time, 1.0 / 24);
    EXPECT_FLOAT_EQ(t.price, 20);
    // The validity values are compared as stored numbers, 1 with type 2.
    EXPECT_EQ(t.validity, 1);
    EXPECT_EQ(t.validityType, 2);
    EXPECT_TRUE(t.caption.isEmpty());
    EXPECT_TRUE(t.typeCard && t.typeClient && t.typePrepaidSs && t.typePostpaidSs);
    EXPECT_FALSE(t.unlimitedPlay);
    EXPECT_EQ(t.usageOrder, 1);

    // The password, scrambled as the administrator's own dialog stores it.
    EXPECT_EQ(strAdminPassword, QStringLiteral("S3cret"));
    // The stored password is scrambled with the registry name; unscrambling it must give back the
    // typed text.
    EXPECT_EQ(scrambler::unscramblePassword(machine(QStringLiteral("General"), QStringLiteral("Password")), resources::registryName()),
              QStringLiteral("S3cret"));
    // The status bar no longer says that no password is set.
    EXPECT_FALSE(colStatusBarMessages.contains(QStringLiteral("NO_PWD")));

    // The operator with every right, proposed at the next log-on.
    const auto stored = modFunctionsDB::funDBFindUser(QStringLiteral("nok"));
    ASSERT_TRUE(stored.has_value());
    const clsUser& u = stored->user;
    EXPECT_EQ(u.FullName, QStringLiteral("Nok Kaew"));
    EXPECT_TRUE(u.AccessJournals && u.AccessUnblock && u.AccessDelRecharge && u.AccessCards && u.AccessCardCreation &&
                u.AccessMassCardCreation && u.AccessClients && u.AccessClientCreation);
    EXPECT_FALSE(colStatusBarMessages.contains(QStringLiteral("NO_USERS")));
    EXPECT_EQ(user(QStringLiteral("Last user")), QStringLiteral("nok"));

    // Done, in both stores.
    EXPECT_EQ(intConfigWizard, 1);
    EXPECT_EQ(intConfigWizardUser, 1);
    EXPECT_EQ(machine(QStringLiteral("General"), QStringLiteral("Config Wizard")), QStringLiteral("1"));
    EXPECT_EQ(user(QStringLiteral("Config Wizard")), QStringLiteral("1"));
    // The order matters: workstations, then sessions with dates, then the log-off of admin without
    // a question, so the new operator can log on.
    EXPECT_EQ(calls, QStringList({"initWorkstations", "initSessions(true)", "userLogoff(admin,no question)"}));
}

TEST_F(WizardTest, FinishingIntoTheOptionsKeepsTheOperatorAndAClearedLockDownKeepsTheLocks) {
    // With a tariff already present the tariff step is skipped, so Finish must not add one:
    // usageOrders() stays "Existing=1".
    tariff(QStringLiteral("Existing"), 30, 10, true, 1);
    intLockIE = 0;
    auto w = open();
    forward(*w);
    // Ticking this box swaps the log-off for opening the options, so admin stays logged on.
    w->chkOptionsNow->setChecked(true);
    w->cmdFinish->click();
    EXPECT_EQ(calls, QStringList({"initWorkstations", "initSessions(true)", "showOptions"}));
    EXPECT_EQ(objCurrentUser.login, QStringLiteral("admin"));
    EXPECT_EQ(usageOrders(), QStringLiteral("Existing=1"));
    EXPECT_EQ(machine(QStringLiteral("Workstations"), QStringLiteral("Modify Lockdown")), QStringLiteral("0"));
    EXPECT_EQ(intLockIE, 0);
    // An empty password is stored empty; no operator, so NO_USERS stays.
    const auto password = platform::RegistryStore::forApp(resources::registryName())
                              .value(platform::RegRoot::LocalMachine, QStringLiteral("General"), QStringLiteral("Password"));
    ASSERT_TRUE(password.has_value());
    EXPECT_EQ(std::get<QString>(*password), QString());
    EXPECT_TRUE(colStatusBarMessages.contains(QStringLiteral("NO_PWD")));
    EXPECT_TRUE(colStatusBarMessages.contains(QStringLiteral("NO_USERS")));
    EXPECT_EQ(user(QStringLiteral("Last user")), QStringLiteral("<none>"));
    EXPECT_FALSE(rsUsers.hasRows());
}

// With its last box ticked the wizard opens the options unlocked: the
// administrator had to click the padlock and type the password typed a
// minute earlier.
TEST_F(WizardTest, TheOptionsOpenedFromTheWizardAreUnlockedForTheAdministrator) {
    // The recorders are kept, the hooks are reset to get the real showOptions, then the recorders
    // are put back with only showOptions real, so Finish truly opens the dialog.
    const SetupHooks recorders = setupHooks();
    resetSetupHooks();
    const auto realOptions = setupHooks().showOptions;
    setupHooks() = recorders;
    setupHooks().showOptions = realOptions;
    auto w = open();
    fillIn(*w);
    forward(*w);
    w->chkOptionsNow->setChecked(true);
    bool seen = false, locked = true;
    // Runs once the options dialog's modal event loop is running: it records the lock state, then
    // rejects the dialog so that Finish can return.
    QTimer::singleShot(0, [&] {
        auto* options = qobject_cast<frmOptions*>(QApplication::activeModalWidget());
        if (!options) return;
        seen = true;
        locked = options->isLocked();
        options->reject();
    });
    w->cmdFinish->click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(locked);
    EXPECT_EQ(strAdminPassword, QStringLiteral("S3cret"));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

// Finish adds the operator only at the end, so a login taken after the pages were filled is still
// met there.
TEST_F(WizardTest, AnOperatorThatCannotBeAddedIsReportedAndTheRestIsDone) {
    auto w = open();
    fillIn(*w);
    forward(*w);
    // The login is taken meanwhile.
    clsUser first;
    // "NOK" differs from the typed "nok" only in case, yet it blocks the add.
    first.login = QStringLiteral("NOK");
    ASSERT_TRUE(modFunctionsDB::funDBAddUser(first));
    w->cmdFinish->click();
    // Only message 70 is shown; the other steps still complete: the wizard is marked done and
    // admin is logged off, but no last user is stored.
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({70}));
    EXPECT_TRUE(colStatusBarMessages.contains(QStringLiteral("NO_USERS")));
    EXPECT_EQ(user(QStringLiteral("Last user")), QStringLiteral("<none>"));
    EXPECT_EQ(machine(QStringLiteral("General"), QStringLiteral("Config Wizard")), QStringLiteral("1"));
    EXPECT_EQ(calls.last(), QStringLiteral("userLogoff(admin,no question)"));
}

TEST_F(WizardTest, FinishPressedAgainAfterAFailureWritesTheTariffAndOperatorOnce) {
    auto w = open();
    fillIn(*w);
    forward(*w);
    // A hook throwing AppError makes Finish report message 44 and keep the wizard open on step 5,
    // not marked done.
    setupHooks().initWorkstations = [] { throw AppError(4646, QStringLiteral("tiles failed")); };
    w->cmdFinish->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({44}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(blnSetupWizardOpen);
    EXPECT_EQ(w->intCurrentStep, 5);
    EXPECT_EQ(machine(QStringLiteral("General"), QStringLiteral("Config Wizard")), QStringLiteral("<none>"));
    // The failure is logged under the finishing error handler's name.
    EXPECT_TRUE(env.logText().contains(QStringLiteral("frmSetupWizard.subFinishError")));

    // Once the hook stops throwing, a second Finish closes the wizard.
    setupHooks().initWorkstations = [] {};
    w->cmdFinish->click();
    EXPECT_FALSE(w->isVisible());
    // The tariff written before the failure is not written again: exactly one row, whose empty
    // caption reads "=1", plus one user and no further message.
    EXPECT_EQ(usageOrders(), QStringLiteral("=1"));
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM users")).toInt(), 1);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({44}));
    EXPECT_EQ(machine(QStringLiteral("General"), QStringLiteral("Config Wizard")), QStringLiteral("1"));
}

TEST_F(WizardTest, APriceThatIsNoNumberKeepsItsPageWhateverLeavesIt) {
    auto w = open();
    fillIn(*w);
    w->cmdNext->click();
    w->cmdNext->click();
    ASSERT_EQ(w->intCurrentStep, 2);
    // Enter typed in the box presses the default button before the box loses
    // the focus: the page once went on, its check told after it had gone.
    w->txtRechargePrice->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(w->txtRechargePrice->hasFocus());
    w->txtRechargePrice->setText(QStringLiteral("ten"));
    // Return presses the default Next; the price check must hold the page, show message 1 and give
    // the box back its focus with "ten" selected.
    QTest::keyClick(w->txtRechargePrice, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(w->intCurrentStep, 2);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({1}));
    EXPECT_TRUE(w->txtRechargePrice->hasFocus());
    EXPECT_EQ(w->txtRechargePrice->selectedText(), QStringLiteral("ten"));
    // A price left so while the focus is elsewhere (the page shown again by
    // Back and Next) is told by Next too.
    w->txtRechargePrice->setText(QStringLiteral("12"));
    // This time the focus is elsewhere when the bad price is typed, so only the check made by Next
    // can catch it.
    w->dtpRechargeTime->setFocus();
    QApplication::processEvents();
    w->txtRechargePrice->setText(QStringLiteral("abc"));
    w->cmdNext->click();
    QApplication::processEvents();
    EXPECT_EQ(w->intCurrentStep, 2);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({1, 1}));
    // A number, or an empty box (read as 0), lets the page go.
    w->txtRechargePrice->setText(QString());
    QTest::keyClick(w->txtRechargePrice, Qt::Key_Return);
    EXPECT_EQ(w->intCurrentStep, 3);
    EXPECT_EQ(w->txtRechargePrice->text(), QStringLiteral("0"));
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({1, 1}));
    w->blnSetupFinished = true;
}

TEST_F(WizardTest, APriceThatIsNoNumberStopsTheFinishingBeforeTheTariff) {
    auto w = open();
    fillIn(*w);
    forward(*w);
    // Only a price changed behind the pages reaches the finishing.
    w->txtRechargePrice->setText(QStringLiteral("abc"));
    w->cmdFinish->click();
    // Message 44, with no tariff or operator written; the workstation count set earlier in the
    // finishing stays stored.
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({44}));
    EXPECT_FALSE(rsRecharges.hasRows());
    EXPECT_FALSE(rsUsers.hasRows());
    EXPECT_EQ(lngWorkstationCount, 10);  // the steps before stay done
    w->blnSetupFinished = true;
}

// A change of page moves the focus once, to where the new page starts: a
// reader was told "< Back" first when Return in a field pressed Next (the
// page hid with the focus in it), and the lock-down box before the
// workstation count on the first page, as the description has it.
TEST_F(WizardTest, APageChangeMovesTheFocusOnceToWhereThePageStarts) {
    auto w = open();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // Indexed by step: where each page's focus should land, with step 0 starting on Next.
    QWidget* const starts[] = {w->cmdNext, w->dtpNumWorkstations, w->dtpRechargeTime, w->txtNewPassword, w->txtLogin,
                               w->chkOptionsNow};
    QStringList told;
    // Every focus change is recorded by object name; each move must produce exactly one entry.
    const QMetaObject::Connection watching = QObject::connect(
        qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) { told << (now ? now->objectName() : QStringLiteral("nothing")); });
    const struct {
        const char* way;
        int step;  // +1 forward, -1 back
        QWidget* on;  // the control the key goes to; nullptr: where the page starts
        Qt::Key key;
    } ways[] = {
        {"Return in the page's field", 1, nullptr, Qt::Key_Return},
        {"Space on Back", -1, w->cmdBack, Qt::Key_Space},
        {"Space on Next", 1, w->cmdNext, Qt::Key_Space},
    };
    // Five moves per way walk through all six pages of an empty database: Return from 0 to 5, then
    // Back to 0, then Next to 5 again.
    for (const auto& way : ways) {
        for (int moves = 0; moves < 5; ++moves) {
            const int from = w->intCurrentStep;
            SCOPED_TRACE(std::string(way.way) + ", from page " + std::to_string(from));
            // Without a time on step 2 neither Return nor Next could leave it.
            if (from == 2) w->dtpRechargeTime->setTime(QTime(1, 0));
            // Return is typed where the page starts; Back and Next are pressed on their own
            // buttons.
            QWidget* on = way.on ? way.on : starts[from];
            on->setFocus();
            told.clear();
            QTest::keyClick(on, way.key);
            QApplication::processEvents();
            ASSERT_EQ(w->intCurrentStep, from + way.step);
            // Exactly one focus change, straight to the new page's start, with no stop on another
            // control on the way.
            EXPECT_EQ(told, QStringList{starts[w->intCurrentStep]->objectName()});
        }
    }
    // Disconnected before the locals captured by the lambda go out of scope.
    QObject::disconnect(watching);
    w->blnSetupFinished = true;
}
