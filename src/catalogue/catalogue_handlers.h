#pragma once
// The main window's handlers of the cards, members, pending-card and goods
// pages, under the names the window's design gives them. Each traps its own
// failure (logged under "frmMain.<handler>Error", then message 44, unless said
// otherwise). They are connected to the controls when the window is attached.

#include <QString>
#include <Qt>

namespace catalogue {
struct Controls;
}

namespace cardstab {
// Makes the grid's current row the selected card (public: the card find and
// the session engine select through it).
void fxgCards_RowColChange();
void fxgCards_Click(int row);
void fxgCards_DblClick(int row);
void fxgCards_GotFocus();
void fxgCards_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row);
void fxgCards_MenuKey();  // the Menu key or Shift+F10: the pop-up of the current row
void cmdCrdButtons_Click(int index);
void cmdCrdButtons_MouseDown(int index);
void cmdCrdDelete_Click();
void cmdCrdFind_Click();
void mnuCrd_Click(int index);
void mnuCrdDD_Click(int index);
void cmbCrdType_Change();
void cmbCrdType_GotFocus();
void txtCrdComment_Change();
void txtCrdComment_GotFocus();
void txtCrdFindNum_GotFocus();
}  // namespace cardstab

namespace memberstab {
void fxgClients_RowColChange();
void fxgClients_Click(int row);
void fxgClients_DblClick(int row);
void fxgClients_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row);
void fxgClients_MenuKey();
void cmdCliButtons_Click(int index);
void cmdCliButtons_MouseDown(int index);
void cmdCliFind_Click();
void txtCliFind_GotFocus();
void mnuCli_Click(int index);
void mnuCliDD_Click(int index);
void mnuCliModifyModifyDD_Click();
void mnuCliModifyDeleteDD_Click();
}  // namespace memberstab

namespace startsession {
// The items of the start-session pop-up shared by the cards and members tabs.
void mnuCrdStartSessionWorkstation_Click(int index);
void mnuCrdStartSessionFirstCilent_Click();
}  // namespace startsession

namespace pendingcards {
void cmdCrdPendingEnable_Click();
void txtCrdPending_Change();
// True when the key is discarded (anything but a digit or Backspace).
bool txtCrdPending_KeyPress(int key, const QString& text);
void txtCrdPending_KeyDown(int key);
void txtCrdPending_KeyUp(int key);
void txtCrdPending_GotFocus();
void txtCrdPending_LostFocus();
void fxgCrdPending_Click(int row);
void fxgCrdPending_DblClick(int row);
void fxgCrdPending_GotFocus();
void fxgCrdPending_LostFocus();
void fxgCrdPending_RowColChange();
}  // namespace pendingcards

namespace countersale {
void fxgServices_Click(int row);
void fxgServices_RowColChange();
void txtServicesControlsQuantity_Change();
void udServicesControlsQuantity_Change();
void cmdServicesCollect_Click();
void mnuServicesCollect_Click();
}  // namespace countersale

namespace handlers {
// Connects every handler above to its control.
void connectAll(catalogue::Controls& controls);
}  // namespace handlers
