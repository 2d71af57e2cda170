// The card, member, pending-card and goods pages: the catalogue finds its
// controls in the window by their design names and connects its handlers;
// the window lends it the tab in front, its default button and the cards
// page's layout.
#include "catalogue/catalogue_handlers.h"
#include "catalogue/catalogue_ui.h"
#include "shell/frm_main.h"
#include "shell/keyed_tab_strip.h"
#include "shell/shell.h"

void frmMain::attachCatalogue() {
    catalogue::MainWindowLink link;
    link.selectedTab = [this] { return tbsFunctions->selectedKey(); };
    link.setDefaultButton = [this](QPushButton* button) { setDefaultButton(button); };
    link.resizeCards = [] { modFunctions::subResizeCards(); };
    catalogue::attach(this, link);
}

// Before the controls go: their teardown moves the focus, and the pages'
// focus handlers would call back into a window half destroyed.
void frmMain::detachCatalogue() {
    if (catalogue::ui() && catalogue::ui()->window == this) catalogue::detach();
}

void frmMain::mnuCrd_Click(int index) { cardstab::mnuCrd_Click(index); }
void frmMain::mnuCli_Click(int index) { memberstab::mnuCli_Click(index); }
