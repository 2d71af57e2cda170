// The cards tab: the selected card and its panel, the card commands, the
// grid's mouse, the find and the card menu.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "catalogue/catalogue_handlers.h"
#include "catalogue/catalogue_ui.h"
#include "catalogue/list_grid.h"
#include "catalogue/list_rows.h"
#include "catalogue/list_support.h"
#include "catalogue/tab_commands.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "database/purges.h"
#include "dialogs/dialog_openers.h"
#include "server/account_lookup.h"
#include "server/card_numbers.h"
#include "server/session_engine.h"
#include "server/catalogue_lists.h"
#include "server/operator_sessions.h"
#include "server/recharge_selection.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace catalogue;

namespace {

using tabs::CardTab;

QString clickText(int index) { return tabs::clickText<CardTab>(index); }
std::shared_ptr<clsCard> selectedCard() { return tabs::selectedRecord<CardTab>(); }
void focusGrid(Controls& c) { tabs::focusGrid<CardTab>(c); }

// The new-card button and its menu item, off while the new card is sold.
void setNewCardCommand(Controls& c, bool enabled) {
    c.cmdCrdButtons[0]->setEnabled(enabled);
    c.mnuCrd[0]->setEnabled(enabled);
}

// The first entry, with data 1, is the no-type entry: subUpdateUISelectedCard picks it by
// findData(1) for a card with an empty type, and saveCommentAndType stores an empty type while it
// is current. All other entries carry data 0, and any type added for one card's unknown type is
// dropped here on the next rebuild.
void rebuildTypes(Controls& c) {
    QComboBox* types = c.cmbCrdType;
    types->clear();
    types->addItem(res(10526), 1);
    for (const QString& type : arrCardTypes) types->addItem(type, 0);
}

// The new-card command stays off from the start to the end; the second lambda switches it back on
// when anything in between fails.
void newCard(Controls& c) {
    QString text = clickText(0);
    handle(
        text,
        [&] {
            focusGrid(c);
            setNewCardCommand(c, false);
            // The number is drawn before the insert, and text, captured by reference, is extended
            // with it from here on.
            const qint32 number = modFunctions::funNewCardNumber();
            text += QStringLiteral(" Context: ") + QString::number(number);
            dbdetail::requireOpen(rsCards);
            {
                // The card row and its creation event are committed together, only after both
                // statements ran.
                sqlite::Transaction tr(dbMain);
                // Made now: the table has no default creation date.
                dbMain.run(QStringLiteral("INSERT INTO cards (ID, active, date_creation) VALUES (?, ?, ?)"), number, true,
                           appclock::nowDay());
                modFunctionsDB::subDBAddEvent(EventTypeCode::CardCreated, 0, number, QString(), 0, res(10341), 10);
                tr.commit();
            }
            QCoreApplication::processEvents();
            // Refilled without letting events run, so the new card is in colCards before it is
            // looked up by its number.
            modFunctions::subFillCards(false);
            modFunctions::subFindCard(QString::number(number), false);
            const auto card = colCards.item(QString::number(number));
            // A new card not found in the list after the refill throws error 9, which ends in the
            // failure lambda.
            if (!card) throw AppError(9, QStringLiteral("Subscript out of range"));
            objSelectedCard = card;
            dialogs::openers().showRecharge(c.window, 1);
            // After the recharge dialog the list is refilled again, this time letting window
            // events run, and the panel is redrawn from the selection set above.
            modFunctions::subFillCards(true);
            modFunctions::subUpdateUISelectedCard();
            setNewCardCommand(c, true);
        },
        [&] { setNewCardCommand(c, true); });
}

// With the database closed the lambda returns at once, so the refresh timer stays off and the
// focus stays where it is. With no card selected, message 19 is shown and nothing is saved.
void saveCommentAndType(Controls& c) {
    handle(clickText(2), [&] {
        if (!blnDBOpen) return;
        if (auto card = selectedCard()) {
            const QString comment = c.txtCrdComment->text();
            // The no-type entry (data 1) saves an empty type, the value subUpdateUISelectedCard
            // shows as that entry again.
            const QString type = c.cmbCrdType->currentData().toInt() == 1 ? QString() : c.cmbCrdType->currentText();
            dbdetail::requireOpen(rsCards);
            // The in-memory card changes only when the UPDATE reports affected rows.
            if (dbMain.run(QStringLiteral("UPDATE cards SET comment = ?, type = ? WHERE ID = ?"), comment, type, card->ID) > 0) {
                card->Comment = comment;
                card->CardType = type;
                // A card in use at a workstation has its copy there updated too; workstationAt
                // returns null for a card not in use.
                if (const auto w = sessionengine::workstationAt(modFunctions::funCardInUse(*card, false))) {
                    w->CurrentCard->Comment = comment;
                    w->CurrentCard->CardType = type;
                }
            }
        } else {
            modMessageManager::funMsg(19);
        }
        // Edits to the comment or type switched the refresh timer off; it is restarted here
        // whether or not anything was saved.
        c.tmrCrdRefresh->setEnabled(true);
        focusGrid(c);
    });
}

}  // namespace

