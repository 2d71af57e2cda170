#pragma once
// Changes the workstation administrator password (strAdminPassword): the
// built-in administrator's log-on password, the key of the locked windows and
// the password pushed to the workstations. Asks for the current one first.

#include "operators/password_form.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

class frmPasswdChange : public QDialog {
    Q_OBJECT
public:
    explicit frmPasswdChange(QWidget* owner = nullptr);

    Q_INVOKABLE void subLocalizeInterface();

    QLineEdit* txtOldPassword;
    QLineEdit* txtNewPassword;
    QLineEdit* txtCheckNewPassword;
    QPushButton* cmdChange;
    QPushButton* cmdCancel;
    QList<QLabel*> lbl;  // labels of the three boxes

    void cmdChange_Click();
    void cmdCancel_Click();

private:
    void Form_Load();
    dialogparts::PasswordForm form_;
};

namespace modFunctions {
// The main menu's entries: each shows its window modally over the owner.
void subShowPasswdChange(QWidget* owner);
}  // namespace modFunctions
