/*
 * Gives PasswordChangeWindow the administrator password: strAdminPassword is the current one. A
 * new one is stored scrambled in the settings, kept in memory, broadcast to the workstations as
 * PasswordAdmin and then announced through subAdminPasswordNotice.
 */
#include "operators/frm_passwd_change.h"

#include "core/app_error.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "server/link_send.h"
#include "server/protocol.h"

// The base window gets this window's name and the resource number of its caption.
frmPasswdChange::frmPasswdChange(QWidget* owner) : PasswordChangeWindow(owner, QStringLiteral("frmPasswordChange"), 10125) {}

QString frmPasswdChange::currentPassword() const { return strAdminPassword; }

void frmPasswdChange::changeTo(const QString& password) {
    // Stored first: a password that could not be stored changes nothing.
    modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("General"), QStringLiteral("Password"),
                                        scrambler::scramblePassword(password, resources::registryName()));
    strAdminPassword = password;
    // Broadcast after the new value is kept in memory, with the password as the message's only
    // field.
    modFunctions::subBroadcastData(protocol::encode(protocol::out::PasswordAdmin, {password}));
    accept();
    // The notice comes after accept, once the window has its result.
    modFunctions::subAdminPasswordNotice(password);
}

namespace modFunctions {
void subShowPasswdChange(QWidget* owner) {
    guardShow(QStringLiteral("frmMain.mnuChangePasswd_ClickError"), [owner] {
        // A window on the stack: exec blocks until it closes, and it is destroyed on return.
        frmPasswdChange window(owner);
        window.exec();
    });
}
}  // namespace modFunctions
