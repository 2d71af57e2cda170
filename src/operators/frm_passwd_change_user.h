#pragma once
// The logged-on operator changes his own password (an account of the users
// table; the built-in administrator has the administrator password window).

#include "operators/password_form.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

class frmPasswdChangeUser : public QDialog {
    Q_OBJECT
public:
    explicit frmPasswdChangeUser(QWidget* owner = nullptr);

    Q_INVOKABLE void subLocalizeInterface();

    QLineEdit* txtOldPassword;
    QLineEdit* txtNewPassword;
    QLineEdit* txtCheckNewPassword;
    QPushButton* cmdChange;
    QPushButton* cmdCancel;
    QList<QLabel*> lbl;

    void cmdChange_Click();
    void cmdCancel_Click();

private:
    void Form_Load();
    dialogparts::PasswordForm form_;
};

namespace modFunctions {
// The main menu's entry: shows the window modally over the owner.
void subShowPasswdChangeUser(QWidget* owner);
}  // namespace modFunctions
