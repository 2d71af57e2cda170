// The members tab: the selected member and its panel, the member commands,
// their drop-downs, the grid's mouse, the find and the member menu.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "catalogue/catalogue_handlers.h"
#include "catalogue/catalogue_ui.h"
#include "catalogue/list_grid.h"
#include "catalogue/list_rows.h"
#include "catalogue/list_support.h"
#include "catalogue/tab_commands.h"
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "database/purges.h"
#include "database/row_writers.h"
#include "dialogs/dialog_openers.h"
#include "server/account_lookup.h"
#include "server/catalogue_lists.h"
#include "server/session_engine.h"
#include "server/operator_sessions.h"
#include "server/recharge_selection.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace catalogue;

namespace {

using tabs::MemberTab;

// Null when lngSelClientIndex is outside 1 to the list's count.
std::shared_ptr<clsClient> selectedMember() { return tabs::selectedRecord<MemberTab>(); }
void focusGrid(Controls& c) { tabs::focusGrid<MemberTab>(c); }

// Asks to delete the selected member by login and closes any session it has open. It then deletes
// the record, refills the list and keeps the selection inside the shorter list.
void deleteMember(Controls& c) {
    focusGrid(c);
    const auto member = selectedMember();
    if (!member) {
        modMessageManager::funMsg(77);
        return;
    }
    if (modMessageManager::funMsg(85, member->login) != modMessageManager::kYes) return;
    // A session counts here only when it is not used up (false); processEvents lets the events
    // from closing it run before the delete.
    if (const auto w = sessionengine::workstationAt(modFunctions::funClientInUse(*member, false))) {
        tabs::closeSession(*w);
        QCoreApplication::processEvents();
    }
    modFunctionsDB::subDBDeleteClient(*member);
    modFunctions::subFillClients(true);
    // Deleting the last row leaves the index past the end: with 10 members and row 10 deleted, the
    // count is 9 and the selection moves to row 9. An emptied list gives 0, and row 0 is not made
    // current.
    if (colClients.count() < lngSelClientIndex) {
        lngSelClientIndex = colClients.count();
        c.fxgClients->setSelectedRow(lngSelClientIndex);
        if (lngSelClientIndex > 0) c.fxgClients->setRow(lngSelClientIndex);
        memberstab::fxgClients_RowColChange();
    }
    // Runs on every path; with no valid selection it changes nothing.
    modFunctions::subUpdateUISelectedClient();
}

}  // namespace

namespace modFunctions {

// Fills the selected member's panel labels and state controls. With no controls or no selected
// member it returns, and the labels keep their last texts.
void subUpdateUISelectedClient() {
    guardRaise(QStringLiteral("modFunctions.subUpdateUISelectedClientError"), [] {
        Controls* c = ui();
        if (!c) return;
        const auto m = selectedMember();
        if (!m) return;
        c->lblCliSel[0]->setText(res(10800) + m->login);
        c->lblCliSel[1]->setText(u' ' + creditText(m->UnlimitedPlay, m->TimeCredit, 3));
        c->lblCliSel[2]->setText(longDateTime(m->DateCreation));
        // The expiry label is written only when expiry is enabled (1); otherwise it keeps what it
        // had.
        if (intCliEnableExpiry == 1) c->lblCliSel[3]->setText(longDateTime(m->DateExpiry));
        c->lblCliSel[6]->setText(u' ' + m->FullName);
        c->lblCliSel[7]->setText(funTruncateLines(m->Comment, 12));

        // The workstation is looked up only for an active member, counting a used-up session; an
        // inactive member hands showState no workstation.
        const auto w = m->Active ? sessionengine::workstationAt(funClientInUse(*m, true)) : nullptr;
        tabs::showState({c->lblCliSel[4], c->cmdCliButtons[3], c->cmdCliButtons[4], c->mnuCli[3], c->mnuCli[4],
                         c->mnuCliDD[3], c->mnuCliDD[4], c->imgCliEnabled, c->imgCliDisabled},
                        m->Active, w.get());
        c->tmrCliRefresh->setEnabled(true);
    });
}

}  // namespace modFunctions

namespace memberstab {

void fxgClients_RowColChange() {
    handle(QStringLiteral("frmMain.fxgClients_RowColChangeError"), [] {
        Controls* c = ui();
        if (!c) return;
        // Rows past the list's count are taken as active without calling at(), so the predicate
        // never indexes beyond the list.
        const auto activeAt = [](int row) { return row > colClients.count() || colClients.at(row)->Active; };
        // When selectCurrentRow returns false, the panel is not redrawn.
        if (!tabs::selectCurrentRow(c->fxgClients, lngSelClientIndex, activeAt, 1)) return;
        modFunctions::subUpdateUISelectedClient();
    });
}

void fxgClients_Click(int row) {
    handle(QStringLiteral("frmMain.fxgClients_ClickError"), [&] {
        // A click on a data row reselects only while no member is selected (index 0).
        if (row >= 1 && lngSelClientIndex == 0) fxgClients_RowColChange();
    });
}

void fxgClients_DblClick(int row) {
    handle(QStringLiteral("frmMain.fxgClients_DblClickError"), [&] {
        // A double click on row 0 refreshes the list at once.
        if (row == 0) frmMainLists::tmrCliRefresh_Timer(true);
    });
}

void fxgClients_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row) {
    handle(QStringLiteral("frmMain.fxgClients_MouseDownError"), [&] {
        Controls* c = ui();
        if (!c) return;
        tabs::gridMouseDown(c->fxgClients, button, modifiers, row, &fxgClients_RowColChange, c->mnuCliDropDown,
                            &cmdCliButtons_Click);
    });
}

