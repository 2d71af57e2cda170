#pragma once
// The log-on window. Only the log-off (modFunctions::funUserLogoff) opens it:
// it fills or fixes the login box and shows the window modally. The window
// has no cancel: neither Escape nor the frame closes it; it closes itself
// after a successful log-on.

#include <QDialog>
#include <QList>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// True from the window's activation to its unload (the tray code reads it).
extern bool blnLogonOpen;

class frmLogon : public QDialog {
    Q_OBJECT
public:
    explicit frmLogon(QWidget* owner = nullptr);
    ~frmLogon() override;

    Q_INVOKABLE void subLocalizeInterface();

    QLineEdit* txtLogin;
    QLineEdit* txtPasswd;
    QPushButton* cmdLogon;
    QList<QLabel*> lbl;  // 0 user, 1 password, 2 welcome (bold), 3 instruction
    QLabel* imgConsole;

    void cmdLogon_Click();
    void txtLogin_Change();

    // Escape and the frame do not close the window.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    bool loggedOn_ = false;
};