namespace modFunctions {

void subUpdateUISelectedCard() {
    guardRaise(QStringLiteral("modFunctions.subUpdateUISelectedCardError"), [] {
        Controls* c = ui();
        if (!c) return;
        const auto card = selectedCard();
        if (!card) return;
        c->lblCrdSel[0]->setText(res(10198) + QString::number(card->ID));
        c->lblCrdSel[1]->setText(u' ' + creditText(card->UnlimitedPlay, card->TimeCredit, 3));
        c->lblCrdSel[2]->setText(longDateTime(card->DateCreation));
        c->lblCrdSel[3]->setText(longDateTime(card->DateExpiry));

        // Fills the type box from the card: a case-insensitive match of the card's type picks the
        // first matching entry, and a type not in the list is appended with data 0 and picked. For
        // example, a card of type "staff" picks an entry "Staff". Without a data-1 entry, findData
        // gives -1 and the box is left with no current item.
        QComboBox* types = c->cmbCrdType;
        if (!card->CardType.isEmpty()) {
            int found = -1;
            for (int i = 0; i < types->count() && found < 0; ++i)
                if (types->itemText(i).compare(card->CardType, Qt::CaseInsensitive) == 0) found = i;
            if (found < 0) {
                types->addItem(card->CardType, 0);
                found = types->count() - 1;
            }
            types->setCurrentIndex(found);
        } else {
            types->setCurrentIndex(types->findData(1));
        }
        types->setEnabled(true);
        c->txtCrdComment->setText(card->Comment);
        c->txtCrdComment->setEnabled(true);
        c->txtCrdComment->setVisible(true);

        // The workstation is looked up only for an active card; an inactive card passes null to
        // showState.
        const auto w = card->Active ? sessionengine::workstationAt(funCardInUse(*card, true)) : nullptr;
        // Buttons and menu items 3 and 4 here are the ones cmdCrdButtons_Click sends to
        // tabs::setActive.
        tabs::showState({c->lblCrdSel[4], c->cmdCrdButtons[3], c->cmdCrdButtons[4], c->mnuCrd[3], c->mnuCrd[4],
                         c->mnuCrdDD[3], c->mnuCrdDD[4], c->imgCrdStateActive, c->imgCrdStateInactive},
                        card->Active, w.get());
        // Last: filling the comment and the type ran their edit guards.
        c->tmrCrdRefresh->setEnabled(true);
    });
}

}  // namespace modFunctions

namespace cardstab {

void fxgCards_RowColChange() {
    handle(QStringLiteral("frmMain.fxgCards_RowColChangeError"), [] {
        Controls* c = ui();
        if (!c) return;
        // For a row past the end of colCards (an empty row of the grid) the test is true before
        // colCards.at is reached.
        const auto activeAt = [](int row) { return row > colCards.count() || colCards.at(row)->Active; };
        if (!tabs::selectCurrentRow(c->fxgCards, lngSelCardIndex, activeAt, 0)) return;
        // The types are rebuilt before the panel, so the panel's type lookup runs on the fresh
        // list.
        rebuildTypes(*c);
        modFunctions::subUpdateUISelectedCard();
    });
}

void fxgCards_Click(int row) {
    handle(QStringLiteral("frmMain.fxgCards_ClickError"), [&] {
        // A click on a data row while no card is selected runs the selection, for the case where
        // the current row did not change and no rowColChange came. Row 0 is left out.
        if (row >= 1 && lngSelCardIndex == 0) fxgCards_RowColChange();
    });
}

void fxgCards_DblClick(int row) {
    handle(QStringLiteral("frmMain.fxgCards_DblClickError"), [&] {
        // Only a double click on row 0 refreshes the list, as a manual refresh.
        if (row == 0) frmMainLists::tmrCrdRefresh_Timer(true);
    });
}

void fxgCards_GotFocus() {
    quietly([] {
        // While the grid has the focus, the find button is the default button, so Enter runs the
        // find.
        if (Controls* c = ui()) c->link.setDefaultButton(c->cmdCrdFind);
    });
}

void fxgCards_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row) {
    handle(QStringLiteral("frmMain.fxgCards_MouseDownError"), [&] {
        Controls* c = ui();
        if (!c) return;
        tabs::gridMouseDown(c->fxgCards, button, modifiers, row, &fxgCards_RowColChange, c->mnuCrdDropDown,
                            &cmdCrdButtons_Click);
    });
}

void fxgCards_MenuKey() {
    handle(QStringLiteral("frmMain.fxgCards_MenuKeyError"), [] {
        if (Controls* c = ui()) tabs::gridMenuKey(c->fxgCards, &fxgCards_RowColChange, c->mnuCrdDropDown);
    });
}

