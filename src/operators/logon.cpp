/*
 * Logs operators on and off. subUserLogin checks the built-in administrator against
 * strAdminPassword without touching the users table, and checks an account against its stored
 * password. After a successful check it gates the main window, sets the status panel, journals the
 * event, stores the login in the registry and updates objCurrentUser. funUserLogoff journals the
 * log-off, empties the record, gates the window for nobody, then opens the log-on window with a
 * login filled in, or logs the administrator straight back on when no administrator password is
 * set. Both run their bodies through guardRaise, and menu and caption changes are skipped while no
 * main window is set.
 */
#include "operators/logon.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/password_hash.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "database/users.h"
#include "operators/frm_logon.h"
#include "operators/frm_passwd_close.h"
#include "operators/gating.h"
#include "operators/main_window_controls.h"
#include "operators/operator_hooks.h"

#include <QLineEdit>
#include <QLocale>

namespace {
using modFunctions::funLoadResString;

// The quit-password window is this subsystem's; the core's helper shows it.
[[maybe_unused]] const bool kQuitPasswordDialogInstalled = [] {
    // Runs during static initialization of this file, so the core helper can show this subsystem's
    // quit-password window through the hook.
    apphooks::setQuitPasswordDialog([](QWidget* owner) { frmPasswdClose::showOver(owner); });
    return true;
}();

// Registry section and value where each successful log-on stores its login; funUserLogoff reads it
// back to fill in the log-on window.
const QString kLastUserSection = QStringLiteral("General"), kLastUserValue = QStringLiteral("Last user");

// The menu entries that differ between the administrator and an account.
void setOperatorMenus(bool administrator) {
    // control() throws when no main window is set, so with none there are no menus to adjust.
    if (!mainWindowForGating()) return;
    using namespace mainwindow;
    // The own-password entry is enabled for accounts only, never for the built-in administrator.
    setEnabled(control(QStringLiteral("mnuChangePasswdUser")), !administrator);
    // Release and close-connection are the administrator's, and only while
    // the group console is not shown.
    const bool shown = administrator && !isShown(control(QStringLiteral("fraWksnConsoleControls")));
    // All four entries take the same visibility; control() throws if any of these names is missing
    // from the window.
    for (const char* name : {"mnuWksnUserRelease", "mnuWksnUserReleaseDD", "mnuWksnKillConnect", "mnuWksnKillConnectDD"})
        setShown(control(QLatin1String(name)), shown);
}

// Builds the operator panel's tip from the label string, the date in the locale's short format and
// the time as HH:mm. Zero, as fillAdministrator sets, means no previous log-on and gives an empty
// tip.
QString lastLoginTip(double lastLogin) {
    if (lastLogin == 0) return {};
    const QDateTime when = fromDayNumber(lastLogin);
    return funLoadResString(10777) + QLocale().toString(when.date(), QLocale::ShortFormat) + u' ' +
           when.time().toString(QStringLiteral("HH:mm"));
}

// Journals an operator event whose text is the resource string followed by the login; every other
// field is zero or empty.
void addEvent(qint32 type, qint32 labelText, const QString& login) {
    modFunctionsDB::subDBAddEvent(type, 0, 0, QString(), 0, funLoadResString(labelText) + login, 0);
}

// The administrator has no row, so every right is set here. DateLastLogin 0 leaves the status
// panel without a tip.
void fillAdministrator(clsUser& user) {
    user.login = conConstRecord.genAdminLogon;
    user.Passwd = strAdminPassword;
    user.FullName = conConstRecord.genAdminLogon;
    user.AccessJournals = user.AccessUnblock = user.AccessDelRecharge = user.AccessCards = user.AccessCardCreation =
        user.AccessMassCardCreation = user.AccessClients = user.AccessClientCreation = true;
    user.DateLastLogin = 0;
}

// The account of the login when the password is its own; the record then
// carries the password as typed.
bool logOnAccount(clsUser& user) {
    // The lookup uses the lower-cased login, whatever letter case was typed.
    const auto row = modFunctionsDB::funDBFindUser(user.login.toLower());
    // A missing row and a wrong password fail alike, and `user` is left untouched.
    if (!row || !passwordhash::verify(row->storedPassword, user.Passwd)) return false;
    // The row replaces the whole record, so the typed password is kept aside and put back; the
    // row's stored value is only checked through verify.
    const QString typed = user.Passwd;
    user = row->user;
    user.Passwd = typed;
    // Written after the record was copied, so the record still holds the previous date, which
    // lastLoginTip shows.
    modFunctionsDB::subDBSetUserLastLogin(user.login, appclock::nowDay());
    return true;
}
}  // namespace

