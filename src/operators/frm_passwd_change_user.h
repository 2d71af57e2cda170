#pragma once
// The logged-on operator changes his own password (an account of the users
// table; the built-in administrator has the administrator password window).

#include "operators/password_form.h"

class frmPasswdChangeUser : public PasswordChangeWindow {
    Q_OBJECT
public:
    explicit frmPasswdChangeUser(QWidget* owner = nullptr);

protected:
    QString currentPassword() const override;
    void changeTo(const QString& password) override;
};

namespace modFunctions {
// The main menu's entry: shows the window modally over the owner.
void subShowPasswdChangeUser(QWidget* owner);
}  // namespace modFunctions
