#include "operators/frm_passwd_change.h"

#include "core/app_error.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "operators/dialog_parts.h"
#include "server/link_send.h"
#include "server/protocol.h"

#include <QLineEdit>
#include <QPushButton>

using namespace dialogparts;

frmPasswdChange::frmPasswdChange(QWidget* owner) : QDialog(owner) {
    form_ = buildPasswordForm(this);
    const PasswordForm& f = form_;
    txtOldPassword = f.oldBox;
    txtNewPassword = f.newBox;
    txtCheckNewPassword = f.checkBox;
    cmdChange = f.change;
    cmdCancel = f.cancel;
    lbl = f.labels;
    connect(cmdChange, &QPushButton::clicked, this, &frmPasswdChange::cmdChange_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPasswdChange::cmdCancel_Click);
    Form_Load();
}

void frmPasswdChange::Form_Load() {
    guardShow(QStringLiteral("frmPasswordChange.Form_LoadError"), [this] {
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();
    });
}

void frmPasswdChange::subLocalizeInterface() {
    guardShow(QStringLiteral("frmPasswordChange.subLocalizeInterfaceError"), [this] {
        localizePasswordForm(this, form_, 10125);
    });
}

void frmPasswdChange::cmdChange_Click() {
    guardShow(QStringLiteral("frmPasswordChange.cmdChange_ClickError"), [this] {
        if (!passwordFormAccepts(form_, strAdminPassword))
            return;
        const QString changed = txtNewPassword->text();
        // Stored first: a password that could not be stored changes nothing.
        modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("General"), QStringLiteral("Password"),
                                            scrambler::scramblePassword(changed, resources::registryName()));
        strAdminPassword = changed;
        modFunctions::subBroadcastData(protocol::encode(protocol::out::PasswordAdmin, {changed}));
        accept();
        if (!changed.isEmpty())
            modFunctions::subStatusBarMessageRemove(QStringLiteral("NO_PWD"));
        else
            modFunctions::funStatusBarMessageAdd(res(10719), 4, QStringLiteral("NO_PWD"));
    });
}

void frmPasswdChange::cmdCancel_Click() {
    guardShow(QStringLiteral("frmPasswordChange.cmdCancel_ClickError"), [this] { reject(); });
}

namespace modFunctions {
void subShowPasswdChange(QWidget* owner) {
    guardShow(QStringLiteral("frmMain.mnuChangePasswd_ClickError"), [owner] {
        frmPasswdChange window(owner);
        window.exec();
    });
}
}  // namespace modFunctions
