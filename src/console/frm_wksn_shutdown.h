#pragma once
// The shutdown dialog: asks workstations to end the Windows session, restart
// or shut down. The target is the selected tile's workstation, every
// connected workstation, or the connected ones that are available; for the
// selected workstation in use and for all of them the logged-on operator's
// password is asked first.
//
// The selected workstation is taken when the dialog loads and kept: a
// refresh while the dialog is open does not change whom it shuts down, and
// when that workstation has gone by the confirmation the order fails
// (message 44) instead of reaching another one.

#include "core/option_arrows.h"

#include <QDialog>
#include <QMap>
#include <memory>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class clsWorkstation;

class frmWksnShutdown : public QDialog {
    Q_OBJECT
public:
    explicit frmWksnShutdown(QWidget* owner = nullptr);

    // Shows the dialog modally over the owner with the load's choices.
    static void showOver(QWidget* owner);
    // The same, opened on every workstation and a restart (the options
    // dialog's question after the lock-down choices changed).
    static void showAllRestartOver(QWidget* owner);

    Q_INVOKABLE void subLocalizeInterface();

    qint16 intShutdownTarget = 0;  // 0 the selected workstation, 1 all, 2 those not in use
    qint16 intShutdownMode = 0;    // 0 log off, 8 shut down, 2 restart
    QString strShutdownCaption;

    QMap<int, QLabel*> lbl;
    QGroupBox* fra;
    QMap<int, QRadioButton*> optWho;
    QMap<int, QRadioButton*> optShutdown;  // 0, 8 and 2
    QFrame* fraPasswordFrame;
    QLabel* lblHelp;
    QLineEdit* txtPassword;
    QPushButton* cmdQuit;
    QPushButton* cmdCancel;

    void Form_Load();
    void optWho_Click(int index);
    void optShutdown_Click(int index);
    void cmdQuit_Click();
    void cmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Names the confirm button for a screen reader after the mode and target chosen.
    void nameConfirmation();

    std::shared_ptr<clsWorkstation> target_;  // the selected workstation at load
    optionarrows::Watch* arrows_;             // the options chosen by the arrow keys keep the focus
    qint32 targetSession_ = 0;                // the session it held then (carriedcommands::takenOver)
    QString targetName_;                      // its name while a tile was selected, else empty
};
