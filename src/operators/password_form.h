#pragma once
// The two password-change windows share their form and their checks: the
// current password, the new one twice, Change (default) and Cancel.

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class PasswordChangeWindow : public QDialog {
    Q_OBJECT
public:
    Q_INVOKABLE void subLocalizeInterface();

    QLineEdit* txtOldPassword;
    QLineEdit* txtNewPassword;
    QLineEdit* txtCheckNewPassword;
    QPushButton* cmdChange;
    QPushButton* cmdCancel;
    QList<QLabel*> lbl;  // labels of the three boxes

    void cmdChange_Click();
    void cmdCancel_Click();

protected:
    // formName names the window in its failure texts; caption is the string
    // number of its title.
    PasswordChangeWindow(QWidget* owner, const QString& formName, qint32 caption);
    // The password the current-password box must hold.
    virtual QString currentPassword() const = 0;
    // Stores and spreads the new password once both checks passed, then
    // closes the window. A failure leaves the window open.
    virtual void changeTo(const QString& password) = 0;

private:
    void Form_Load();
    QString procedure(const char* name) const;
    QString formName_;
    qint32 caption_;
};
