/*
 * Shared helpers for the list tabs: moving a ListGrid's selection highlight and scrolling it into
 * view, sending grid presses and the menu key to a row change, a pop-up or an indexed command,
 * showing an account's active or inactive state on its buttons, menu items and pictures, and
 * opening button drop-downs. selectCurrentRow relies on keepInView, and openStartSessionMenu on
 * openDropDown. The other functions work on the controls each tab passes in.
 */
#include "catalogue/tab_support.h"

#include "catalogue/catalogue_ui.h"
#include "catalogue/list_grid.h"
#include "catalogue/list_rows.h"
#include "catalogue/list_support.h"
#include "core/context_keys.h"
#include "core/helpers.h"
#include "core/menu_button.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/workstation.h"
#include "server/carried_commands.h"
#include "server/known_workstations.h"
#include "server/protocol.h"
#include "server/shown_places.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace tabs {

bool selectCurrentRow(catalogue::ListGrid* g, qint32& selected, const std::function<bool(int)>& activeAt, int slack) {
    using namespace catalogue;
    const int row = g->row();
    // Row 0 is the title row, and returning here leaves `selected` and the old highlight
    // untouched.
    if (row == 0) return false;
    // The grid may have shrunk since the last selection, so the old index is clamped before
    // repainting (10 rows now with selected 12 gives 9), which keeps paintRow inside the grid.
    if (selected > g->rows() - 1) selected = g->rows() - 1;
    g->setCol(0);
    // A selected value of 0 means there was no earlier selection; otherwise the old row gets the
    // list colours back, with its text colour chosen through activeAt for that row.
    if (selected > 0) g->paintRow(selected, rowTextColor(false, activeAt(selected)), syscolor::window());
    selected = row;
    g->setSelectedRow(row);
    g->setRow(row);
    g->paintRow(row, syscolor::highlightText(), syscolor::highlight());
    keepInView(g, row, slack);
    return true;
}

void gridMouseDown(catalogue::ListGrid* g, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row,
                   void (*rowColChange)(), QMenu* popup, void (*press)(int)) {
    // Only a data row other than the current one moves the current row and calls rowColChange, so
    // a press on the title row or past the last row changes nothing here.
    if (row >= 1 && row != g->row() && row < g->rows()) {
        g->setRow(row);
        rowColChange();
    }
    // Masking out other modifiers makes Alt alone and Ctrl alone match exactly; Ctrl+Alt together
    // matches neither branch and runs nothing.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (button == Qt::RightButton && row >= 1 && row < g->rows()) popup->popup(QCursor::pos());
    else if (button == Qt::LeftButton && held == Qt::AltModifier) press(5);
    else if (button == Qt::LeftButton && held == Qt::ControlModifier) press(1);
}

void gridMenuKey(catalogue::ListGrid* g, void (*rowColChange)(), QMenu* popup) {
    const int row = g->row();
    if (row < 1 || row >= g->rows()) return;
    // rowColChange runs only when the current row is not yet the selected one, so a repeated menu
    // key does not reselect the row.
    if (row != g->selectedRow()) rowColChange();
    contextkeys::popUp(popup, g->keyboardMenuPoint());
}

void showState(const StateControls& c, bool active, const clsWorkstation* inUse) {
    using catalogue::res;
    if (active) c.state->setText(res(10199) + (inUse ? QStringLiteral(" -") + res(10686) + inUse->WorkstationName : QString()));
    else c.state->setText(res(10200));
    c.disable->setVisible(active);
    c.disablePopup->setVisible(active);
    c.disableItem->setEnabled(active);
    c.enable->setVisible(!active);
    c.enablePopup->setVisible(!active);
    c.enableItem->setEnabled(!active);
    c.activePicture->setVisible(active);
    c.inactivePicture->setVisible(!active);
}

void keepInView(catalogue::ListGrid* g, int row, int slack) {
    if (row < g->topRow()) {
        g->setTopRow(row);
        return;
    }
    // A page is the number of rows that fit the grid's height, less two, measured with row 0's
    // height (at least 1, so there is no division by zero); 3000 twips over 300 gives 10, so the
    // page is 8.
    const int page = static_cast<int>(double(twips::height(g)) / std::max(1, g->rowHeight(0)) - 2);
    // With top row 1, a page of 8 and slack 0, row 10 scrolls (1 + 8 < 10) to top row 2; with
    // slack 1 it scrolls to top row 3. The top row never goes below 1.
    if (g->topRow() + page - slack < row) g->setTopRow(std::max(1, row - page + slack));
}

void closeSession(clsWorkstation& w) {
    // Carried to the customer while the workstation is coming back on a new
    // connection, as the tile's end of use is.
    carriedcommands::give(w, protocol::out::SessionClose);
}

std::shared_ptr<clsWorkstation> firstAvailableWorkstation() {
    // The places as the tiles show them, visitors among them (a copy: a
    // workstation may connect or drop while the places are read).
    const std::vector<shownplaces::Place> places = shownplaces::arrange(lngWorkstationCount);
    for (const shownplaces::Place& place : places) {
        // Places with no workstation are skipped, and the first match in arrangement order wins.
        if (place.workstation && place.workstation->State == 2) return place.workstation;
    }
    return nullptr;
}

void openDropDown(catalogue::Controls& c, QPushButton* opener, QMenu* menu, QAction* defaultItem) {
    auto* button = qobject_cast<MenuButton*>(opener);
    if (!button) return;
    button->setDown(true);
    // Focus moves to the function tabs only when the menu was not opened from the keyboard.
    if (!button->requestedByKeyboard()) modGlobalFunctions::funSetFocus(c.tbsFunctions);
    // A QPointer guards the button, so the hide handler clears its pressed look only if it still
    // exists; the connection is single-shot and ends after the first hide.
    QPointer<QPushButton> pressed(button);
    QObject::connect(menu, &QMenu::aboutToHide, button, [pressed] {
        if (pressed) pressed->setDown(false);
    }, Qt::SingleShotConnection);
    button->popUpMenu(menu, defaultItem);
}

void openStartSessionMenu(catalogue::Controls& c, QPushButton* button) {
    openDropDown(c, button, c.mnuCrdStartSessionDropdown, c.mnuCrdStartSessionFirstCilent);
}

}  // namespace tabs
