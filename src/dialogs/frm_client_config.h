#pragma once
// The member editor: creates a member account (then opens the recharge
// dialog for it) or changes an existing member's full name, password and
// comment (objSelectedClient; for a member in use, the running session's
// record, which takes the new values at once).

#include "core/control_array.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class frmClientConfig : public QDialog {
    Q_OBJECT
public:
    explicit frmClientConfig(QWidget* owner = nullptr);

    void subSetModify(bool blnModify);
    Q_INVOKABLE void subLocalizeInterface();

    QLineEdit* txtLogin;
    QPlainTextEdit* txtLoginToolTip;  // the forbidden-character hint under the login
    QPushButton* cmdGenCode;
    QLineEdit* txtNewPassword;
    QLineEdit* txtCheckNewPassword;
    QLineEdit* txtFullName;
    QPlainTextEdit* txtComment;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    ControlArray<QLabel> lbl;  // 0 to 4

    // Event handlers, under the window's names.
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdGenCode_Click();
    void txtLogin_Change();
    void txtLogin_LostFocus();
    void txtNewPassword_Change();
    void txtCheckNewPassword_Change();
    void txtComment_GotFocus();
    void txtComment_LostFocus();

    bool modifyMode() const { return modify_; }
    bool activated() const { return activated_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    void updateOK();
    // Whether the login is a member's (any case) or a card's number, in the
    // lists as last refreshed and in the tables.
    bool loginTaken(const QString& login) const;
    void refuseLogin(const QString& login);
    void createMember();
    void modifyMember();

    bool modify_ = false;
    bool activationScheduled_ = false;
    bool activated_ = false;  // the activation has run
    bool loginCheckDue_ = false;  // the login box was left for the new-login button or Cancel
};
