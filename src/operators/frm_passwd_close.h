#pragma once
// The password asked before the server closes while workstations are
// connected: the logged-on operator's own (as typed at his log-on). The right
// one starts the orderly shutdown; Cancel leaves the server running.

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

class frmPasswdClose : public QDialog {
    Q_OBJECT
public:
    explicit frmPasswdClose(QWidget* owner = nullptr);

    // Shows the window modally over the owner and returns when it closed.
    static void showOver(QWidget* owner);

    Q_INVOKABLE void subLocalizeInterface();

    QLineEdit* txtPassword;
    QPushButton* cmdQuit;
    QPushButton* cmdCancel;
    QList<QLabel*> lbl;  // 0 the prompt, 1 the box's label

    void cmdQuit_Click();
    void cmdCancel_Click();

private:
    void Form_Load();
};
