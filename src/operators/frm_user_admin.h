#pragma once
// The operator administration window: the list of the operator accounts,
// and Add, Modify and Delete behind a lock that opens with the workstation
// administrator password (at once when none is set). The built-in
// administrator has no row and is never listed. Return on the list edits the
// chosen operator as a double click does, and an unlocking leaves the focus
// on the list: the Close button, the window's default, took Enter there.
// Without an account the list shows one blank row that cannot be chosen,
// and Modify and Delete are on exactly while the window is unlocked and an
// operator is chosen (also the first one added, at once).

#include "platform/sqlite_query_result.h"

#include <QDialog>
#include <QList>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The snapshot of the last fill of the list; the shutdown releases it.
extern sqlite::QueryResult rstUserList;

class frmUserAdmin : public QDialog {
    Q_OBJECT
public:
    explicit frmUserAdmin(QWidget* owner = nullptr);

    Q_INVOKABLE void subLocalizeInterface();
    void subInitLocalUsers();

    QTableWidget* fxgUsers;  // its header is the fixed row 0; grid row r is table row r - 1
    QList<QFrame*> shp;      // 0 the border around the grid
    QFrame* fraLocked;
    QPushButton* chkLocked;  // toggle: checked = Value 1; property "picture" 1 locked, 2 unlocked
    QLabel* lblLocked;
    QLabel* lblUnlocked;
    QFrame* fraAdminPassword;
    QLabel* lblLockedPassword;
    QLineEdit* txtLockedPassword;
    QPushButton* cmdUnlockOptions;
    QPushButton* cmdAdd;
    QPushButton* cmdModify;
    QPushButton* cmdDelete;
    QPushButton* cmdClose;

    // The remembered selected row of the grid (1 = the first account), 0 none.
    qint32 lngSelUserRow = 0;

    void chkLocked_Click();
    void cmdUnlockOptions_Click();
    // Unlocks with the password typed, the focus then on `focusTo`.
    void unlock(QWidget* focusTo);
    void fxgUsers_RowColChange();
    void fxgUsers_Click();
    void fxgUsers_DblClick();
    void cmdAdd_Click();
    void cmdModify_Click();
    void cmdDelete_Click();
    void cmdClose_Click();

protected:
    void showEvent(QShowEvent* event) override;
    // Return and Enter on the list act on its chosen row as a double click
    // does; left to the window, they pressed its default button, Close.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void setPicture(int picture);
    // Makes grid row `row` current (and selected) after a refill; with no
    // account, none.
    void selectRow(int row);
    // Modify and Delete on exactly while unlocked with an operator chosen.
    void offerEditing();
    QString loginOfRow(int row) const;
    // False, after message 62, while no row is remembered.
    bool rowChosen() const;
    // Runs the editor in the mode of its visible button; then refills.
    void runEditor(class frmUserAdminConfig& editor);

    bool unlocked_ = false;
};

namespace modFunctions {
// The main menu's entry: shows the window modally over the owner.
void subShowUserAdmin(QWidget* owner);
}  // namespace modFunctions