namespace logon {
// Any letter case of genAdminLogon counts as the administrator.
bool isAdminLogin(const QString& login) { return login.compare(conConstRecord.genAdminLogon, Qt::CaseInsensitive) == 0; }
}  // namespace logon

namespace modFunctions {

bool subUserLogin(clsUser& user) {
    return guardRaise(QStringLiteral("modFunctions.subUserLoginError"), [&] {
        bool administrator = false;
        if (logon::isAdminLogin(user.login)) {
            // The table is not consulted for this login, even when it has a row.
            if (user.Passwd != strAdminPassword) return false;
            fillAdministrator(user);
            administrator = true;
        } else if (!blnDBOpen || !logOnAccount(user)) {
            // An account needs the database open; with it closed, only the administrator passes.
            return false;
        }
        // Everything below runs only after a successful check, so a failure changes no menu,
        // panel, journal entry, registry value or current operator.
        setOperatorMenus(administrator);

        gating::applyAll(user);
        // Picture 5 on a raised panel, the login followed by two spaces, and the previous log-on
        // as the tip.
        operatorHooks().setOperatorPanel(OperatorPanel{5, user.login + QStringLiteral("  "), true, lastLoginTip(user.DateLastLogin)});
        if (mainWindowForGating())
            mainwindow::setCaption(mainwindow::control(QStringLiteral("mnuLogoff")),
                                   funLoadResString(10778) + user.login + QStringLiteral("..."));
        if (blnDBOpen) addEvent(EventTypeCode::OperatorLoggedOn, 10779, user.login);
        // Stored for the administrator too; funUserLogoff uses it only when the filled-in login is
        // not the administrator's.
        modINIFileFunctions::SetRegUserSettings(resources::registryName(), kLastUserSection, kLastUserValue, user.login);
        // When called with objCurrentUser itself, no copy is made.
        if (&user != &objCurrentUser) objCurrentUser = user;
        // Runs after objCurrentUser holds the new operator, so the tabs are rebuilt by that
        // operator's rights.
        operatorHooks().initViews();
        return true;
    });
}

bool funUserLogoff(clsUser& user, bool ask) {
    return guardRaise(QStringLiteral("modFunctions.funUserLogoffError"), [&] {
        // Any answer but Yes keeps the operator logged on and still returns true.
        if (ask && modMessageManager::funMsg(72) != modMessageManager::kYes) return true;
        // Only a non-empty login is journaled, and only while the database is open.
        if (!user.login.isEmpty() && blnDBOpen) addEvent(EventTypeCode::OperatorLoggedOff, 10780, user.login);
        // The record is emptied before gating and the rebuild, so the window is gated for nobody
        // while the log-on window is up.
        user = clsUser{};
        operatorHooks().setOperatorPanel(OperatorPanel{1, QString(), false, QString()});
        gating::applyAll(user);
        operatorHooks().initViews();

        // Owned by the main window, or by no window when none is set.
        frmLogon window(mainWindowForGating());
        // Without accounts only the built-in administrator can log on.
        if (!blnDBOpen || !rsUsers.hasRows()) window.txtLogin->setText(conConstRecord.genAdminLogon);
        // For example, with the database closed the login is the administrator's, and an empty
        // administrator password then logs it on at once without showing the window.
        if (strAdminPassword.isEmpty() && logon::isAdminLogin(window.txtLogin->text())) {
            user.login = conConstRecord.genAdminLogon;
            subUserLogin(user);
            return true;
        }
        // Any other filled-in login is replaced by the last login stored in the registry, or by an
        // empty text when none was stored.
        if (!logon::isAdminLogin(window.txtLogin->text())) {
            window.txtLogin->setText(modINIFileFunctions::GetRegUserSettings(resources::registryName(), kLastUserSection,
                                                                             kLastUserValue, QString())
                                         .toString());
            window.txtLogin->setEnabled(true);
            window.txtPasswd->clear();
        } else {
            // The administrator's login cannot be edited, so only the password is typed.
            window.txtLogin->setEnabled(false);
        }
        // Blocks until the log-on window closes; the function returns true however it was closed.
        window.exec();
        return true;
    });
}

}  // namespace modFunctions
