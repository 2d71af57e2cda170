#pragma once
// The group-selection pop-up of the console: a small modeless window with one
// check-box line per connected workstation, ticked while that workstation
// takes the console's commands. A tick acts at once; Escape, Enter or the
// list losing the focus closes the window, and closing it with every line
// ticked chooses "all workstations" again.

#include <QWidget>
#include <functional>

class QListWidget;
class QListWidgetItem;

class frmWksnSelectionPopup : public QWidget {
    Q_OBJECT
public:
    // `chooseAll` selects the console's option for all workstations (its
    // click handler runs); the window deletes itself when closed.
    frmWksnSelectionPopup(QWidget* owner, std::function<void()> chooseAll);

    QListWidget* lstWorkstations;

    void Form_Load();
    void Form_KeyDown(int keyCode, int shift);
    void lstWorkstations_ItemCheck(int item);
    void lstWorkstations_LostFocus();
    void Form_Unload(bool& cancel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> chooseAll_;
    bool loading_ = false;
    bool closing_ = false;
};
