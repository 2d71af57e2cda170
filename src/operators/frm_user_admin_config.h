#pragma once
// The operator editor: adds one operator account or modifies one. Opened only
// by the operator administration window, which makes exactly one of cmdAdd
// (add mode) and cmdModify (modify mode) visible, fills the fields in modify
// mode and shows it. The editor writes the account itself and closes.
//
// A stored password is never shown: in modify mode both password boxes hold
// a placeholder that means "unchanged" until the operator edits either of
// them; emptying them sets an empty password.

#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class clsUser;

class frmUserAdminConfig : public QDialog {
    Q_OBJECT
public:
    explicit frmUserAdminConfig(QWidget* owner = nullptr);

    Q_INVOKABLE void subLocalizeInterface();
    // Modify mode: the password boxes show the placeholder for the stored password.
    void subShowStoredPassword();

    QLineEdit* txtLogin;
    QLineEdit* txtFullName;
    QLineEdit* txtNewPassword;
    QLineEdit* txtCheckNewPassword;
    QCheckBox* chkAccessJournals;
    QCheckBox* chkAccessUnblock;
    QCheckBox* chkAccessDelRecharge;
    QCheckBox* chkAccessCards;
    QCheckBox* chkAccessCardCreation;
    QCheckBox* chkAccessMassCardCreation;
    QCheckBox* chkAccessClients;
    QCheckBox* chkAccessClientCreation;
    QPushButton* cmdAdd;
    QPushButton* cmdCancel;
    QPushButton* cmdModify;
    QLabel* txtLoginToolTip;  // the forbidden-character hint below the login
    QList<QLabel*> lbl;       // 0 login, 1 password, 2 again, 3 full name, 4 rights heading

    void cmdAdd_Click();
    void cmdModify_Click();
    void cmdCancel_Click();
    void txtLogin_Change();
    void chkAccessCards_Click();
    void chkAccessClients_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    // False after message 4 (the two entries differ): both emptied, focus on the first.
    bool passwordsAgree();
    bool keepsStoredPassword() const;
    clsUser enteredUser() const;
    bool placeholderShown_ = false;
};
