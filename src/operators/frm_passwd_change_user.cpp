#include "operators/frm_passwd_change_user.h"

#include "core/app_error.h"
#include "core/user.h"
#include "database/users.h"
#include "server/link_send.h"
#include "server/protocol.h"

frmPasswdChangeUser::frmPasswdChangeUser(QWidget* owner) : PasswordChangeWindow(owner, QStringLiteral("frmPasswdChangeUser"), 10784) {}

QString frmPasswdChangeUser::currentPassword() const { return objCurrentUser.Passwd; }

void frmPasswdChangeUser::changeTo(const QString& password) {
    // Only the password column, stored first: the name and rights an
    // administrator may have changed since the log-on stay as he left them,
    // and a failed write changes nothing in memory.
    modFunctionsDB::subDBSetUserPassword(objCurrentUser.login, password);
    objCurrentUser.Passwd = password;
    if (objCurrentUser.AccessUnblock)
        modFunctions::subBroadcastData(protocol::encode(protocol::out::PasswordMangr, {objCurrentUser.login, password}));
    accept();
}

namespace modFunctions {
void subShowPasswdChangeUser(QWidget* owner) {
    guardShow(QStringLiteral("frmMain.mnuChangePasswdUser_ClickError"), [owner] {
        frmPasswdChangeUser window(owner);
        window.exec();
    });
}
}  // namespace modFunctions
