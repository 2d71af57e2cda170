#include "operators/frm_passwd_change_user.h"

#include "core/app_error.h"
#include "core/resources.h"
#include "core/settings.h"
#include "database/users.h"
#include "operators/dialog_parts.h"
#include "operators/user.h"
#include "server/link_send.h"
#include "server/protocol.h"

#include <QLineEdit>
#include <QPushButton>

using namespace dialogparts;

frmPasswdChangeUser::frmPasswdChangeUser(QWidget* owner) : QDialog(owner) {
    form_ = buildPasswordForm(this);
    txtOldPassword = form_.oldBox;
    txtNewPassword = form_.newBox;
    txtCheckNewPassword = form_.checkBox;
    cmdChange = form_.change;
    cmdCancel = form_.cancel;
    lbl = form_.labels;
    connect(cmdChange, &QPushButton::clicked, this, &frmPasswdChangeUser::cmdChange_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPasswdChangeUser::cmdCancel_Click);
    Form_Load();
}

void frmPasswdChangeUser::Form_Load() {
    guardShow(QStringLiteral("frmPasswdChangeUser.Form_LoadError"), [this] {
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();
    });
}

void frmPasswdChangeUser::subLocalizeInterface() {
    guardShow(QStringLiteral("frmPasswdChangeUser.subLocalizeInterfaceError"), [this] { localizePasswordForm(this, form_, 10784); });
}

void frmPasswdChangeUser::cmdChange_Click() {
    guardShow(QStringLiteral("frmPasswdChangeUser.cmdChange_ClickError"), [this] {
        if (!passwordFormAccepts(form_, objCurrentUser.Passwd)) return;
        const QString changed = txtNewPassword->text();
        // Only the password column, stored first: the name and rights an
        // administrator may have changed since the log-on stay as he left
        // them, and a failed write changes nothing in memory.
        modFunctionsDB::subDBSetUserPassword(objCurrentUser.login, changed);
        objCurrentUser.Passwd = changed;
        if (objCurrentUser.AccessUnblock)
            modFunctions::subBroadcastData(protocol::encode(protocol::out::PasswordMangr, {objCurrentUser.login, changed}));
        accept();
    });
}

void frmPasswdChangeUser::cmdCancel_Click() {
    guardShow(QStringLiteral("frmPasswdChangeUser.cmdCancel_ClickError"), [this] { reject(); });
}

namespace modFunctions {
void subShowPasswdChangeUser(QWidget* owner) {
    guardShow(QStringLiteral("frmMain.mnuChangePasswdUser_ClickError"), [owner] {
        frmPasswdChangeUser window(owner);
        window.exec();
    });
}
}  // namespace modFunctions
