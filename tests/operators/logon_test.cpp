// Log-on and log-off: the built-in administrator, accounts, the log-on window
// that follows every log-off.
#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/password_hash.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "operators/frm_logon.h"
#include "operators/logon.h"
#include "operators_fixture.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

using modMessageManager::kNo;
using modMessageManager::kYes;

namespace {
// Reads the saved last user from the registry's General section; the dash default lets a test tell
// an unsaved name from an empty one.
QString lastUser() {
    return modINIFileFunctions::GetRegUserSettings(resources::registryName(), QStringLiteral("General"), QStringLiteral("Last user"),
                                                   QStringLiteral("-"))
        .toString();
}

class Logon : public OperatorsTest {
protected:
    void SetUp() override {
        OperatorsTest::SetUp();
        // A fixed clock makes the stored log-on day and the tooltip's time predictable.
        appclock::setNow(QDateTime(QDate(2024, 5, 6), QTime(9, 30)));
    }
    // Logs on with a fresh record from account(); the log-on can rewrite the record it is given,
    // so tests that check that build the record by hand.
    bool logOn(const QString& login, const QString& password) {
        clsUser u = account(login, password);
        return modFunctions::subUserLogin(u);
    }
    // Answers the log-on window with the password once it is shown, and
    // records what the window offered.
    void answerLogonWith(const QString& password) {
        // Runs once the log-on window is modal: it records what the window offered before typing,
        // then types the password and clicks the log-on button.
        whenModal<frmLogon>([this, password](frmLogon& w) {
            offeredLogin = w.txtLogin->text();
            loginEditable = w.txtLogin->isEnabled();
            offeredPassword = w.txtPasswd->text();
            QTest::keyClicks(w.txtPasswd, password);
            QTest::mouseClick(w.cmdLogon, Qt::LeftButton);
        });
    }
    QString offeredLogin, offeredPassword;
    // Starts true, so that expecting false proves the handler ran and saw a disabled login box.
    bool loginEditable = true;
};
}  // namespace

TEST_F(Logon, TheBuiltInAdministratorLogsOnWithTheAdministratorPasswordInAnyLetterCase) {
    conConstRecord.genAdminLogon = QStringLiteral("Boss");
    strAdminPassword = QStringLiteral("Adm 1");
    addAccount(QStringLiteral("boss"), QStringLiteral("row pw"));  // never consulted for this login

    // Only the administrator password opens this login: the row's own password fails, as does the
    // administrator password in another letter case, and neither leaves an operator or panel.
    EXPECT_FALSE(logOn(QStringLiteral("boss"), QStringLiteral("row pw")));
    EXPECT_FALSE(logOn(QStringLiteral("boss"), QStringLiteral("adm 1")));
    EXPECT_TRUE(objCurrentUser.login.isEmpty());
    EXPECT_TRUE(panels.isEmpty());

    // The login matches in any letter case; the record is rewritten to the configured spelling,
    // gets that spelling as its full name and has every right set.
    clsUser typed = account(QStringLiteral("BOSS"), QStringLiteral("Adm 1"));
    ASSERT_TRUE(modFunctions::subUserLogin(typed));
    EXPECT_EQ(typed.login, QStringLiteral("Boss"));
    EXPECT_EQ(typed.FullName, QStringLiteral("Boss"));
    EXPECT_TRUE(typed.AccessJournals && typed.AccessUnblock && typed.AccessDelRecharge && typed.AccessCards &&
                typed.AccessCardCreation && typed.AccessMassCardCreation && typed.AccessClients && typed.AccessClientCreation);
    EXPECT_EQ(objCurrentUser.login, QStringLiteral("Boss"));
    EXPECT_EQ(objCurrentUser.Passwd, QStringLiteral("Adm 1"));
    // Expects one log-on event, the last user saved, and one raised status panel with picture 5
    // holding the login and two spaces and no tooltip; the log-off caption gets the login
    // appended.
    EXPECT_EQ(eventTypes(), (QList<qint32>{EventTypeCode::OperatorLoggedOn}));
    EXPECT_EQ(eventLabels(), QStringList{QStringLiteral("ชื่อผู้ใช้: Boss")});
    EXPECT_EQ(lastUser(), QStringLiteral("Boss"));
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].picture, 5);
    EXPECT_EQ(panels[0].text, QStringLiteral("Boss  "));
    EXPECT_TRUE(panels[0].raised);
    EXPECT_TRUE(panels[0].toolTip.isEmpty());
    EXPECT_EQ(window->caption(QStringLiteral("mnuLogoff")), QStringLiteral("ออกจากระบบBoss..."));
    // The menu for changing the operator's own password stays off for the built-in administrator.
    EXPECT_FALSE(window->enabled(QStringLiteral("mnuChangePasswdUser")));
    EXPECT_EQ(initViewsCalls, 1);
    // The row with that login is never written, so its last_login stays NULL.
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT last_login FROM users")), QVariant());
}

