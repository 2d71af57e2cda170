#pragma once
// What the cards and members tabs share: keeping the selected row in view,
// closing the session of an account that was disabled or deleted, the first
// available workstation, and the drop-down menus of their buttons.

#include "core/control_array.h"
#include "core/messages.h"

#include <QtGlobal>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class clsWorkstation;

namespace catalogue {
struct Controls;
class ListGrid;
}  // namespace catalogue

namespace tabs {
// Makes the grid's current row the selected one: the row selected before
// gets its list colours back (grey text when the record there is inactive),
// the new one the selection's (a screen reader finds it as the grid's
// selected row), and it is scrolled into view. False when the
// current row is the title row (nothing changes).
bool selectCurrentRow(catalogue::ListGrid* grid, qint32& selected, const std::function<bool(int row)>& activeAt,
                      int slack);
// A command of the tabs runs only while its button or menu item is on: the
// operator's rights, the database and a command under way switch them off,
// and no other way of reaching the command (a menu item, a key, Alt or Ctrl
// with a press on the grid) may get round that.
template <class Control>
bool commandOn(const ControlArray<Control>& controls, int index) {
    return controls.contains(index) && controls[index]->isEnabled();
}

// A press on a list grid: the row pressed becomes the selected one first;
// then a right press on a data row opens the grid's pop-up, a left press
// with Alt alone runs `press(5)` (history), with Ctrl alone `press(1)`
// (recharge).
void gridMouseDown(catalogue::ListGrid* grid, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row,
                   void (*rowColChange)(), QMenu* popup, void (*press)(int index));

// The Menu key or Shift+F10 on a list grid: what a right press on the
// current row does (it becomes the selected one first), the pop-up opening
// under the row.
void gridMenuKey(catalogue::ListGrid* grid, void (*rowColChange)(), QMenu* popup);

// The state of the selected card or member in its panel and commands.
struct StateControls {
    QLabel* state;
    QPushButton *enable, *disable;        // buttons 3 and 4
    QAction *enableItem, *disableItem;    // menu items 3 and 4
    QAction *enablePopup, *disablePopup;  // pop-up items 3 and 4
    QLabel *activePicture, *inactivePicture;
};
// Active: "ready", and the workstation running a session on it when there is
// one; the disable command shows. Inactive: "disabled"; the enable command shows.
void showState(const StateControls& controls, bool active, const clsWorkstation* inUse);

// Scrolls so that the selected row shows: to the top when above it, else
// when more than a page below the top row. The members grid keeps one row
// more of the page (slack 1) than the cards grid.
void keepInView(catalogue::ListGrid* grid, int row, int slack = 0);
// Asks the workstation to close its session ("SessionClose"); a failing send
// is logged and raised. Carried, and told, while the workstation is coming
// back on a new connection (server/carried_commands.h).
void closeSession(clsWorkstation& workstation);
// The first known workstation place, in tile order, whose workstation is
// connected and available (state 2); nullptr when none is.
std::shared_ptr<clsWorkstation> firstAvailableWorkstation();
// Opens the menu right-aligned under the button (a MenuButton), with the
// default item bold;
// the button shows pressed while the menu is open and the focus goes to the
// function tabs. Asked for by the keyboard or a reader (core/menu_button.h),
// the focus stays on the button and the default item is the active one.
void openDropDown(catalogue::Controls& controls, QPushButton* button, QMenu* menu, QAction* defaultItem);
void openStartSessionMenu(catalogue::Controls& controls, QPushButton* button);

// An account may start a session when no workstation runs one on it (a
// session whose credit is used up does not count), it is active and it has
// credit or plays unlimited; otherwise the operator is told why (message 34
// or 58).
template <class Account, class InUse>
bool maySessionStart(const Account& account, InUse inUse) {
    if (inUse(account, false) != 0) {
        modMessageManager::funMsg(34);
        return false;
    }
    if (!account.Active || (account.TimeCredit <= 0 && !account.UnlimitedPlay)) {
        modMessageManager::funMsg(58);
        return false;
    }
    return true;
}
}  // namespace tabs
