#pragma once
// The database maintenance window: purge the history older than N months
// (compacting at the next shutdown), or schedule the restore of a backup and
// close the server. Both need the workstation administrator password.

#include <QDialog>
#include <QList>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

class frmDBMaintenance : public QDialog {
    Q_OBJECT
public:
    explicit frmDBMaintenance(QWidget* owner = nullptr);

    Q_INVOKABLE void subLocalizeInterface();

    QRadioButton* optPurge;
    QSpinBox* udPurgeCutoff;  // shows the number of months itself
    QCheckBox* chkIncludeIncome;
    QRadioButton* optRestore;
    QListWidget* lstRestore;
    QLabel* lblLastNetworkBackup;
    QLineEdit* txtPassword;
    QPushButton* cmdApply;
    QPushButton* cmdCancel;
    QList<QLabel*> lbl;    // 0 above the list, 1 "months", 2 before N, 3 password, 4 the request
    QList<QFrame*> shp;    // the purge and the restore groups

    // Handlers, public so that the window can be driven as the operator would.
    void Form_Activate();
    void optPurge_Click();
    void optRestore_Click();
    void cmdApply_Click();
    void cmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void fillBackups();
    void showNetworkBackup();
    void enableFor(bool purge);
};

namespace modFunctionsDB {
// Shows the maintenance window modally over the owner (the main window's menu entry).
void subShowDBMaintenance(QWidget* owner);
}
