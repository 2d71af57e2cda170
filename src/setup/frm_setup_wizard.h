#pragma once
// The first-run wizard: a welcome page and five steps (workstation places and
// their lock-down, a first tariff, the administrator password, a first
// operator, the end), shown modally by the start-up while "Config Wizard" is
// below 1. The pages only edit their fields; Finish stores them
// (frm_setup_wizard_finish.cpp). Every other closing asks message 73 and
// stores nothing, so the wizard comes back at the next start.

#include "core/control_array.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;

// True from the wizard's loading to its unloading.
extern bool blnSetupWizardOpen;

class frmSetupWizard : public QDialog {
    Q_OBJECT
public:
    explicit frmSetupWizard(QWidget* owner = nullptr);
    ~frmSetupWizard() override;

    Q_INVOKABLE void subLocalizeInterface();

    qint16 intCurrentStep = 0;
    bool blnSetupFinished = false;

    QFrame* fraWelcome;
    QLabel* lblWelcomeTitle;
    QLabel* lblWelcomeText;
    QLabel* lblWelcomeHelp;
    QFrame* fraWizardContainer;
    QLabel* lblConfigStepTitle;
    QLabel* lblConfigStepDescription;
    ControlArray<QLabel> imgIcon;       // 0 the step header's, 1 the welcome page's
    ControlArray<QFrame> fraStep;       // 1 to 5
    ControlArray<QLabel> lblStepIntro;  // 1 to 5
    ControlArray<QLabel> lbl;           // 0 to 13
    ControlArray<QLabel> img;           // 0, 1: the warnings' pictures
    QLabel* imgRechargeTimeReq;
    QPushButton* cmdBack;
    QPushButton* cmdNext;
    QPushButton* cmdCancel;
    QPushButton* cmdFinish;

    QSpinBox* dtpNumWorkstations;
    QCheckBox* chkWksnLockdown;
    QTimeEdit* dtpRechargeTime;
    QLineEdit* txtRechargePrice;
    QSpinBox* dtpRechargeValidity;
    QComboBox* cmbRechargeValidityType;
    QLineEdit* txtRechargeCaption;
    QLineEdit* txtNewPassword;
    QLineEdit* txtCheckNewPassword;
    QLineEdit* txtLogin;
    QLineEdit* txtFullName;
    QLineEdit* txtUserPasswd;
    QLineEdit* txtUserPasswdCheck;
    QCheckBox* chkOptionsNow;
    QTimer tmrRechargeTimeReq;

    void cmdNext_Click();
    void cmdBack_Click();
    void cmdCancel_Click();
    void cmdFinish_Click();
    void dtpRechargeTime_Change();
    void tmrRechargeTimeReq_Timer();
    void txtRechargePrice_LostFocus();
    void txtNewPassword_Change();
    void txtCheckNewPassword_Change();
    void txtLogin_Change();
    void txtUserPasswd_Change();
    void txtUserPasswdCheck_Change();

    // Whether this run's finishing has written its tariff row and its
    // operator: a Finish pressed again after a failure writes neither twice.
    bool tariffWritten() const { return tariffWritten_; }
    bool operatorWritten() const { return operatorWritten_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void design();
    void connectHandlers();
    void Form_Load();
    void Form_Activate();
    // Closes unless the operator keeps the wizard (message 73).
    void Form_Unload();
    void subInitSteps();
    void subUpdateSteps();
    void subFinish();
    void passwordsRule(const QLineEdit* first, const QLineEdit* second);

    bool tariffWritten_ = false;
    bool operatorWritten_ = false;
    bool activated_ = false;
};

namespace modFunctions {
// The start-up's showing of the wizard: modal over the owner.
void subShowSetupWizard(QWidget* owner);
}  // namespace modFunctions