// This handler traps no failure itself; each command below traps its own. Menu items 0 to 6 also
// come through here, so they obey the enabled state of the button with the same index as well as
// their own.
void cmdCrdButtons_Click(int index) {
    Controls* c = ui();
    if (!c || !tabs::commandOn(c->cmdCrdButtons, index)) return;
    switch (index) {
    case 0: newCard(*c); break;
    case 1:
        tabs::openAccountDialog<CardTab>(*c, 1, true, false, true, 64,
                                               [c] { dialogs::openers().showRecharge(c->window, 1); });
        break;
    case 2: saveCommentAndType(*c); break;
    case 3:
    case 4: tabs::setActive<CardTab>(*c, index); break;
    case 5: tabs::history<CardTab>(*c); break;
    case 6: tabs::startOnFirstAvailable<CardTab>(*c); break;
    default: break;
    }
}

void cmdCrdButtons_MouseDown(int index) {
    handle(QStringLiteral("frmMain.cmdCrdButtons_MouseDownError - Index: ") + QString::number(index), [&] {
        Controls* c = ui();
        // Only button 7 opens a menu: the start-session pop-up, placed at that button.
        if (!c || index != 7) return;
        tabs::openStartSessionMenu(*c, c->cmdCrdButtons[7]);
    });
}

void cmdCrdDelete_Click() {
    handle(QStringLiteral("frmMain.cmdCrdDelete_ClickError"), [] {
        Controls* c = ui();
        if (!c) return;
        if (const auto card = selectedCard()) {
            modFunctions::subCardDelete(*card);
            // After the delete the current row is selected again, so the panel shows whatever row
            // is current now.
            fxgCards_RowColChange();
        } else {
            modMessageManager::funMsg(19);
        }
        focusGrid(*c);
    });
}

void cmdCrdFind_Click() {
    handle(QStringLiteral("frmMain.cmdCrdFind_ClickError"), [] {
        Controls* c = ui();
        if (!c) return;
        modGlobalFunctions::funSetFocus(c->cmdCrdFind);
        modFunctions::subFindCard(c->txtCrdFindNum->text(), true);
        modGlobalFunctions::funSetFocus(c->txtCrdFindNum);
    });
}

void mnuCrd_Click(int index) {
    handle(QStringLiteral("frmMain.mnuCrd_ClickError - ") + QString::number(index), [&] {
        Controls* c = ui();
        if (!c || !tabs::commandOn(c->mnuCrd, index)) return;
        // Items 0 to 6 are the button commands; 9 refreshes, 10 opens the mass add and 11 purges.
        // Any other index does nothing.
        if (index >= 0 && index <= 6) {
            cmdCrdButtons_Click(index);
        } else if (index == 9) {
            frmMainLists::tmrCrdRefresh_Timer(true);
        } else if (index == 10) {
            dialogs::openers().showCardMassAdd(c->window);
        } else if (index == 11) {
            // The purge runs only on a Yes to message 39, and the list is then refilled with
            // window events let run.
            if (modMessageManager::funMsg(39) == modMessageManager::kYes) {
                modFunctionsDB::subCardsPurge();
                modFunctions::subFillCards(true);
            }
        }
    });
}

void mnuCrdDD_Click(int index) {
    // Each drop-down item runs the item of the same index of the card menu.
    quietly([&] { mnuCrd_Click(index); });
}

// This handler and the three below stop the refresh timer while the type or comment is being
// edited, since a tick redraws the selected card over the unsaved text. saveCommentAndType and
// subUpdateUISelectedCard start it again.
void cmbCrdType_Change() {
    handle(QStringLiteral("frmMain.cmbCrdType_ChangeError"), [] {
        if (Controls* c = ui()) c->tmrCrdRefresh->setEnabled(false);
    });
}
void cmbCrdType_GotFocus() {
    handle(QStringLiteral("frmMain.cmbCrdType_GotFocusError"), [] {
        if (Controls* c = ui()) c->tmrCrdRefresh->setEnabled(false);
    });
}
void txtCrdComment_Change() {
    handle(QStringLiteral("frmMain.txtCrdComment_ChangeError"), [] {
        if (Controls* c = ui()) c->tmrCrdRefresh->setEnabled(false);
    });
}
void txtCrdComment_GotFocus() {
    handle(QStringLiteral("frmMain.txtCrdComment_GotFocusError"), [] {
        if (Controls* c = ui()) c->tmrCrdRefresh->setEnabled(false);
    });
}
void txtCrdFindNum_GotFocus() {
    handle(QStringLiteral("frmMain.txtCrdFindNum_GotFocusError"), [] {
        Controls* c = ui();
        if (!c) return;
        // The old number is selected, so typing replaces it, and Enter runs the find.
        c->txtCrdFindNum->selectAll();
        c->link.setDefaultButton(c->cmdCrdFind);
    });
}

}  // namespace cardstab
