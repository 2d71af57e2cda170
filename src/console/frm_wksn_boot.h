#pragma once
// The boot dialog: switches workstations on by Wake-on-LAN. The operator
// chooses every known workstation, some disconnected ones picked in a list,
// or the workstation of the selected tile; each target's adapter address goes
// to the Wake-on-LAN sender, one magic packet each. It writes nothing and
// sends nothing over the workstation link.

#include "core/option_arrows.h"

#include <QDialog>
#include <QMap>

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class frmWksnBoot : public QDialog {
    Q_OBJECT
public:
    explicit frmWksnBoot(QWidget* owner = nullptr);

    // Shows the dialog modally over the owner and returns when it closed.
    static void showOver(QWidget* owner);

    Q_INVOKABLE void subLocalizeInterface();

    qint16 intBootTarget = 0;
    QMap<int, QLabel*> lbl;
    QMap<int, QRadioButton*> optWho;  // 0 all, 1 the listed ones, 2 the selected tile's
    QListWidget* lstWksns;            // item data: the entry's adapter address
    QPushButton* cmdBoot;
    QPushButton* cmdCancel;

    void Form_Load();
    void optWho_Click(int index);
    void cmdBoot_Click();
    void cmdCancel_Click();

private:
    optionarrows::Watch* arrows_;  // the options chosen by the arrow keys keep the focus
};
