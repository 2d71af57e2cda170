#pragma once
// The window that asks which of the café's workstations that are off a
// connected workstation without a place of its own replaces in the café's
// list: every entry no connection reports, the one last connected longest
// ago first and chosen. The window changes nothing itself.

#include <QDialog>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class clsWorkstation;

class frmWksnPlace : public QDialog {
    Q_OBJECT
public:
    frmWksnPlace(const clsWorkstation& workstation, QWidget* owner = nullptr);

    // Asks over the owner; the adapter address of the entry chosen, none
    // when the operator cancelled.
    static std::optional<QString> choose(QWidget* owner, const clsWorkstation& workstation);

    Q_INVOKABLE void subLocalizeInterface();

    QLabel* lblPrompt;
    QListWidget* lstEntries;  // item data: the entry's adapter address
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    QString name_, adapter_;
};