TEST_F(Logon, TheAdministratorsReleaseAndCloseMenusFollowTheGroupConsole) {
    const QStringList menus = {"mnuWksnUserRelease", "mnuWksnUserReleaseDD", "mnuWksnKillConnect", "mnuWksnKillConnectDD"};
    // With the console frame hidden, the administrator sees the release and close menus; with it
    // shown, they are hidden, and each log-on sets them afresh.
    qobject_cast<QWidget*>(window->find(QStringLiteral("fraWksnConsoleControls")))->hide();
    ASSERT_TRUE(logOn(QStringLiteral("admin"), QString()));
    for (const QString& m : menus) EXPECT_TRUE(window->shown(m)) << m.toStdString();

    qobject_cast<QWidget*>(window->find(QStringLiteral("fraWksnConsoleControls")))->show();
    ASSERT_TRUE(logOn(QStringLiteral("admin"), QString()));
    for (const QString& m : menus) EXPECT_FALSE(window->shown(m)) << m.toStdString();

    // An account never sees them.
    qobject_cast<QWidget*>(window->find(QStringLiteral("fraWksnConsoleControls")))->hide();
    // An account gets the own-password menu that the administrator does not.
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    ASSERT_TRUE(logOn(QStringLiteral("anna"), QStringLiteral("pw")));
    for (const QString& m : menus) EXPECT_FALSE(window->shown(m)) << m.toStdString();
    EXPECT_TRUE(window->enabled(QStringLiteral("mnuChangePasswdUser")));
}

TEST_F(Logon, AnAccountLogsOnWithItsExactPasswordAndKeepsTheTimeOfItsLogOn) {
    addAccount(QStringLiteral("anna"), QStringLiteral("Secret ไทย"), QStringLiteral("Anna B"));
    // The password must match exactly: another letter case, a trailing space or an empty password
    // fails, as does an unknown login, and no failure leaves a panel, an event or an operator.
    for (const char* wrong : {"secret ไทย", "Secret ไทย ", ""}) EXPECT_FALSE(logOn(QStringLiteral("anna"), QString::fromUtf8(wrong)));
    EXPECT_FALSE(logOn(QStringLiteral("nobody"), QStringLiteral("Secret ไทย")));
    EXPECT_TRUE(panels.isEmpty());
    EXPECT_TRUE(eventTypes().isEmpty());
    EXPECT_TRUE(objCurrentUser.login.isEmpty());

    // The login itself matches in any letter case and is stored with the row's spelling.
    clsUser typed = account(QStringLiteral("ANNA"), QStringLiteral("Secret ไทย"));
    ASSERT_TRUE(modFunctions::subUserLogin(typed));
    EXPECT_EQ(objCurrentUser.login, QStringLiteral("anna"));
    EXPECT_EQ(objCurrentUser.FullName, QStringLiteral("Anna B"));
    EXPECT_EQ(objCurrentUser.Passwd, QStringLiteral("Secret ไทย"));  // as typed, for the quit window and the workstations
    // A first log-on has no previous time, so the tooltip is empty, while the row takes today's
    // day number.
    EXPECT_EQ(objCurrentUser.DateLastLogin, 0);
    EXPECT_TRUE(panels.last().toolTip.isEmpty());
    EXPECT_DOUBLE_EQ(dbMain.scalar(QStringLiteral("SELECT last_login FROM users")).toDouble(), appclock::nowDay());

    const QDateTime first = appclock::now();
    // A day later, the record carries the previous log-on's day number, and the tooltip shows that
    // day as a short locale date plus the fixed time.
    appclock::setNow(first.addDays(1));
    ASSERT_TRUE(logOn(QStringLiteral("anna"), QStringLiteral("Secret ไทย")));
    EXPECT_DOUBLE_EQ(objCurrentUser.DateLastLogin, toDayNumber(first));
    EXPECT_EQ(panels.last().toolTip, QStringLiteral("Last login: ") + QLocale().toString(first.date(), QLocale::ShortFormat) +
                                         QStringLiteral(" 09:30"));
    EXPECT_EQ(lastUser(), QStringLiteral("anna"));
}

