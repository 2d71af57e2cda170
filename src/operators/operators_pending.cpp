// Stand-in for the operators subsystem until its code is merged: the hooks
// the shell sets, the log-on dialog's flag, and a log-off that logs the
// built-in administrator straight back on (what the real one does with no
// operator accounts and no administrator password). The windows do nothing.
// The operators code replaces this file.
#include "core/constants.h"
#include "core/messages.h"
#include "operators/logon.h"
#include "operators/operator_hooks.h"
#include "operators/operator_windows_pending.h"
#include "operators/user.h"

#include <QPointer>
#include <QWidget>

bool blnLogonOpen = false;

namespace {
OperatorHooks defaults() {
    OperatorHooks h;
    h.initViews = [] {};
    h.setOperatorPanel = [](const OperatorPanel&) {};
    h.initIncome = [] {};
    h.initSessions = [](bool) {};
    h.shutdownApplication = [] {};
    return h;
}
QPointer<QWidget>& mainWindow() {
    static QPointer<QWidget> window;
    return window;
}
}  // namespace

OperatorHooks& operatorHooks() {
    static OperatorHooks hooks = defaults();
    return hooks;
}
void resetOperatorHooks() { operatorHooks() = defaults(); }
QWidget* mainWindowForGating() { return mainWindow().data(); }
void setMainWindowForGating(QWidget* window) { mainWindow() = window; }

namespace logon {
bool isAdminLogin(const QString& login) { return login.compare(conConstRecord.genAdminLogon, Qt::CaseInsensitive) == 0; }
}

namespace modFunctions {
bool subUserLogin(clsUser&) { return false; }

bool funUserLogoff(clsUser& user, bool ask) {
    if (ask && modMessageManager::funMsg(72) != modMessageManager::kYes) return true;
    user = clsUser{};
    user.login = user.FullName = conConstRecord.genAdminLogon;
    user.AccessJournals = user.AccessUnblock = user.AccessDelRecharge = user.AccessCards = true;
    user.AccessCardCreation = user.AccessMassCardCreation = user.AccessClients = user.AccessClientCreation = true;
    objCurrentUser = user;
    operatorHooks().setOperatorPanel(OperatorPanel{5, user.login + QStringLiteral("  "), true, QString()});
    operatorHooks().initViews();
    return true;
}

void subShowUserAdmin(QWidget*) {}
void subShowPasswdChange(QWidget*) {}
void subShowPasswdChangeUser(QWidget*) {}
}  // namespace modFunctions
