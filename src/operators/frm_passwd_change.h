#pragma once
// Changes the workstation administrator password (strAdminPassword): the
// built-in administrator's log-on password, the key of the locked windows and
// the password pushed to the workstations. Asks for the current one first.

#include "operators/password_form.h"

class frmPasswdChange : public PasswordChangeWindow {
    Q_OBJECT
public:
    explicit frmPasswdChange(QWidget* owner = nullptr);

protected:
    QString currentPassword() const override;
    void changeTo(const QString& password) override;
};

namespace modFunctions {
// The main menu's entry: shows the window modally over the owner.
void subShowPasswdChange(QWidget* owner);
}  // namespace modFunctions