TEST_F(Logon, WithTheDatabaseClosedOnlyTheAdministratorLogsOn) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    // With the database both closed and flagged closed, accounts are refused, and only the
    // administrator, who needs no row, gets on.
    db.close();
    blnDBOpen = false;
    EXPECT_FALSE(logOn(QStringLiteral("anna"), QStringLiteral("pw")));
    EXPECT_TRUE(logOn(QStringLiteral("admin"), QString()));
    EXPECT_EQ(objCurrentUser.login, QStringLiteral("admin"));
}

TEST_F(Logon, ADatabaseFailureDuringTheLogOnIsRaisedAndLogsNobodyOn) {
    db.close();  // the flag still says open: the look-up fails
    qint32 raised = 0;
    try {
        logOn(QStringLiteral("anna"), QStringLiteral("pw"));
    } catch (const AppError& e) {
        raised = e.number;
    }
    // The failure surfaces as the fixed error number, is logged under the procedure's name and
    // leaves nobody logged on.
    EXPECT_EQ(raised, kRaisedErrorNumber);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctions.subUserLoginError")));
    EXPECT_TRUE(objCurrentUser.login.isEmpty());
}

TEST_F(Logon, LogOffAsksFirstWhenToldAndNoChangesEverything) {
    ASSERT_TRUE(logOn(QStringLiteral("admin"), QString()));
    // Asked first, the log-off shows message 72; answering No still returns true, but the
    // operator, the single panel and the single event are kept.
    env.presenter.answer(kNo);
    EXPECT_TRUE(modFunctions::funUserLogoff(objCurrentUser, true));
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{72});
    EXPECT_EQ(objCurrentUser.login, QStringLiteral("admin"));
    EXPECT_EQ(panels.size(), 1);
    EXPECT_EQ(eventTypes(), QList<qint32>{EventTypeCode::OperatorLoggedOn});
}

TEST_F(Logon, WithoutAdministratorPasswordAndAccountsEveryLogOffLogsTheAdministratorStraightBackOn) {
    WireTap workstation;
    ASSERT_TRUE(logOn(QStringLiteral("admin"), QString()));
    // Discards the credentials sent by the log-on, so that only those of the log-off remain.
    workstation.take();
    env.presenter.answer(kYes);
    ASSERT_TRUE(modFunctions::funUserLogoff(objCurrentUser, true));
    EXPECT_EQ(objCurrentUser.login, QStringLiteral("admin"));
    // Log-on, log-off, log-on: with no administrator password and no account, no window is shown
    // and admin comes straight back.
    EXPECT_EQ(eventTypes(), (QList<qint32>{4, 5, 4}));
    EXPECT_EQ(eventLabels()[1], QStringLiteral("ผู้ใช้ออกจากระบบ: admin"));
    ASSERT_EQ(panels.size(), 3);
    // The middle panel is the one cleared by the log-off: picture 1, not raised, empty text; the
    // third panel is the administrator's again.
    EXPECT_EQ(panels[1].picture, 1);
    EXPECT_FALSE(panels[1].raised);
    EXPECT_TRUE(panels[1].text.isEmpty());
    EXPECT_EQ(panels[2].picture, 5);
    // Views were set up once for each of the three changes.
    EXPECT_EQ(initViewsCalls, 3);
    // Gated for nobody, then for the administrator: the credentials go out twice.
    EXPECT_EQ(workstation.take(), passwordMangr(QStringLiteral("admin"), QString()) + passwordMangr(QStringLiteral("admin"), QString()));
    EXPECT_FALSE(blnLogonOpen);
}

