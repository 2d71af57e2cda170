// Stand-in for the operators subsystem until its windows are merged: the
// log-off logs the built-in administrator straight back on (what the real one
// does with no operator accounts and no administrator password), the
// windows do nothing. The operators code replaces this file.
#include "operators/operator_windows.h"

#include "core/constants.h"
#include "core/messages.h"
#include "operators/user.h"
#include "shell/dialog_flags.h"
#include "shell/frm_main.h"
#include "shell/shell.h"
#include "shell/status_bar.h"

bool blnLogonOpen = false;

namespace modFunctions {
bool funUserLogoff(clsUser& user, bool ask) {
    if (ask && modMessageManager::funMsg(72) != modMessageManager::kYes) return true;
    user = clsUser{};
    user.login = conConstRecord.genAdminLogon;
    user.FullName = conConstRecord.genAdminLogon;
    user.AccessJournals = user.AccessUnblock = user.AccessDelRecharge = user.AccessCards = true;
    user.AccessCardCreation = user.AccessMassCardCreation = user.AccessClients = user.AccessClientCreation = true;
    objCurrentUser = user;
    if (auto* window = frmMain::instance()) {
        StatusPanel* panel = window->stbStatus->panel(2);
        panel->setPicture(5);
        panel->setText(user.login + QStringLiteral("  "));
        panel->setBevel(StatusPanel::Bevel::Raised);
    }
    modFunctions::subInitViews();
    return true;
}
}  // namespace modFunctions

namespace operators {
void showUserAdmin(QWidget*) {}
void showPasswdChange(QWidget*) {}
void showPasswdChangeUser(QWidget*) {}
}  // namespace operators