void fxgClients_MenuKey() {
    handle(QStringLiteral("frmMain.fxgClients_MenuKeyError"), [] {
        if (Controls* c = ui()) tabs::gridMenuKey(c->fxgClients, &fxgClients_RowColChange, c->mnuCliDropDown);
    });
}

// Not wrapped in handle, because each shared tab command reports its own failures. Returns at once
// when the command at index is off.
void cmdCliButtons_Click(int index) {
    Controls* c = ui();
    if (!c || !tabs::commandOn(c->cmdCliButtons, index)) return;
    switch (index) {
    case 0:
        tabs::withCommandOff<MemberTab>(*c, 0, true, [c] { dialogs::openers().showClientConfig(c->window, false); });
        break;
    case 1:
        // Recharge counts a used-up session, refills without letting events run and also turns off
        // menu item 1; message 83 answers an inactive member.
        tabs::openAccountDialog<MemberTab>(*c, 1, true, false, true, 83,
                                           [c] { dialogs::openers().showRecharge(c->window, 2); });
        break;
    case 2:
        // Modify: a running session is not counted, and the button alone is off.
        tabs::openAccountDialog<MemberTab>(*c, 2, false, true, false, 83,
                                           [c] { dialogs::openers().showClientConfig(c->window, true); });
        break;
    case 3:
    // 3 enables and 4 disables the member, and the index tells setActive which.
    case 4: tabs::setActive<MemberTab>(*c, index); break;
    case 5: tabs::history<MemberTab>(*c); break;
    case 6: tabs::startOnFirstAvailable<MemberTab>(*c); break;
    default: break;
    }
}

void cmdCliButtons_MouseDown(int index) {
    handle(QStringLiteral("frmMain.cmdCliButtons_MouseDownError - Index: ") + QString::number(index), [&] {
        Controls* c = ui();
        if (!c) return;
        // Button 7 opens the start-session pop-up and 8 the modify drop-down; other indexes do
        // nothing here.
        if (index == 7) tabs::openStartSessionMenu(*c, c->cmdCliButtons[7]);
        else if (index == 8)
            tabs::openDropDown(*c, c->cmdCliButtons[8], c->mnuCliModifyDropDown, c->mnuCliModifyModifyDD);
    });
}

void cmdCliFind_Click() {
    handle(QStringLiteral("frmMain.cmdCliFind_ClickError"), [] {
        Controls* c = ui();
        if (!c) return;
        // Focus goes to the button and then back, so the box's focus handler selects its text
        // again for the next search.
        modGlobalFunctions::funSetFocus(c->cmdCliFind);
        modFunctions::subFindClient(c->txtCliFind->text(), true);
        modGlobalFunctions::funSetFocus(c->txtCliFind);
    });
}

void txtCliFind_GotFocus() {
    quietly([] {
        if (Controls* c = ui()) c->txtCliFind->selectAll();
    });
}

void mnuCli_Click(int index) {
    handle(QStringLiteral("frmMain.mnuCli_ClickError - ") + QString::number(index), [&] {
        Controls* c = ui();
        if (!c || !tabs::commandOn(c->mnuCli, index)) return;
        // Items 0 to 6 reuse the button commands, which also need their own button to be on; index
        // 8 and any index outside 0 to 10 do nothing.
        if (index >= 0 && index <= 6) {
            cmdCliButtons_Click(index);
        } else if (index == 7) {
            deleteMember(*c);
        } else if (index == 9) {
            frmMainLists::tmrCliRefresh_Timer(true);
        } else if (index == 10) {
            // The purge runs only after message 84 is answered Yes, and the list is then refilled.
            if (modMessageManager::funMsg(84) == modMessageManager::kYes) {
                modFunctionsDB::subClientsPurge();
                modFunctions::subFillClients(true);
            }
        }
    });
}

// Drop-down items share the menu's indexes.
void mnuCliDD_Click(int index) {
    quietly([&] { mnuCli_Click(index); });
}
// Modify maps to menu item 2 and Delete to item 7.
void mnuCliModifyModifyDD_Click() {
    quietly([] { mnuCli_Click(2); });
}
void mnuCliModifyDeleteDD_Click() {
    quietly([] { mnuCli_Click(7); });
}

}  // namespace memberstab