TEST_F(Logon, WithAnAdministratorPasswordButNoAccountTheWindowOffersOnlyTheAdministrator) {
    strAdminPassword = QStringLiteral("adm");
    env.presenter.answer(modMessageManager::kOK);
    // With an administrator password but no account, the window offers admin in a disabled box; a
    // wrong letter case shows message 3, empties the password and keeps admin, and the right
    // password with Return ends it.
    whenModal<frmLogon>([this](frmLogon& w) {
        offeredLogin = w.txtLogin->text();
        loginEditable = w.txtLogin->isEnabled();
        EXPECT_TRUE(blnLogonOpen);
        // Neither Escape nor the frame closes it.
        QTest::keyClick(&w, Qt::Key_Escape);
        w.close();
        EXPECT_TRUE(w.isVisible());
        QTest::keyClicks(w.txtPasswd, QStringLiteral("ADM"));
        QTest::mouseClick(w.cmdLogon, Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.txtPasswd->text().isEmpty());
        EXPECT_EQ(w.txtLogin->text(), QStringLiteral("admin"));
        QTest::keyClicks(w.txtPasswd, QStringLiteral("adm"));
        QTest::keyClick(w.txtPasswd, Qt::Key_Return);
    });
    clsUser startUp;
    // An empty starting record writes no log-off event, and the open flag is cleared once the
    // window has gone.
    ASSERT_TRUE(modFunctions::funUserLogoff(startUp, false));
    EXPECT_EQ(offeredLogin, QStringLiteral("admin"));
    EXPECT_FALSE(loginEditable);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{3});
    EXPECT_EQ(objCurrentUser.login, QStringLiteral("admin"));
    EXPECT_EQ(eventTypes(), QList<qint32>{EventTypeCode::OperatorLoggedOn});  // the empty record wrote no log-off
    EXPECT_FALSE(blnLogonOpen);
}

TEST_F(Logon, WithAccountsTheWindowOffersTheLastUserEditable) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    ASSERT_TRUE(logOn(QStringLiteral("anna"), QStringLiteral("pw")));
    // With an account, the window offers the last user in an editable box with an empty password,
    // and the same account gets back on.
    answerLogonWith(QStringLiteral("pw"));
    ASSERT_TRUE(modFunctions::funUserLogoff(objCurrentUser, false));
    EXPECT_EQ(offeredLogin, QStringLiteral("anna"));
    EXPECT_TRUE(loginEditable);
    EXPECT_TRUE(offeredPassword.isEmpty());
    EXPECT_EQ(objCurrentUser.login, QStringLiteral("anna"));
    EXPECT_EQ(eventTypes(), (QList<qint32>{4, 5, 4}));
}

TEST_F(Logon, TheWizardsLogOffKeepsThePreviousOperatorUntilSomebodyLogsOn) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    ASSERT_TRUE(logOn(QStringLiteral("anna"), QStringLiteral("pw")));
    QString currentWhileAsked;
    // While the window is up, the previous operator is still current and the controls are gated as
    // for nobody; Admin typed in another letter case logs on the built-in administrator, stored as
    // admin.
    whenModal<frmLogon>([&](frmLogon& w) {
        currentWhileAsked = objCurrentUser.login;
        EXPECT_FALSE(window->enabled(QStringLiteral("cmdIncomeFilter")));  // gated as for nobody meanwhile
        w.txtLogin->setText(QStringLiteral("Admin"));
        QTest::mouseClick(w.cmdLogon, Qt::LeftButton);
    });
    clsUser fresh;
    ASSERT_TRUE(modFunctions::funUserLogoff(fresh, false));
    EXPECT_EQ(currentWhileAsked, QStringLiteral("anna"));
    EXPECT_EQ(objCurrentUser.login, QStringLiteral("admin"));
    EXPECT_EQ(eventTypes(), (QList<qint32>{4, 4}));  // the empty record is not journalled
}

TEST_F(Logon, PasswordsStoredReversiblyByAnEarlierVersionBecomeHashesWhenTheDatabaseOpens) {
    // A password stored with the scrambler, with access_journals as -1, is rewritten as a hash
    // when the database reopens; the exact-password check and the journal right still hold.
    dbMain.run(QStringLiteral("INSERT INTO users (login, passwd, access_journals) VALUES ('old', ?, -1)"),
               scrambler::scramblePassword(QStringLiteral("old pw"), resources::registryName()));
    db.close();
    ASSERT_TRUE(db.open());
    const QString stored = dbMain.scalar(QStringLiteral("SELECT passwd FROM users WHERE login = 'old'")).toString();
    EXPECT_TRUE(passwordhash::isHash(stored));
    EXPECT_FALSE(logOn(QStringLiteral("old"), QStringLiteral("Old pw")));
    EXPECT_TRUE(logOn(QStringLiteral("old"), QStringLiteral("old pw")));
    EXPECT_TRUE(objCurrentUser.AccessJournals);
}
